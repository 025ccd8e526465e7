// The mouse wheel: up at an advance wait opens the history and comes back to
// the same wait; inside the history it pages and closes; down at a wait moves
// on like a click, except right after the history closed; steps turned
// anywhere else never act later.
#include <vector>

#include "commands/command_fixture.h"
#include "reader/reader_fixture.h"
#include "system/history.h"
#include "system/menu.h"
#include "text/waits.h"

namespace {

using When = ReaderAction::When;

struct NamedWait {
    const char* name;
    void (*wait)();
};
const NamedWait both_waits[] = {{"click wait", wait_click}, {"page wait", wait_page}};

int elapsed_since(int t0) { return (headless_clock() - t0) & 0x7FFFFFFF; }

class WheelTest : public ::testing::Test {
protected:
    // The engine reading its third page, with the first two recorded.
    void start() {
        scene.start(page_of(sjis("あい")) + page_of(sjis("うえ")) + sjis("おか■"));
        page_starts[1] = 1;
        page_starts[2] = 49;
        page_starts[3] = 97;
        page_count = 4;
        script_pos = 98;
    }
    // Runs the wait with the reader; true when the wait returned.
    static bool run(void (*wait)(), ScriptedReading& reader) {
        bool returned = false;
        reader.record([&] {
            wait();
            returned = true;
        });
        return returned;
    }
    TextScenario scene;
};

TEST_F(WheelTest, UpOpensTheHistoryWhichTheWheelPagesAndClosesBackToTheWait) {
    for (const NamedWait& w : both_waits) {
        SCOPED_TRACE(w.name);
        start();
        std::vector<uint32_t> screen;
        std::vector<int> pages;
        int flips = 0, opening = 0, closing = 0;
        bool returned_before_click = true;
        auto page = [&] { pages.push_back(history_page); };
        ScriptedReading reader(300);
        reader.look([&] {
            screen = pixels_of(KIT_FRONT_BUFFER);
            flips = headless_flip_count();
        });
        reader.wheel(+1).look([&] {
            opening = headless_flip_count() - flips;
            page();
        });
        for (int steps : {+1, +2, -1, -5}) reader.wheel(steps).look(page);
        reader.look([&] { flips = headless_flip_count(); });
        reader.wheel(-1);  // on the newest page: closes
        reader.look([&] {
            closing = headless_flip_count() - flips;
            returned_before_click = false;
        });
        reader.click(400, 300);
        const bool returned = run(w.wait, reader);

        EXPECT_EQ(opening, 7 + 1) << "laid out and faded in, as from the menu";
        // Newest page, back one, back two (held at the first), on one, on
        // five (held at the newest, still open).
        EXPECT_EQ(pages, (std::vector<int>{3, 2, 1, 2, 3}));
        EXPECT_EQ(closing, 40 + 1);
        EXPECT_FALSE(returned_before_click);
        EXPECT_TRUE(returned);
        EXPECT_TRUE(reader.finished()) << "the click after the history ended the wait";
        EXPECT_EQ(pixels_of(KIT_FRONT_BUFFER), screen) << "the wait's screen is back";
        kit_end();
    }
}

TEST_F(WheelTest, HistoryFromTheWheelLooksAsFromTheMenu) {
    start();
    fixture::save_solid_jpeg((scene.dir() / "data/history.jpg").string(), {30, 40, 90});
    std::vector<uint32_t> from_wheel, from_menu;
    ScriptedReading reader(300);
    reader.wheel(+1).look([&] { from_wheel = pixels_of(KIT_FRONT_BUFFER); }).wheel(-1);
    reader.hover(30, 300).hover(400, 300).click(80, 185);  // the menu's History item
    reader.look([&] { from_menu = pixels_of(KIT_FRONT_BUFFER); });
    run(wait_page, reader);
    ASSERT_FALSE(from_wheel.empty());
    EXPECT_TRUE(from_wheel == from_menu) << "the same page, drawn the same way";
    kit_end();
}

TEST_F(WheelTest, DownMovesOnLikeAClickExceptJustAfterTheHistoryClosed) {
    struct Case {
        const char* name;
        bool through_history;
        int after_close_ms;
        bool moves_on;
    };
    const Case cases[] = {
        {"no history", false, 0, true},
        {"right after closing", true, 0, false},
        {"149 ms after", true, 149, false},
        {"150 ms after", true, 150, true},
    };
    for (const NamedWait& w : both_waits)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            start();
            ScriptedReading reader(300);
            if (c.through_history)
                reader.wheel(+1).wheel(-1);
            else
                reader.look([] {});  // the wait has begun
            const int delay = c.after_close_ms;
            const bool closed_first = c.through_history;
            reader.when_ready(
                [=] { return !closed_first || (history_closed_at >= 0 && elapsed_since(history_closed_at) >= delay); },
                ReaderAction::input(When::ready, -1, -1, -1, {}, -1));
            reader.look([] {}).click(400, 300);  // only needed when the wheel did not move on
            EXPECT_TRUE(run(w.wait, reader));
            EXPECT_EQ(reader.finished(), !c.moves_on);
            kit_end();
        }
}

TEST_F(WheelTest, StepsTurnedOutsideAWaitNeverActInIt) {
    struct Case {
        const char* name;
        std::function<void(ScriptedReading&)> turn;
        int flips;  // presented before the click
    };
    const std::vector<Case> cases = {
        {"before the wait began",
         [](ScriptedReading&) {
             headless_add_wheel(+1);
             headless_add_wheel(-3);
         },
         0},
        {"inside the menu",
         [](ScriptedReading& r) {
             r.hover(30, 300).hover(400, 300).wheel(+1).wheel(-1).click(400, 590);  // closed beside the panel
         },
         33 + 27},
        {"while the window was inactive",
         [](ScriptedReading& r) {
             r.look([] { headless_set_active(false); }).wheel(-1).wheel(+1).look([] { headless_set_active(true); });
         },
         0},
    };
    for (const NamedWait& w : both_waits)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            start();
            ScriptedReading reader(300);
            int flips = 0;
            bool waiting = false;
            reader.look([&] { flips = headless_flip_count(); });
            c.turn(reader);
            reader.look([&] {
                waiting = true;
                flips = headless_flip_count() - flips;
            });
            reader.click(400, 300);
            EXPECT_TRUE(run(w.wait, reader));
            EXPECT_TRUE(waiting) << "the wait did not move on before the click";
            EXPECT_EQ(flips, c.flips) << "no history opened";
            EXPECT_TRUE(reader.finished());
            kit_end();
        }
}

TEST_F(WheelTest, StepsTurnedWhileTheTextIsSetAreDropped) {
    scene.start(sjis("あいう▲え■"));
    bool at_click_wait = false;
    ScriptedReading reader(300);
    reader.wheel(-2, When::after_frames, 2);  // during the first character's fade
    reader.look([&] { at_click_wait = script_pos == 4; });
    EXPECT_TRUE(read_with(reader));
    EXPECT_TRUE(at_click_wait);
}

}  // namespace
