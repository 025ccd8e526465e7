// The Japanese typesetting mode's columns: where the line-breaking rules move
// a column's break, asserted as cells and places on the headless kit with the
// installed face (Latin widths are its widths).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "harness/shift_jis.h"
#include "platform/kit.h"
#include "text/jlreq_layout.h"
#include "text/text_fixture.h"

namespace {

class JlreqLayoutTest : public ::testing::Test {
protected:
    void start(const std::string& script) {
        scene.start(script);
        app_options.typesetting = Typesetting::jlreq;
    }
    void TearDown() override { kit_end(); }
    TextScenario scene;
};

std::string a(int n) { return repeat(sjis("あ"), n); }

// The cell that begins the second column of a script whose first column
// starts at cell 1 (0: the column ends by itself).
TEST_F(JlreqLayoutTest, ColumnBreaksFollowTheLineBreakingRules) {
    struct Case {
        std::string name, script;
        int next_column;
    };
    std::vector<Case> cases;
    // Each character that may not begin a column, in the 20th place: the
    // 19th character moves down with it (cell 19 begins the next column).
    for (const char* c : {"」", "）", "』", "】", "》", "〉", "〕", "］", "”", "’", "，", "．", "・", "：", "；", "？",
                          "！", "ヽ", "ゝ", "々", "ー", "っ", "ャ", "ぁ", "‐", "～"})
        cases.push_back({std::string("no start ") + c, a(19) + sjis(c) + sjis("い■"), 19});
    // 、 and 。 hang in the place below the column instead.
    for (const char* c : {"、", "。"}) cases.push_back({std::string("hangs ") + c, a(19) + sjis(c) + sjis("い■"), 21});
    cases.push_back({"ordinary 20th", a(19) + sjis("いう■"), 20});
    cases.push_back({"short column", a(5) + sjis("\r\nい■"), 0});
    // An opening bracket in the 19th place begins the next column.
    for (const char* c : {"「", "『", "（", "【", "《", "“", "［"})
        cases.push_back({std::string("no end ") + c, a(18) + sjis(c) + sjis("い」■"), 19});
    // Two that may not begin a column in a row, and a 。 whose follower may
    // not begin one either: the break moves back past both.
    cases.push_back({"？！", a(19) + sjis("？！い■"), 19});
    cases.push_back({"」。 after the 19th", a(18) + sjis("い」。■"), 19});
    cases.push_back({"。」 hanging", a(19) + sjis("。」■"), 19});
    // A ruby and its base move together with what may not follow them.
    cases.push_back({"ruby base", a(18) + sjis("{かん}漢」■"), 19});
    cases.push_back({"commands take no place", a(18) + "[frame_of.com]" + sjis("い」■"), 19 + 14});
    // ―― is not parted.
    cases.push_back({"dash pair", a(18) + sjis("――い■"), 19});
    // Two digits take one place; five are a Latin run that moves whole.
    cases.push_back({"tate-chu-yoko", a(18) + "12" + sjis("いう■"), 21});
    cases.push_back({"long number", a(17) + "13427" + sjis("い■"), 18});
    cases.push_back({"!? across", a(18) + "!?" + sjis("い■"), 21});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.script);
        EXPECT_EQ(jlreq_column_break(1), c.next_column);
        kit_end();
    }
}

// Latin words are turned sideways at their width and break only between
// words; a word longer than a column is cut where the column is full.
TEST_F(JlreqLayoutTest, LatinRunsBreakBetweenWords) {
    start(a(15) + "ab touche" + sjis("■"));
    const int letter = kit_text_width(glyph_font, "t");
    ASSERT_GT(letter, 0);
    EXPECT_EQ(jlreq_column_break(1), 19) << "\"touche\" begins the next column";
    const JlreqUnit ab = jlreq_unit(16, 4, 19);
    EXPECT_EQ(ab.kind, JlreqUnitKind::latin);
    EXPECT_EQ(ab.places, (2 * letter + 27) / 28);
    kit_end();

    start(a(17) + "touche" + sjis("■"));
    EXPECT_EQ(jlreq_column_break(1), 18) << "a word never splits to fit";
    kit_end();

    start(repeat("x", 60) + sjis("■"));
    EXPECT_EQ(jlreq_column_break(1), 1 + 19 * 28 / letter) << "a word longer than a column";
    const JlreqUnit first = jlreq_unit(1, 19, jlreq_column_break(1));
    EXPECT_LE(first.places, 19);
}

// The page loop sets the moved characters where the breaks say, and a break
// in the last column carries over to the next page.
TEST_F(JlreqLayoutTest, PageLoopSetsTheBrokenColumns) {
    start(a(18) + sjis("「い」") + a(14 * 19 - 3 + 18) + sjis("「う」■"));
    headless_set_key(KIT_KEY_LSHIFT, true);
    ASSERT_TRUE(TextScenario::run_first_page());
    EXPECT_FALSE(has_ink(text_layer, 740, 534, 784, 562)) << "no 「 in the 19th place";
    EXPECT_TRUE(has_ink(text_layer, 696, 30, 740, 58)) << "「 at the top of the second column";
    // The last column's 「 begins the next page.
    EXPECT_TRUE(cell_is(script_cell(script_pos), 0x81, 0x75));
}

}  // namespace
