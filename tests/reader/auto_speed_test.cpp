// Auto mode (A) and the text speeds: how long an auto wait rests on the
// virtual clock, what still moves on at once, what ends it, and how many
// presents a character costs at each speed.
#include <string>
#include <vector>

#include "system/menu.h"
#include "text/waits.h"
#include "reader/reader_fixture.h"

namespace {

struct NamedWait {
    const char* name;
    void (*wait)();
};

class AutoTest : public ::testing::Test {
protected:
    TextScenario scene;
};

TEST_F(AutoTest, RestIsOneSecondAndSixtyMsForEveryCharacterSetSinceThePreviousWait) {
    struct Case {
        NamedWait wait;
        int chars;
        int rest_ms;
    };
    const Case cases[] = {
        {{"click wait", wait_click}, 0, 1000},
        {{"click wait", wait_click}, 5, 1300},
        {{"page wait", wait_page}, 19, 2140},
        {{"page wait", wait_page}, 304, 19240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wait.name) + " after " + std::to_string(c.chars));
        scene.start(sjis("■"));
        set_auto_mode(true);
        chars_since_wait = c.chars;
        int began = -1;
        headless_set_flip_hook([&] { began = headless_clock(); });  // the wait's own present
        c.wait.wait();
        headless_set_flip_hook({});
        EXPECT_EQ(headless_clock() - began, c.rest_ms);
        EXPECT_EQ(chars_since_wait, 0) << "the next wait counts afresh";
        kit_end();
    }
}

TEST_F(AutoTest, EveryOrdinaryInputStillMovesOnAtOnce) {
    for (const NamedWait& w : {NamedWait{"click wait", wait_click}, NamedWait{"page wait", wait_page}})
        for (int key : {KIT_KEY_RETURN, KIT_KEY_SPACE}) {
            SCOPED_TRACE(std::string(w.name) + " key " + std::to_string(key));
            scene.start(sjis("■"));
            set_auto_mode(true);
            int pumps = 0;
            headless_set_pump_hook([&] {
                ++pumps;
                headless_set_key(key, pumps >= 10 && pumps < 20);  // pressed, then let go
            });
            w.wait();
            headless_set_pump_hook({});
            EXPECT_LE(pumps, 21);
            kit_end();
        }
}

TEST_F(AutoTest, APressTurnsItOnAndOffAndCountsForTheWaitItLandsIn) {
    // Three characters, a ▲, then the rest of a page of 17 more characters.
    scene.start(sjis("あいう▲えお\r\n") + repeat(sjis("か\r\n"), 15) + page_of(sjis("き")) + sjis("■"));
    const int end_mark = 7 + 15 * 2 + 16 * 2 + 1;
    std::vector<std::string> titles;
    std::vector<int> flip_clock;
    int page_wait_flip = -1;
    int first_wait_pos = 0;
    ScriptedReading reader(300);
    reader.each_frame([&] {
        flip_clock.push_back(headless_clock());
        if (column_x < 80 && page_wait_flip < 0) page_wait_flip = int(flip_clock.size()) - 1;
    });
    reader.look([&] {
        titles.push_back(headless_window_title());
        first_wait_pos = script_pos;
    });
    reader.key_press(KIT_KEY_A);  // at the ▲: on, and past it
    // The first page's wait moves on by itself; at the second page's wait
    // another press turns auto mode off and moves on too.
    ReaderAction press_again = ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {{KIT_KEY_A, true}});
    press_again.look = [&] { titles.push_back(headless_window_title()); };
    reader.when_ready([] { return page_top_pos != 1 && column_x < 80; }, press_again);
    reader.add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{KIT_KEY_A, false}}));
    bool left_second_page = false;
    reader.look([&] {
        titles.push_back(headless_window_title());
        left_second_page = page_top_pos == end_mark;
    });
    EXPECT_TRUE(read_with(reader));

    EXPECT_EQ(first_wait_pos, 4);
    ASSERT_GE(page_wait_flip, 0);
    ASSERT_LT(page_wait_flip + 1, int(flip_clock.size()));
    // The page wait rests 1000 + 60 x 17 ms, then the scene's fade presents
    // (one pump and a refresh of 16 or 17 ms later).
    const int gap = flip_clock[page_wait_flip + 1] - flip_clock[page_wait_flip];
    EXPECT_GE(gap, 2020 + 1 + 16);
    EXPECT_LE(gap, 2020 + 1 + 17);
    EXPECT_EQ(titles, (std::vector<std::string>{"Velmora", "Velmora - AUTO", "Velmora"}));
    EXPECT_FALSE(auto_mode);
    EXPECT_TRUE(left_second_page) << "the press that turned it off moved on as well";
}

