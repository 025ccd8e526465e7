// The Japanese typesetting mode's glyphs on the headless kit, against the face
// actually installed: vertical forms, digits across a place, Latin sideways,
// the joined dash, and each character shaped once.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"
#include "harness/shift_jis.h"
#include "platform/fonts/fonts_internal.h"
#include "platform/kit.h"
#include "text/text_fixture.h"

namespace {

constexpr int place_height = 28;

// Characters in every other place of the first column (a full-width space
// between them), so that no edge of a neighbour falls into a place.
std::string spaced(const std::string& utf8_chars) {
    std::string script;
    for (size_t i = 0; i < utf8_chars.size();) {
        const unsigned char lead = utf8_chars[i];
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        script += sjis(utf8_chars.substr(i, len)) + sjis("　");
        i += len;
    }
    return script;
}

class JlreqGlyphTest : public ::testing::Test {
protected:
    void first_page(const std::string& script, Typesetting mode) {
        scene.start(script + sjis("■"));
        app_options.typesetting = mode;
        headless_set_key(KIT_KEY_LSHIFT, true);
        ASSERT_TRUE(TextScenario::run_first_page());
    }
    // The ink on text_layer of place row of the first column (its character's
    // square and edge, not the ruby beside it).
    static InkBox place_ink(int row, int column = 0) {
        const int x = 740 - 44 * column, y = 30 + place_height * row;
        return ink_box(text_layer, x - 1, y - 1, x + 30, y + place_height + 1);
    }
    void TearDown() override { kit_end(); }
    TextScenario scene;
};

TEST_F(JlreqGlyphTest, CommaAndFullStopStandInTheUpperRightQuarter) {
    first_page(spaced("、。"), Typesetting::jlreq);
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        const InkBox ink = place_ink(row);
        const int y = 30 + place_height * row;
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.x1, 740 + 13);
        EXPECT_LE(ink.y2, y + 14);
    }
}

TEST_F(JlreqGlyphTest, BracketsTurnOnlyInTheTypesettingMode) {
    const std::string brackets = "【】《》“”［］";
    for (Typesetting mode : {Typesetting::exact, Typesetting::jlreq}) {
        first_page(spaced(brackets), mode);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::string(mode == Typesetting::jlreq ? "jlreq " : "exact ") + std::to_string(i));
            const InkBox ink = place_ink(2 * i);
            ASSERT_FALSE(ink.empty());
            // The face's “ ” are small marks, wider than tall either way.
            const bool quote = i == 4 || i == 5;
            if (mode == Typesetting::jlreq) {
                EXPECT_GT(ink.width(), ink.height());
            } else if (!quote) {
                EXPECT_GT(ink.height(), ink.width());
            }
        }
        kit_end();
    }
}

TEST_F(JlreqGlyphTest, LongVowelMarkIsAVerticalStroke) {
    first_page(spaced("ー"), Typesetting::jlreq);
    const InkBox ink = place_ink(0);
    EXPECT_GT(ink.height(), 2 * ink.width());
}

TEST_F(JlreqGlyphTest, TwoDigitsShareOnePlaceAcrossItsWidth) {
    first_page(sjis("あ") + "12" + sjis("い■"), Typesetting::jlreq);
    const InkBox digits = place_ink(1);
    EXPECT_GE(digits.width(), place_height * 7 / 10);
    EXPECT_LE(digits.width(), 31);
    EXPECT_FALSE(place_ink(2).empty()) << "い in the next place";
    EXPECT_TRUE(place_ink(3).empty());
}

TEST_F(JlreqGlyphTest, LatinWordRunsDownTheColumnSideways) {
    first_page(sjis("あ") + "touche" + sjis("い"), Typesetting::jlreq);
    const int letter = kit_text_width(glyph_font, "touche") / 6;
    const int places = (6 * letter + place_height - 1) / place_height;
    ASSERT_GE(places, 2);
    const InkBox word = ink_box(text_layer, 739, 58, 771, 58 + places * place_height);
    EXPECT_GT(word.height(), 2 * word.width()) << "turned a quarter turn";
    EXPECT_GE(word.height(), 6 * letter - 6) << "at its natural width";
    EXPECT_LE(word.y1, 58 + 3);
    EXPECT_FALSE(place_ink(1 + places).empty()) << "い after the word's places";
    EXPECT_TRUE(place_ink(2 + places).empty());
}

TEST_F(JlreqGlyphTest, JoinedDashIsOneUnbrokenLine) {
    first_page(sjis("――"), Typesetting::jlreq);
    const InkBox both = ink_box(text_layer, 739, 29, 771, 30 + 2 * place_height);
    ASSERT_FALSE(both.empty());
    const int w = 800;
    const uint32_t* px = kit_image_pixels(text_layer, nullptr, nullptr);
    ASSERT_NE(px, nullptr);
    // Some column of pixels is white (not only edge) from the first dash's
    // top to the second's bottom.
    bool unbroken = false;
    for (int x = both.x1; x <= both.x2 && !unbroken; ++x) {
        int run = 0, best = 0;
        for (int y = both.y1; y <= both.y2; ++y) {
            run = (px[y * w + x] & 0xFF) > 0x80 ? run + 1 : 0;
            best = std::max(best, run);
        }
        unbroken = best >= both.height() - 4;
    }
    EXPECT_TRUE(unbroken);
}

// A reading of one character stands centred beside its base's place; in
// the exact setting it stands at the place's top.
TEST_F(JlreqGlyphTest, SingleRubyIsCentredOnItsBase) {
    for (Typesetting mode : {Typesetting::exact, Typesetting::jlreq}) {
        SCOPED_TRACE(mode == Typesetting::jlreq ? "jlreq" : "exact");
        first_page(sjis("あ{ひ　}火"), mode);
        const InkBox ruby = ink_box(text_layer, 740 + 28, 58 - 4, 784, 58 + place_height + 4);
        ASSERT_FALSE(ruby.empty());
        const int centre = (ruby.y1 + ruby.y2) / 2, base_centre = 58 + 2 + 13;
        if (mode == Typesetting::jlreq)
            EXPECT_NEAR(centre, base_centre, 2);
        else
            EXPECT_LT(centre, base_centre - 4);
        kit_end();
    }
}

// Characters the face has no vertical form for stand upright, as in the
// exact mode; a page shapes each character once.
TEST_F(JlreqGlyphTest, UprightCharactersAndShapingOnce) {
    first_page(repeat(sjis("あい、"), 30), Typesetting::jlreq);
    const int shaped = font_shaped_count(glyph_font);
    EXPECT_EQ(shaped, 3);
    kit_end();
    first_page(repeat(sjis("あい、"), 30), Typesetting::exact);
    const InkBox exact = place_ink(0);
    kit_end();
    first_page(repeat(sjis("あい、"), 30), Typesetting::jlreq);
    EXPECT_EQ(place_ink(0).width(), exact.width());
    EXPECT_EQ(place_ink(0).height(), exact.height());
}

}  // namespace
