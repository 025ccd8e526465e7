// The side menu and the yes/no dialog, driven by a scripted reader on the
// headless provider.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/dispatch.h"
#include "harness/shift_jis.h"
#include "system/dialog.h"
#include "system/history.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/system_fixture.h"

namespace {

// Each test sets up a script and some engine globals, queues pointer moves, clicks and look
// callbacks on a Reader, and then runs the page loop, the menu, the history viewer or the dialog
// against that queue. The callbacks run in the middle of the run, so they only copy pixels, flip
// counts and globals into locals, and the checks follow once the run is over. The engine's state
// is global and outlives a run: menu_snapshot is -1 while no menu is open, and tests that loop
// over cases set their script, page record or screen again for each case.
std::string repeat_text(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A page is 16 lines of two characters and a line break, and the break counts as one cell, so a
// page has 48 cells. Cells are numbered from 1: the second page starts at 49 and the end mark is
// cell 97.
const std::string two_pages = page_of(sjis("あい")) + page_of(sjis("うえ")) + sjis("■");

// The scenario is built anew for each test. A fatal failure while it starts fails SetUp, and
// googletest then skips the test body instead of running it on a half-started engine.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(scene.start(two_pages)); }
    SystemScenario scene;
};

TEST_F(MenuTest, HoverOpensWithoutAClickAndAPressBesideClosesIt) {
    std::vector<uint32_t> game_screen;
    int flips = 0, opening_flips = 0, flips_while_open = 0, closing_flips = 0;
    bool open_after_panel_press = false, closed = false;
    Reader reader;
    reader.look([&] {
              // Kept from before the menu opens, to be compared pixel for pixel with the screen
              // after it closes: the menu may leave no trace on the page.
              game_screen = pixels_of(KIT_FRONT_BUFFER);
              flips = headless_flip_count();
          })
        .hover(at::strip_x, at::strip_y)
        .look([&] {
            opening_flips = headless_flip_count() - flips;
            flips = headless_flip_count();
        })
        .click(120, 300)  // inside the panel, on no item
        .look([&] {
            open_after_panel_press = menu_snapshot != -1;
            // flips is not moved on here, unlike in the look before. The count taken after the
            // closing press therefore starts at the open menu, and equals the closing fade alone
            // only because the press inside the panel presents nothing.
            flips_while_open = headless_flip_count() - flips;
        })
        .click(400, 590)  // right of the panel, below every item
        .look([&] {
            closed = menu_snapshot == -1;
            closing_flips = headless_flip_count() - flips;
        });
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);

