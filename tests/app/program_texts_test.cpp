// The program's own texts: the table (UTF-8) becomes Shift-JIS bytes at build
// time, the same whichever compiler builds the program.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Lines of a C++ source where a string or character literal holds a byte
// outside ASCII, u8 literals (UTF-8 on purpose) aside. Comments are skipped.
std::vector<int> non_ascii_literal_lines(const std::string& s) {
    std::vector<int> lines;
    int line = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            ++line;
        } else if (s.compare(i, 2, "//") == 0) {
            while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            for (i += 2; i + 1 < s.size() && s.compare(i, 2, "*/") != 0; ++i) line += s[i] == '\n';
            ++i;
        } else if (s[i] == '"' || s[i] == '\'') {
            // A quote between two hex digits separates digits (1'000), it starts nothing.
            if (s[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) && i + 1 < s.size() &&
                std::isxdigit(static_cast<unsigned char>(s[i + 1])))
                continue;
            const bool u8 = i >= 2 && s.compare(i - 2, 2, "u8") == 0;
            bool outside_ascii = false;
            size_t j = i + 1;
            for (; j < s.size() && s[j] != s[i] && s[j] != '\n'; ++j) {
                if (s[j] == '\\') ++j;
                if (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x80) outside_ascii = true;
            }
            if (outside_ascii && !u8) lines.push_back(line);
            i = j;
        }
    }
    return lines;
}

// A Japanese literal in the program's own code would reach the screen or a
// save file as UTF-8: its place is the table.
TEST(ProgramTexts, ProgramSourcesWriteJapaneseOnlyThroughTheTable) {
    namespace fs = std::filesystem;
    EXPECT_EQ(non_ascii_literal_lines("// \xE3\x81\x82 in a comment\nint a = 1'000; auto s = u8\"\xE3\x81\x82\";\n"
                                      "auto t = \"x\\\"\\n\xE3\x81\x82\"; /* \xE3\x81\x82\n */ char c = '\xE3\x81\x82';"),
              (std::vector<int>{3, 4}));
    int sources = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "src")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        ++sources;
        std::ifstream in(p, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (int line : non_ascii_literal_lines(text))
            ADD_FAILURE() << p.lexically_relative(VELMORA_SOURCE_DIR).string() << ":" << line
                          << ": a literal outside ASCII; add the text to src/app/program_texts.txt and use its name";
    }
    EXPECT_GT(sources, 0);
}

}  // namespace
