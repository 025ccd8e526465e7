// draw_glyph: where each class of character lands on the back buffer and on
// text_layer, what it costs in presents, the fade-in, and the page-start record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "harness/shift_jis.h"
#include "system/menu.h"
#include "text/text_fixture.h"

namespace {

// Where an ink box lands once moved by (dx, dy).
InkBox moved(InkBox b, int dx, int dy) {
    b.x1 += dx, b.x2 += dx, b.y1 += dy, b.y2 += dy;
    return b;
}

// A box of a w x h picture turned a quarter turn clockwise about its centre
// (w/2, h/2), which lands at (cx, cy): source (sx, sy) goes to
// (cx + h/2 - sy, cy + sx - w/2).
InkBox turned(const InkBox& b, int w, int h, int cx, int cy) {
    InkBox r;
    r.x1 = cx + h / 2 - b.y2;
    r.x2 = cx + h / 2 - b.y1;
    r.y1 = cy + b.x1 - w / 2;
    r.y2 = cy + b.x2 - w / 2;
    return r;
}

void expect_box(const InkBox& got, const InkBox& want) {
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
}

// Ink of one character drawn alone with a font: the reference the placements
// are measured against. Drawn at (0, 0) of a 100x100 surface and clipped to
// w x h, as on glyph_surface; unclipped it keeps the edge left of the pen.
InkBox reference_ink(const std::string& text, int font, bool clipped = false, int w = 100, int h = 100) {
    const int o = clipped ? 0 : 20;
    int s = kit_make_surface(140, 140, 1);
    kit_set_draw_target(s);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_draw_text_font(o, o, kit_color(255, 255, 255), font, "%s", text.c_str());
    InkBox b = moved(ink_box(s, 0, 0, o + w, o + h), -o, -o);
    kit_delete_image(s);
    return b;
}

class GlyphTest : public ::testing::Test {
protected:
    // Starts the engine over script and puts the cursor on cell pos at place (x, y).
    void start(const std::string& script, int pos = 1, int x = 740, int y = 58) {
        scene.start(script);
        script_pos = pos;
        column_x = x;
        row_y = y;
    }
    // Draws the current cell; the presents it made.
    int draw() {
        int before = headless_flip_count();
        draw_glyph(column_x, row_y);
        return headless_flip_count() - before;
    }
    TextScenario scene;
};

TEST_F(GlyphTest, EachClassLandsWhereVerticalTextNeedsIt) {
    constexpr int x = 740, y = 58;
    struct Case {
        std::string text;
        // The expected ink on text_layer, from the character drawn alone.
        std::function<InkBox()> layer_ink;
        int screen_dx, screen_dy;  // the screen's light relative to text_layer's
    };
    const std::vector<Case> cases = {
        {sjis("あ"), [] { return moved(reference_ink(sjis("あ"), glyph_font), x, y); }, 2, 2},
        {"A", [] { return moved(reference_ink("A", glyph_font), x, y); }, 2, 2},
        {sjis("っ"), [] { return moved(reference_ink(sjis("っ"), small_kana_font), x + 6, y - 3); }, 0, 0},
        {sjis("、"), [] { return moved(reference_ink(sjis("、"), glyph_font), x + 17, y - 15); }, 0, 0},
        {sjis("。"), [] { return moved(reference_ink(sjis("。"), glyph_font), x + 17, y - 15); }, 0, 0},
        {sjis("「"), [] { return turned(reference_ink(sjis("「"), glyph_font, true), 100, 100, x - 18, y + 50); }, 0, 0},
        {sjis("ー"), [] { return turned(reference_ink(sjis("ー"), glyph_font, true), 100, 100, x - 18, y + 50); }, 0, 0},
        {sjis("…"), [] { return turned(reference_ink(sjis("…"), glyph_font, true), 100, 100, x - 18, y + 50); }, 0, 0},
        {sjis("―"),
         [] { return turned(reference_ink(sjis("―"), glyph_font, true, 29, 29), 29, 29, x + 19, y + 16); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        draw();
        InkBox layer = ink_box(text_layer, 0, 0, 800, 600);
        expect_box(layer, c.layer_ink());
        expect_box(light_box(KIT_BACK_BUFFER, 0, 0, 800, 600),
                   moved(light_box(text_layer, 0, 0, 800, 600), c.screen_dx, c.screen_dy));
        kit_end();
    }
}

TEST_F(GlyphTest, TurnedAndPunctuationShapesReadAsVerticalText) {
    constexpr int x = 740, y = 58;
    start(sjis("ー"));
    draw();
    InkBox bar = ink_box(text_layer, 0, 0, 800, 600);
    EXPECT_GT(bar.height(), 3 * bar.width()) << "ー stands as a vertical stroke";
    kit_end();

    start(sjis("、"));
    draw();
    InkBox comma = ink_box(text_layer, 0, 0, 800, 600);
    EXPECT_GT((comma.x1 + comma.x2) / 2, x + 14) << "right half of the character's square";
    EXPECT_LT((comma.y1 + comma.y2) / 2, y + 14) << "upper half of the character's square";
    kit_end();

    // 「 turns into ┐: its longest run of ink is the column at the right.
    start(sjis("「"));
    draw();
    InkBox b = ink_box(text_layer, 0, 0, 800, 600);
    EXPECT_GT(ink_box(text_layer, b.x2 - 3, 0, b.x2 + 1, 600).height(), b.height() * 3 / 4);
    EXPECT_LT(ink_box(text_layer, b.x1, b.y2 - 3, b.x1 + 4, b.y2 + 1).width(), 1);
}

TEST_F(GlyphTest, DashJoinsOnlyAfterADashCell) {
    // Eighteen characters fill a column to place 18; the first dash stands at
    // place 19, the second cannot hang and begins the next column at y 30.
    // Only a joined dash reaches above its place's top.
    struct Case {
        std::string tail;
        bool joined;
    };
    for (const Case& c : {Case{sjis("――■"), true}, Case{sjis("―●―■"), false}, Case{sjis("―\r\n―■"), false}}) {
        SCOPED_TRACE(c.tail);
        scene.start(repeat(sjis("あ"), 18) + c.tail);
        headless_set_key(KIT_KEY_LSHIFT, true);
        ASSERT_TRUE(TextScenario::run_first_page());
        EXPECT_EQ(has_ink(text_layer, 696, 10, 740, 30), c.joined);
        EXPECT_TRUE(has_ink(text_layer, 696, 30, 740, 58));
        kit_end();
    }
    // Two joined dashes make one unbroken line through both places.
    start(sjis("――"), 2, 740, 58);
    script_pos = 1;
    row_y = 30;
    draw();
    script_pos = 2;
    row_y = 58;
    draw();
    InkBox line = ink_box(text_layer, 740, 0, 784, 200);
    ASSERT_FALSE(line.empty());
    EXPECT_GT(line.height(), 40);
    for (int yy = line.y1; yy <= line.y2; ++yy)
        EXPECT_TRUE(has_ink(text_layer, line.x1, yy, line.x2 + 1, yy + 1)) << "gap at y " << yy;
}

TEST_F(GlyphTest, PresentsPerClassFollowTheInputHeld) {
    enum Input { none, button, shift };
    struct Case {
        std::string text;
        int presents[3];  // with nothing held, the left button, left Shift
    };
    const std::vector<Case> cases = {
        {sjis("あ"), {7, 1, 0}}, {sjis("「"), {1, 0, 1}}, {sjis("―"), {1, 0, 1}},
        {sjis("ゃ"), {1, 0, 1}}, {sjis("。"), {1, 0, 1}}, {sjis("　"), {0, 0, 0}},
    };
    for (const Case& c : cases)
        for (Input input : {none, button, shift}) {
            SCOPED_TRACE(std::string(c.text) + " input " + std::to_string(input));
            start(c.text);
            headless_set_buttons(input == button ? KIT_MOUSE_LEFT : 0);
            headless_set_key(KIT_KEY_LSHIFT, input == shift);
            EXPECT_EQ(draw(), c.presents[input]);
            kit_end();
        }
}

TEST_F(GlyphTest, OrdinaryCharacterFadesInOverWhatLayUnderIt) {
    start(sjis("■"));  // a full block: its middle is white at full strength
    constexpr int x = 740, y = 58;
    std::vector<int> steps;
    headless_set_flip_hook([&] {
        int w = 0, h = 0;
        const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
        int brightest = 0;
        for (int yy = y; yy < y + 40; ++yy)
            for (int xx = x; xx < x + 40; ++xx) brightest = std::max<int>(brightest, px[yy * w + xx] & 0xFF);
        steps.push_back(brightest);
    });
    EXPECT_EQ(draw(), 7);
    headless_set_flip_hook({});
    ASSERT_EQ(steps.size(), 7u);
    // Alpha 0, 15, ... 75 over the restored backing, then full strength: each
    // step stands alone instead of piling up on the one before.
    EXPECT_EQ(steps[0], 0);
    for (int i = 1; i < 6; ++i) EXPECT_NEAR(steps[i], 15 * i, 2) << "step " << i;
    EXPECT_EQ(steps[6], 255);
}

TEST_F(GlyphTest, FirstPlaceOfThePageRecordsItsStart) {
    struct Case {
        std::string text;
        int x, y;
        bool recorded;
    };
    for (const Case& c : {Case{sjis("あ"), 740, 30, true}, Case{sjis("　"), 740, 30, true},
                          Case{sjis("あ"), 740, 58, false}, Case{sjis("あ"), 696, 30, false}}) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        start(std::string("xx") + c.text, 3, c.x, c.y);
        std::strcpy(bg_path, "data/bg01.jpg");
        page_count = 4;
        resume_pos = 1;
        page_starts[4] = 0;
        draw();
        EXPECT_EQ(page_count, c.recorded ? 5 : 4);
        EXPECT_EQ(page_starts[4], c.recorded ? 3 : 0);
        EXPECT_EQ(resume_pos, c.recorded ? 3 : 1);
        EXPECT_STREQ(page_bg_path, c.recorded ? "data/bg01.jpg" : " ");
        kit_end();
    }
}

TEST_F(GlyphTest, PointerOnTheLeftStripOpensTheMenuAfterACharacter) {
    struct Case {
        std::string text;
        int mx, my;
        bool active, opens;
    };
    const std::vector<Case> cases = {
        {sjis("あ"), 60, 650, true, true},   {sjis("あ"), 61, 300, true, false}, {sjis("あ"), 0, 0, false, false},
        {sjis("「"), 30, 300, true, true},   {sjis("、"), 30, 300, true, true},  {sjis("っ"), 0, 300, true, true},
        {sjis("　"), 30, 300, true, false},  // the full-width space returns before the test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.mx) + "," + std::to_string(c.my));
        start(c.text);
        headless_set_mouse(c.mx, c.my);
        headless_set_active(c.active);
        // The menu takes a snapshot of the screen as it opens; stop there.
        headless_set_pump_hook([] {
            if (menu_snapshot != -1) throw StopLoop{};
        });
        bool opened = false;
        try {
            draw();
        } catch (const StopLoop&) {
            opened = true;
        }
        headless_set_pump_hook({});
        EXPECT_EQ(opened, c.opens);
        kit_end();
    }
}

TEST(PageRecordTest, FullRecordShiftsOutTheOldestPage) {
    reset_glyph_state();
    const int pages = page_starts_capacity + 5;
    for (int page = 1; page <= pages; ++page) record_page_start(page * 10);
    EXPECT_EQ(page_count, page_starts_capacity);
    EXPECT_EQ(resume_pos, pages * 10);
    // The newest pages stay, oldest first, the current page last.
    EXPECT_EQ(page_starts[page_count - 1], pages * 10);
    EXPECT_EQ(page_starts[1], 70);
    for (int i = 2; i < page_count; ++i) ASSERT_EQ(page_starts[i], page_starts[i - 1] + 10);
    // A count from outside the record's range is brought back into it.
    page_count = 1 << 20;
    record_page_start(5);
    EXPECT_EQ(page_count, page_starts_capacity);
    EXPECT_EQ(page_starts[page_count - 1], 5);
    page_count = -3;
    record_page_start(6);
    EXPECT_EQ(page_count, 2);
    EXPECT_EQ(page_starts[1], 6);
    reset_glyph_state();
}

}  // namespace