    EXPECT_EQ(opening_flips, 32 + 1);  // the fade in, then the show
    EXPECT_TRUE(open_after_panel_press);
    EXPECT_EQ(flips_while_open, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(closing_flips, 26 + 1);
    EXPECT_EQ(pixels_of(KIT_FRONT_BUFFER), game_screen);
}

TEST_F(MenuTest, HideTextShowsTheBackgroundUndimmedThenTheMenuAgain) {
    kit_set_draw_target(bg_layer);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    // The fill (200, 100, 50) is 0xC86432, and dim_flag is set so that a dimmed view would come
    // out darker. Finding exactly this value at the centre and at (10, 10) shows that neither the
    // dimming nor the menu's panel is blended into the view.
    kit_fill_box(0, 0, 800, 600, kit_color(200, 100, 50));
    dim_flag = 1;
    frame_visible = 1;
    std::vector<uint32_t> menu_screen;
    uint32_t centre = 0, under_panel = 0;
    bool same_menu = false;
    Reader reader;
    reader.look([&] { menu_screen = pixels_of(KIT_FRONT_BUFFER); })
        .click(at::hide_x, at::hide_y)
        .look([&] {
            centre = pixel_of(KIT_FRONT_BUFFER, 400, 300);
            under_panel = pixel_of(KIT_FRONT_BUFFER, 10, 10);
        })
        .click(600, 100)  // any press ends the view
        .look([&] { same_menu = pixels_of(KIT_FRONT_BUFFER) == menu_screen; })
        .click(400, 590);
    EXPECT_EQ(SystemScenario::run_with(reader, open_system_menu), 2);
    EXPECT_EQ(centre, 0xC86432u);
    EXPECT_EQ(under_panel, 0xC86432u);
    EXPECT_TRUE(same_menu);
    EXPECT_EQ(menu_snapshot, -1);
}

// Each fade shows one frame a step and one at full strength, as the reader
// walks through the menu's views and screens and back.
TEST_F(MenuTest, EveryViewFadesInAndOutWithItsNumberOfPresents) {
    std::vector<int> presents;
    int flips = 0;
    // Stores the presents since the last reading and starts the next count. The first look of the
    // script only sets the starting point, so the fade in of the menu itself is not in the list.
    auto mark = [&] {
        presents.push_back(headless_flip_count() - flips);
        flips = headless_flip_count();
    };
    Reader reader;
    reader.look([&] { flips = headless_flip_count(); })
        .click(at::hide_x, at::hide_y)
        .look(mark)
        .click(600, 100)
        .look(mark)
        .click(at::history_x, at::history_y)
        .look(mark)
        .click(410, 580)  // one page back: laid out and faded in again
        .look(mark)
        .click(570, 580)
        .look(mark)
        .click(at::load_x, at::load_y)
        .look(mark)
        .click(at::back_x, at::back_y)
        .look(mark)
        .click(at::save_x, at::save_y)
        .look(mark)
        .click(at::back_x, at::back_y);
    EXPECT_EQ(SystemScenario::run_with(reader, open_system_menu), 2);
    // The last click of the script closes the menu and has no look after it, so its 26 + 1
    // presents are read here. The next mark then covers the fade to black alone.
    mark();
    clear_text_transition();
    mark();
    const std::vector<int> expected = {
        32 + 1,  // the background alone
        32 + 1,  // the menu again, then shown
        7 + 1,   // history
        7 + 1,   // another history page
        40 + 1,  // history closed over the menu
        13 + 1,  // load screen
        0,       // its back button leaves it up
        13 + 1,  // save screen
        26 + 1,  // its back button closes the menu
        51 + 1,  // the fade to black
    };
    EXPECT_EQ(presents, expected);
}

TEST_F(MenuTest, ReturnToTitle) {
    struct Case {
        const char* name;
        bool title_exists;
    };
    for (const Case& c : {Case{"title script there", true}, Case{"title script gone", false}}) {
        SCOPED_TRACE(c.name);
        scene.write("data/other.txt", sjis("abcdef■"));
        ASSERT_TRUE(load_jump_script("data/other.txt"));
        // A return to the title sets this flag to 1. It is cleared for each case, since the second
        // one expects 0 and must not meet what the first one left.
        restart_flag = 0;
        // A page record that differs from a fresh one in every value checked below: a successful
        // return has something to reset, and a failed one has something to lose.
        page_count = 3;
        resume_pos = 4;
        page_starts[1] = 1;
        page_starts[2] = 4;
        if (!c.title_exists) std::filesystem::remove(scene.dir() / "data/000_0001.txt");

        Reader reader;
        reader.click(at::title_x, at::title_y).click(at::yes_x, at::yes_y);
        EXPECT_EQ(SystemScenario::run_with(reader, open_system_menu), 2);
        EXPECT_EQ(menu_snapshot, -1);
        if (c.title_exists) {
            EXPECT_STREQ(script_path, "data/000_0001.txt");
            // The 97 cells of the two-page script. The script loaded before has only 7, so this
            // tells that the text was replaced and not just the path.
            EXPECT_EQ(script_end, 16 * 3 * 2 + 1);
            EXPECT_EQ(restart_flag, 1);
            EXPECT_EQ(page_count, 1);
            EXPECT_EQ(resume_pos, 1);
            EXPECT_EQ(page_starts[1], 0);
            EXPECT_FALSE(has_light(KIT_BACK_BUFFER, 0, 0, 800, 600));
        } else {
            // Reported on the screen; the script and its record stay.
            EXPECT_STREQ(script_path, "data/other.txt");
            EXPECT_EQ(restart_flag, 0);
            EXPECT_EQ(page_count, 3);
            EXPECT_EQ(page_starts[2], 4);
            EXPECT_TRUE(has_light(KIT_BACK_BUFFER, 0, 30, 240, 60));
        }
        // Puts back the script that the second case removes, so that the cases do not depend on
        // their order.
        scene.write("data/000_0001.txt", two_pages);
    }
}

TEST_F(MenuTest, QuitAsksAndEndsWithStatusZeroOnYes) {
    bool open_after_no = false;
    Reader reader;
    // No is answered first, to show that the question alone ends nothing and leaves the menu open.
    // Only the second question gets a yes, and the run then gives 0, where runs whose menu simply
    // returns give 2.
    reader.click(at::quit_x, at::quit_y)
        .click(at::no_x, at::no_y)
        .look([&] { open_after_no = menu_snapshot != -1; })
        .click(at::quit_x, at::quit_y)
        .click(at::yes_x, at::yes_y);
    EXPECT_EQ(SystemScenario::run_with(reader, open_system_menu), 0);
    EXPECT_TRUE(open_after_no);
    EXPECT_FALSE(headless_window_open());
}

// A history viewer over three recorded pages of "おか" columns; the reader
// is in the middle of page 3.
TEST_F(MenuTest, HistoryShowsTheReadingPageUpToItsPositionAndStopsAtTheLimits) {
    scene.write("data/h.txt", page_of(sjis("おか")) + page_of(sjis("おか")) + page_of(sjis("おか")) + sjis("■"));
    ASSERT_TRUE(load_jump_script("data/h.txt"));
    // The record is filled in by hand as if the pages had been read: 48 cells a page give the
    // starts 1, 49 and 97. Entries begin at index 1, so page_count is one more than the number of
    // pages.
    page_starts[1] = 1;
    page_starts[2] = 49;
    page_starts[3] = 97;
    page_count = 4;
    script_pos = 100;  // page 3: お か CR LF お

    std::vector<int> pages;
    bool first_rows[3] = {};
    // Starts as true because darkness is expected there: if the callback did not run, the check
    // would fail instead of passing by chance.
    bool second_column_second_row = true;
    auto record = [&] { pages.push_back(history_page); };
    Reader reader;
    reader.look([&] {
        record();
        for (int row = 0; row < 3; ++row)
            first_rows[row] = has_light(KIT_FRONT_BUFFER, 740, 10 + 28 * row, 784, 38 + 28 * row);
        second_column_second_row = has_light(KIT_FRONT_BUFFER, 696, 38, 740, 66);
    });
    const int five_on[2] = {245, 580}, one_on[2] = {300, 578}, one_back[2] = {410, 580},
              five_back[2] = {470, 585};
    // Starting on page 3, five on stays at 3, one back gives 2, five back stops at 1 and one back
    // stays there; then one on gives 2 and five on stops at 3. Each click is followed by a record,
    // and the look at the opening adds the first 3.
    for (const int* button : {five_on, one_back, five_back, one_back, one_on, five_on})
        reader.click(button[0], button[1]).look(record);
    reader.click(570, 580);
    EXPECT_EQ(SystemScenario::run_with(reader, open_history), 2);

    EXPECT_EQ(pages, (std::vector<int>{3, 3, 2, 1, 1, 2, 3}));
    // Grid moved up to y 10: お and か in the first column, the line break ends it.
    EXPECT_TRUE(first_rows[0]);
    EXPECT_TRUE(first_rows[1]);
    EXPECT_FALSE(first_rows[2]);
    // The second column holds only お, the cell at the reading position.
    EXPECT_FALSE(second_column_second_row);
    // Paging changes history_page alone. The reading position has to survive, since the reader
    // goes on from it after closing the viewer.
    EXPECT_EQ(script_pos, 100);
}

TEST_F(MenuTest, HistoryWithNoPageRecordedBeginsAtTheEmptyCellZero) {
    ASSERT_EQ(page_count, 1);
    script_pos = 3;
    bool first_row = true, second_row = false;
    Reader reader;
    // Cell 0 holds no character but still takes the first place of the column, so the script's
    // first character, cell 1, appears one row lower.
    reader.look([&] {
        first_row = has_light(KIT_FRONT_BUFFER, 740, 10, 784, 38);
        second_row = has_light(KIT_FRONT_BUFFER, 740, 38, 784, 66);
    });
    // These paging clicks come after the look, so they do not affect the two rows; they check that
    // paging without a record still lets the viewer close normally.
    reader.click(410, 580).click(245, 580).click(570, 580);
    EXPECT_EQ(SystemScenario::run_with(reader, open_history), 2);
    EXPECT_FALSE(first_row);
    EXPECT_TRUE(second_row);
}

// Which of the 20 places of the first two history columns hold ink, as '#'.
std::string inked_places(int column_x) {
    std::string places;
    // A place is 44 wide and 28 high, counted from y 10: row 0 covers 10 to 38 and row 19 covers
    // 542 to 570. Columns run from right to left, the first at x 740 and the second at 740 - 44 =
    // 696.
    for (int row = 0; row < 20; ++row)
        places += has_light(KIT_FRONT_BUFFER, column_x, 10 + 28 * row, column_x + 44, 38 + 28 * row) ? '#' : '.';
    return places;
}

TEST_F(MenuTest, HistoryLayoutSkipsCommandsMarksAndRubyAndKeepsTheLastRowForClosers) {
    struct Case {
        const char* name;
        std::string text;
        std::string first_column, second_column;
    };
    // Fills rows 0 to 18 and leaves only the last one, so the next character decides. An い moves
    // on and う follows it, which makes two places in the second column; a 。 stays behind and
    // leaves う alone there.
    const std::string a19 = repeat_text(sjis("あ"), 19);
    const std::vector<Case> cases = {
        {"command and marks take no place, a line break ends the column", sjis("[frame_on.com]あ▲い●う★え\r\nお"),
         "####................", "#..................."},
        {"a ruby annotation takes no place", sjis("あ{かな}い"), "##..................", "...................."},
        {"an ordinary character moves on from the last row", a19 + sjis("いう"), repeat_text("#", 19) + ".",
         "##.................."},
        {"a full stop may take the last row", a19 + sjis("。う"), repeat_text("#", 19) + "#", "#..................."},
        {"the end mark is set like a character", sjis("■あ"), "##..................", "...................."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.write("data/h.txt", c.text + "\r\n\r\n");
        ASSERT_TRUE(load_jump_script("data/h.txt"));
        page_starts[1] = 1;
        page_count = 2;
        // The viewer lays out the reading page only up to this position, so it is put at the end
        // to get the whole text.
        script_pos = script_end;
        std::string first, second;
        Reader reader;
        reader.look([&] {
            first = inked_places(740);
            second = inked_places(696);
        });
        reader.click(570, 580);
        EXPECT_EQ(SystemScenario::run_with(reader, open_history), 2);
        // The twentieth place of the first column is not compared. Whether it was taken is told by
        // the second column, which has one place fewer when a closer stayed behind.
        EXPECT_EQ(first.substr(0, 19), c.first_column.substr(0, 19));
        EXPECT_EQ(second, c.second_column);
    }
}

// A press position and the answer confirm must give for it, 1 for yes and 0 for no. The corner
// cases cover the extent of the buttons, not only the usual points on them.
struct DialogCase {
    const char* name;
    int x, y;
    int answer;
};

TEST_F(MenuTest, ConfirmAnswersOnThePressAndFadesBackToTheSameScreen) {
    for (const DialogCase& c : {DialogCase{"yes", at::yes_x, at::yes_y, 1}, DialogCase{"no", at::no_x, at::no_y, 0},
                                DialogCase{"yes, corner", 210, 315, 1}, DialogCase{"no, corner", 570, 350, 0}}) {
        SCOPED_TRACE(c.name);
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_fill_box(0, 0, 800, 600, kit_color(20, 40, 60));
        kit_set_draw_target(bg_layer);
        present_frame();
        kit_set_draw_target(KIT_BACK_BUFFER);
        // Read from the back buffer but compared with the front one after the dialog;
        // present_frame has just been called, so the filled picture is on both.
        const std::vector<uint32_t> before = pixels_of(KIT_BACK_BUFFER);
        // Values other than the 24 and 35 checked at the end, so that those can only come from the
        // dialog.
        kit_set_default_font_size(13);
        kit_set_default_font_type(0);

        int answer = -1;
        bool held_on_return = false;
        const int flips = headless_flip_count();
        Reader reader;
        // Presses outside both buttons do nothing; the answer's press stays held.
        reader.click(300, 250).click(380, 330).click(700, 500);
        reader.hover(c.x, c.y);
        // Puts the button down and never lets it go: a dialog that waited for the release would
        // not answer. This is also why the button can still be seen held when confirm returns.
        reader.look([] { headless_set_buttons(KIT_MOUSE_LEFT); });
        EXPECT_EQ(SystemScenario::run_with(reader,
                                           [&] {
                                               answer = confirm(sjis("　　終了しますか？").c_str());
                                               held_on_return = kit_mouse_buttons() & KIT_MOUSE_LEFT;
                                           }),
                  2);
        // The button state outlives the run, and the next case would otherwise begin with the
        // button already down.
        headless_set_buttons(0);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(held_on_return);
        EXPECT_EQ(headless_flip_count() - flips, 2 + 10 + 1 + 8 + 1);
        EXPECT_EQ(pixels_of(KIT_FRONT_BUFFER), before);
        EXPECT_EQ(kit_default_font_size(), 24);
        EXPECT_EQ(kit_default_font_type(), 35);
    }
}

}  // namespace
