// Paths in message lines: cut after 300 characters with an ellipsis, never
// inside a UTF-8 sequence.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"

namespace {

const std::string ellipsis = "\xE2\x80\xA6";
const std::string kana = "\xE3\x81\x82";  // one character, three bytes

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ShownPath, CutsAfter300CharactersBetweenSequences) {
    struct Case {
        const char* name;
        std::string path, shown;
    };
    const Case cases[] = {
        {"short", "data/bg_sky01.jpg", "data/bg_sky01.jpg"},
        {"empty", "", ""},
        {"exactly 300", std::string(300, 'a'), std::string(300, 'a')},
        {"301", std::string(301, 'a'), std::string(300, 'a') + ellipsis},
        {"300 characters of 3 bytes", std::string(299, 'a') + kana, std::string(299, 'a') + kana},
        // The 300th character is three bytes; the cut comes after it, not inside.
        {"cut after a whole sequence", std::string(299, 'a') + kana + kana,
         std::string(299, 'a') + kana + ellipsis},
        // A lead byte whose sequence breaks off counts as a character of its own.
        {"broken sequences", std::string(298, 'a') + "\xE3\x81" "bc", std::string(298, 'a') + "\xE3\x81" + ellipsis},
        {"sequence cut by the end", std::string(299, 'a') + "\xE3\x81", std::string(299, 'a') + "\xE3" + ellipsis},
        {"stray bytes", std::string(301, '\xFF'), std::string(300, '\xFF') + ellipsis},
        {"long Japanese path", std::string("/").append(repeated(kana, 400)),
         std::string("/").append(repeated(kana, 299)).append(ellipsis)},
    };
    for (const Case& c : cases) EXPECT_EQ(kit_shown_path(c.path.c_str()).text, c.shown) << c.name;
    EXPECT_STREQ(kit_shown_path(nullptr).text, "");
    // The longest cut still fits: 300 four-byte characters and the ellipsis.
    const std::string widest = repeated("\xF0\x9F\x8E\xAE", 400);
    EXPECT_EQ(std::string(kit_shown_path(widest.c_str()).text), widest.substr(0, 1200) + ellipsis);
}

}  // namespace