TEST_F(AutoTest, TitleSaysAutoWhileOnAndTheSideMenuEndsIt) {
    scene.start(sjis("■"));
    std::string title_on, title_after_menu;
    bool waiting_after_menu = false;
    ScriptedReading reader(300);
    reader.look([&] {
        set_auto_mode(true);
        title_on = headless_window_title();
    }, ReaderAction::When::now);
    reader.hover(30, 300, ReaderAction::When::now).hover(400, 300).click(400, 590);  // the menu, closed beside it
    reader.look([&] { title_after_menu = headless_window_title(); });
    // Longer than any rest: the wait stays.
    reader.when_ready([] { return false; }, ReaderAction::input(ReaderAction::When::ready, -1, -1, -1));
    headless_set_pump_limit(headless_pump_count() + 5000);
    reader.record(wait_page);
    waiting_after_menu = reader.exit_status() == -99;  // stopped by the pump limit, still waiting
    headless_set_pump_limit(0);
    EXPECT_EQ(title_on, "Velmora - AUTO");
    EXPECT_EQ(title_after_menu, "Velmora");
    EXPECT_FALSE(auto_mode);
    EXPECT_TRUE(waiting_after_menu);
}

TEST(TextSpeedTest, PresentsPerCharacterFollowTheSpeedAndTheInputHeld) {
    enum Held { nothing, button, ctrl };
    struct Case {
        TextSpeed speed;
        Held held;
        int ordinary, rotated;  // presents of あ and 「
    };
    const Case cases[] = {
        {TextSpeed::normal, nothing, 7, 1}, {TextSpeed::fast, nothing, 4, 1},
        {TextSpeed::instant, nothing, 0, 1}, {TextSpeed::fast, button, 1, 0},
        {TextSpeed::instant, button, 0, 0}, {TextSpeed::normal, ctrl, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(int(c.speed)) + " held " + std::to_string(c.held));
        TextScenario scene;
        scene.start(sjis("あ「"));
        app_options.text_speed = c.speed;
        headless_set_buttons(c.held == button ? KIT_MOUSE_LEFT : 0);
        headless_set_key(KIT_KEY_LCONTROL, c.held == ctrl);
        std::vector<int> brightness;
        headless_set_flip_hook([&] {
            int w = 0, h = 0;
            const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
            int brightest = 0;
            for (int y = 60; y < 100; ++y)
                for (int x = 742; x < 782; ++x) brightest = std::max<int>(brightest, px[y * w + x] & 0xFF);
            brightness.push_back(brightest);
        });
        column_x = 740, row_y = 58;
        int flips = headless_flip_count();
        draw_glyph(column_x, row_y);
        EXPECT_EQ(headless_flip_count() - flips, c.ordinary);
        if (c.speed == TextSpeed::fast && c.held == nothing) {
            // Alpha 15, 45 and 75 of the fade, then full strength.
            ASSERT_EQ(brightness.size(), 4u);
            EXPECT_LT(brightness[0], brightness[1]);
            EXPECT_LT(brightness[1], brightness[2]);
            EXPECT_EQ(brightness[3], 255);
        }
        headless_set_flip_hook({});
        script_pos = 2, row_y = 86;
        flips = headless_flip_count();
        draw_glyph(column_x, row_y);
        EXPECT_EQ(headless_flip_count() - flips, c.rotated);
    }
}

}  // namespace
