// The program's own texts: the table (UTF-8) becomes Shift-JIS bytes at build
// time, the same whichever compiler builds the program.
#include <gtest/gtest.h>

#include <string>

#include "app/program_texts.h"

namespace {

TEST(ProgramTexts, AreShiftJisBytes) {
    struct Case {
        const char* name;
        std::string got, want;
    };
    const Case cases[] = {
        // Full-width letters and katakana; the half-width space stays one byte.
        {"font face", text_font_face, "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E"},
        // Katakana, the long vowel mark and kanji.
        {"open failed", text_file_open_failed,
         "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x49\x81\x5B\x83\x76\x83\x93\x8E\xB8\x94\x73"},
        // Leading ideographic spaces are kept, and the full-width question mark.
        {"quit question", text_quit_question, "\x81\x40\x81\x40\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
        // The printf conversions between the kanji stay ASCII.
        {"save date", text_save_date_format, "%4d\x94\x4E%2d\x8C\x8E%2d\x93\xFA %2d\x8E\x9E%2d\x95\xAA"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
