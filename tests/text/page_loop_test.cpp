// The page loop on the headless kit: the grid, the hanging place, the column
// break, the end mark, the marks at a page boundary, ruby and the exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "system/load_screen.h"
#include "text/text_fixture.h"

namespace {

constexpr int column_width = 44;

// True when anything of the page stands in the column whose left edge is x.
bool column_inked(int handle, int x) { return has_ink(handle, x, 0, x + column_width, 600); }

class PageLoopTest : public ::testing::Test {
protected:
    // Lays out the first page of script with left Shift held (no fade-in).
    void first_page(const std::string& script) {
        scene.start(script);
        headless_set_key(KIT_KEY_LSHIFT, true);
        ASSERT_TRUE(TextScenario::run_first_page());
    }
    TextScenario scene;
};

// Drawing skipped on the headless kit (as the fuzzing harnesses run) changes
// nothing the loop decides: the same cells are walked, with the same flips
// and clock, the same pages recorded.
TEST_F(PageLoopTest, SkippedDrawingWalksTheSameWay) {
    const std::string script = sjis(repeat("あ、「い」――{かん}漢", 40) + "▲\r\n★う●") + "[frame_of.com]" +
                               sjis(repeat("え", 400) + "■");
    struct Walk {
        int pos, flips, clock, pages;
        bool operator==(const Walk&) const = default;
    };
    auto walk = [&](bool skip) {
        scene.start(script);
        headless_skip_drawing(skip);
        bool held = false;
        TextScenario::run_until([] { return cell_is(script_cell(script_pos), 0x81, 0xA1); },
                                [&held] { headless_set_key(KIT_KEY_RETURN, held = !held); });
        return Walk{script_pos, headless_flip_count(), headless_clock(), page_count};
    };
    const Walk drawn = walk(false);
    headless_reset();
    const Walk skipped = walk(true);
    EXPECT_EQ(skipped, drawn);
    EXPECT_GT(drawn.pages, 2);
}

TEST_F(PageLoopTest, OnlyClosingPunctuationTakesTheHangingPlace) {
    struct Case {
        std::string last;
        bool hangs;
    };
    const std::vector<Case> cases = {{sjis("）"), true},  {sjis("」"), true},  {sjis("』"), true}, {sjis("、"), true},
                                     {sjis("。"), true},  {sjis("あ"), false}, {sjis("「"), false}, {sjis("ー"), false},
                                     {sjis("っ"), false}, {sjis("（"), false}, {sjis("・"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        first_page(repeat(sjis("あ"), 19) + c.last + sjis("■"));
        // Hanging, it ends the first column and the second stays empty;
        // otherwise it begins the second column.
        EXPECT_EQ(column_inked(text_layer, 696), !c.hangs);
        EXPECT_TRUE(has_ink(text_layer, 740, 534, 784, 562)) << "19th place";
        EXPECT_EQ(script_pos, 21);  // on the end mark, every character consumed
        kit_end();
    }
}

TEST_F(PageLoopTest, ColumnBreakEndsTheColumnAndAPageStartsOnlyAtItsFirstPlace) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<int> inked_columns;  // every other column stays empty
        int page_count;                  // after the first page
        int resume_pos;
    };
    const std::vector<Case> cases = {
        {"break after a character", sjis("あ\r\nい■"), {740, 696}, 2, 1},
        {"break as the first cell of a column", sjis("あ\r\n\r\nい■"), {740, 652}, 2, 1},
        {"break as the first cell of a page", sjis("\r\nあ■"), {696}, 1, 1},
        {"full-width space first still records", sjis("　\r\nあ■"), {696}, 2, 1},
        {"marks take no place", sjis("●▲★あ■"), {740}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first_page(c.script);
        for (int x = 740; x >= 80; x -= column_width) {
            bool want = std::find(c.inked_columns.begin(), c.inked_columns.end(), x) != c.inked_columns.end();
            EXPECT_EQ(column_inked(text_layer, x), want) << "column " << x;
        }
        EXPECT_EQ(page_count, c.page_count);
        EXPECT_EQ(resume_pos, c.resume_pos);
        kit_end();
    }
}

TEST_F(PageLoopTest, FullPageHolds304CharactersOnTheGrid) {
    first_page(repeat(sjis("あ"), 304) + sjis("い■"));
    EXPECT_EQ(script_pos, 305);
    for (int x = 740; x >= 80; x -= column_width) {
        SCOPED_TRACE(x);
        InkBox col = ink_box(text_layer, x, 0, x + column_width, 600);
        EXPECT_GE(col.y1, 30);
        EXPECT_LT(col.y2, 562);  // the hanging place stays empty
        EXPECT_TRUE(has_ink(text_layer, x, 534, x + column_width, 562));
    }
    EXPECT_FALSE(has_ink(text_layer, 0, 0, 80, 600));
}

// A reader who presses and lets go of the left button every few pumps once
// the page is full; counts the presses.
struct Reader {
    int presses = 0;
    int pumps = 0;
    bool down = false;
    void operator()() {
        if (column_x >= 80) return;  // still laying out
        if (++pumps % 4) return;
        down = !down;
        presses += down;
        headless_set_buttons(down ? KIT_MOUSE_LEFT : 0);
    }
};

TEST_F(PageLoopTest, ClickWaitRightAfterAFullPageTakesASecondAdvance) {
    struct Case {
        const char* name;
        std::string boundary;
        int presses;
    };
    for (const Case& c : {Case{"plain page", "", 1}, Case{"click wait", sjis("▲"), 2}}) {
        SCOPED_TRACE(c.name);
        // The last column ends in the hanging place, so the page is full
        // before the boundary cells are met.
        scene.start(repeat(sjis("あ"), 304) + sjis("」") + c.boundary + sjis("い■"));
        headless_set_key(KIT_KEY_LSHIFT, true);
        auto reader = std::make_shared<Reader>();
        int flips_at_full = -1;
        // Stops once the page change has presented: the flips after the
        // first wait are the second wait's own and the fade's.
        bool stopped = TextScenario::run_until(
            [&] {
                if (column_x >= 80) return false;
                if (flips_at_full < 0) flips_at_full = headless_flip_count();
                return headless_flip_count() - flips_at_full >= c.presses;
            },
            [reader] { (*reader)(); });
        ASSERT_TRUE(stopped);
        EXPECT_EQ(reader->presses, c.presses);
        EXPECT_EQ(script_pos, 306 + int(c.boundary.size()) / 2);  // on い
        kit_end();
    }
}

TEST_F(PageLoopTest, EndMarkLeavesEveryLaterPlaceAndPageEmpty) {
    scene.start(sjis("あ■い"));
    auto reader = std::make_shared<Reader>();
    int pages_full = 0;
    bool was_full = false;
    bool stopped = TextScenario::run_until(
        [&] {
            bool full = column_x < 80;
            if (full && !was_full) ++pages_full;
            was_full = full;
            return pages_full == 2;
        },
        [reader] { (*reader)(); });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(script_pos, 2);
    EXPECT_EQ(page_count, 2);  // the empty page records nothing
    EXPECT_FALSE(has_ink(text_layer, 0, 0, 800, 600));
    EXPECT_FALSE(has_ink(KIT_BACK_BUFFER, 0, 0, 800, 600)) << "the scene (black) faded over the old page";
}

TEST_F(PageLoopTest, MissingFirstScriptLeavesEmptyPages) {
    ASSERT_EQ(start_up(), 0);  // no data/000_0001.txt
    EXPECT_EQ(script_size, -1);
    EXPECT_EQ(script_end, 0);
    // The start-up reports went to the hidden surface, which was cleared.
    EXPECT_FALSE(has_ink(kit_draw_target(), 0, 0, 800, 600));
    ASSERT_TRUE(TextScenario::run_first_page());
    EXPECT_EQ(script_pos, 1);
    EXPECT_FALSE(has_ink(text_layer, 0, 0, 800, 600));
}

TEST_F(PageLoopTest, RubyStandsBesideItsBaseAndOnTheShadowLayer) {
    first_page(sjis("{るび}漢字■"));
    // The base text begins in the first place, the reading just right of it.
    InkBox base = ink_box(text_layer, 740, 30, 740 + 27, 100);
    InkBox ruby = ink_box(text_shadow_layer, 0, 0, 800, 600);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(ruby.empty());
    EXPECT_GT(ruby.x1, base.x2 - 2);
    EXPECT_LT(ruby.y2, 30 + 2 + 13 + 40);
    EXPECT_GE(ruby.y1, 30);
    // The shadow is black; the same reading is white on text_layer and on screen.
    int w = 0, h = 0;
    const uint32_t* shadow = kit_image_pixels(text_shadow_layer, &w, &h);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(shadow[i] & 0xFFFFFF, 0u);
    EXPECT_TRUE(has_ink(text_layer, ruby.x1, ruby.y1, ruby.x2 + 1, ruby.y2 + 1));
    EXPECT_TRUE(has_ink(KIT_BACK_BUFFER, ruby.x1, ruby.y1, ruby.x2 + 1, ruby.y2 + 1));
    EXPECT_EQ(resume_pos, 5) << "the page starts at the base character";
    // The default font keeps the last ruby character's settings.
    EXPECT_EQ(kit_default_font_size(), 14);
    EXPECT_EQ(kit_default_font_type(), 35);
}

// What is drawn but not yet presented (ruby before their base, characters set
// with left Shift held) stays on the screen when the next character fades in
// over the same square.
TEST_F(PageLoopTest, NextCharacterKeepsWhatWasDrawnBeforeIt) {
    scene.start(sjis("{るび}漢■"));
    ASSERT_TRUE(TextScenario::run_first_page());  // nothing held: the full fade-in
    EXPECT_TRUE(has_ink(KIT_BACK_BUFFER, 740 + 31, 30, 740 + 44, 60)) << "ruby right of the base";

    first_page(repeat(sjis("あ"), 40) + sjis("■"));
    for (int x : {740, 696}) {
        SCOPED_TRACE(x);
        InkBox screen = light_box(KIT_BACK_BUFFER, x, 0, x + column_width, 600);
        InkBox layer = light_box(text_layer, x, 0, x + column_width, 600);
        ASSERT_FALSE(layer.empty());
        EXPECT_EQ(screen.x1, layer.x1 + 2) << "the column's left edge is not cut off";
        EXPECT_EQ(screen.y2, layer.y2 + 2);
    }
}

TEST_F(PageLoopTest, RubyMetInTheHangingPlaceMovesWithItsBase) {
    first_page(repeat(sjis("あ"), 19) + sjis("{るび}漢■"));
    EXPECT_FALSE(column_inked(text_shadow_layer, 740));
    EXPECT_TRUE(column_inked(text_shadow_layer, 696));
    EXPECT_TRUE(has_ink(text_layer, 696, 30, 696 + 27, 58));
}

TEST_F(PageLoopTest, RotatedRubyKeepsTheFontTypeInForce) {
    first_page(sjis("{ーー}あ■"));
    EXPECT_EQ(kit_default_font_size(), 13);
    EXPECT_EQ(kit_default_font_type(), 0);
    InkBox ruby = ink_box(text_shadow_layer, 0, 0, 800, 600);
    ASSERT_FALSE(ruby.empty());
    EXPECT_GT(ruby.height(), ruby.width()) << "turned dashes stand upright";
}

TEST_F(PageLoopTest, EveryByteValueIsSetAsACellWithoutHarm) {
    // Every byte but the command mark, twice over in different pairings, and
    // no end mark: the text runs out at the end of the load.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '[') bytes += char(b);
    scene.start(bytes + bytes.substr(1) + "\x81");
    headless_set_key(KIT_KEY_LSHIFT, true);
    auto reader = std::make_shared<Reader>();
    int pages_full = 0;
    bool was_full = false;
    ASSERT_TRUE(TextScenario::run_until(
        [&] {
            bool full = column_x < 80;
            if (full && !was_full) ++pages_full;
            was_full = full;
            return pages_full == 3;
        },
        [reader] { (*reader)(); }));
    EXPECT_EQ(script_pos, script_end + 1) << "stopped on the first cell past the load";
    EXPECT_EQ(script_cells[script_end].trail, 0xFF);
}

TEST_F(PageLoopTest, EndsOnCloseRequestOrWhenTheWindowIsGone) {
    struct Case {
        const char* name;
        void (*end)();
        bool through_exit;
    };
    for (const Case& c : {Case{"close request", headless_request_close, true},
                          Case{"window gone", headless_destroy_window, false}}) {
        SCOPED_TRACE(c.name);
        scene.start(repeat(sjis("あ"), 40) + sjis("■"));
        headless_set_key(KIT_KEY_LSHIFT, true);
        int pumps = 0;
        headless_set_pump_hook([&] {
            if (++pumps == 20) c.end();
        });
        bool exited = false;
        int status = Scenario::run([&] {
            try {
                return page_loop();
            } catch (const HeadlessExit& e) {
                exited = true;
                throw;
            }
        });
        headless_set_pump_hook({});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(exited, c.through_exit);
        EXPECT_FALSE(headless_window_open());
        EXPECT_LT(script_pos, 30);
    }
}

TEST_F(PageLoopTest, RestartBeginsAgainAtCellOneOverTheOldText) {
    scene.start(repeat(sjis("あ"), 5) + sjis("い■"));
    headless_set_key(KIT_KEY_LSHIFT, true);
    bool restarted = false;
    int drawn_after = 0;
    bool stopped = TextScenario::run_until([&] {
        if (!restarted && script_pos == 4) {
            restart_flag = 1;
            restarted = true;
        }
        if (restarted && script_pos == 1) drawn_after = 1;
        return column_x < 80;
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(drawn_after, 1);
    EXPECT_EQ(restart_flag, 0);
    EXPECT_EQ(script_pos, 7);
    EXPECT_EQ(page_count, 3) << "the first place was set twice";
}

}  // namespace
