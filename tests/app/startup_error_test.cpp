// A game folder without its first script: the screen says where the player
// looked and what to do, the terminal gets one line with the absolute path and
// the reason, and the run goes on until the reader closes the window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/layers.h"
#include "app/startup_error.h"
#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "harness/terminal_lines.h"

namespace {

// The brightest channel in the rectangle x1..x2-1, y1..y2-1 of a target.
int brightest(int handle, int x1, int y1, int x2, int y2) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    int most = 0;
    for (int y = y1; y < y2 && px; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
            most = std::max({most, int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
        }
    return most;
}

// The bands the message's lines stand in (top of each, 16 pixels high), and
// the stretches between the three paragraphs and below them that stay black.
const int message_rows[] = {30, 54, 78, 118, 142, 182, 206, 230};
void expect_message_on(int handle) {
    for (int y : message_rows) EXPECT_GE(brightest(handle, 20, y, 780, y + 16), 200) << "no text at y " << y;
    EXPECT_EQ(brightest(handle, 0, 98, 800, 116), 0);
    EXPECT_EQ(brightest(handle, 0, 162, 800, 180), 0);
    EXPECT_EQ(brightest(handle, 0, 250, 800, 600), 0);
}

}  // namespace

TEST(StartupError, ScreenAndTerminalSayWhereItLookedAndTheRunGoesOnToAClose) {
    Scenario s;  // an empty data folder
    TerminalLines terminal;
    // The reader looks, presses Return twice to turn the empty page, looks
    // again once the page changed, and closes the window.
    bool shown_at_first = false, shown_after_page_change = false;
    int flips_at_first = 0, flips_after = 0;
    headless_set_pump_hook([&] {
        const int64_t n = headless_pump_count();
        if (n == 5000) {
            shown_at_first = brightest(KIT_FRONT_BUFFER, 20, 30, 780, 46) >= 200;
            flips_at_first = headless_flip_count();
        }
        headless_set_key(KIT_KEY_RETURN, (n >= 6000 && n < 7000) || (n >= 8000 && n < 9000));
        if (n == 30000) {
            shown_after_page_change = brightest(KIT_FRONT_BUFFER, 20, 30, 780, 46) >= 200;
            flips_after = headless_flip_count();
            headless_request_close();
        }
    });
    // The game never started: a script that ran the player can tell.
    EXPECT_EQ(Scenario::run_main_loop(), 1);
    EXPECT_FALSE(headless_window_open());

    EXPECT_EQ(terminal.take(), "velmora: cannot open " + s.dir().string() +
                                   "/data/000_0001.txt: No such file or directory (start velmora with the "
                                   "game folder: velmora PATH; the installed demo game: velmora " +
                                   installed_demo_folder() + ")\n");
    EXPECT_TRUE(shown_at_first);
    EXPECT_GE(flips_after - flips_at_first, 54) << "the page did not change";
    EXPECT_TRUE(shown_after_page_change);
}

TEST(StartupError, MessageStaysThroughPageChanges) {
    Scenario s;
    ASSERT_EQ(start_up(), 0);
    ASSERT_FALSE(startup_script_opened);
    show_startup_error();
    expect_message_on(KIT_FRONT_BUFFER);
    expect_message_on(scene_layer);
    EXPECT_EQ(headless_flip_count(), 1);
    // A page change fades scene_layer in over the screen.
    fade_in_scene();
    expect_message_on(KIT_FRONT_BUFFER);
}

TEST(StartupError, ReasonIsTheSystemsOwn) {
    struct Case {
        const char* name;
        void (*make)(Scenario&);
        const char* reason;
    };
    const Case cases[] = {
        {"no script", [](Scenario&) {}, "No such file or directory"},
        {"no data folder", [](Scenario& s) { std::filesystem::remove(s.dir() / "data"); },
         "No such file or directory"},
        {"data is a file", [](Scenario& s) {
             std::filesystem::remove(s.dir() / "data");
             s.write("data", "x");
         },
         "Not a directory"},
        {"script is a folder", [](Scenario& s) { std::filesystem::create_directory(s.dir() / "data/000_0001.txt"); },
         "Is a directory"},
        {"script is a pipe", [](Scenario& s) { mkfifo((s.dir() / "data/000_0001.txt").c_str(), 0600); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        c.make(s);
        TerminalLines terminal;
        ASSERT_EQ(start_up(), 0);
        EXPECT_FALSE(startup_script_opened);
        EXPECT_EQ(startup_script_failure_reason(), c.reason);
        show_startup_error();
        const std::string line = terminal.take();
        EXPECT_NE(line.find(std::string(": ") + c.reason + " (start velmora"), std::string::npos) << line;
        expect_message_on(KIT_FRONT_BUFFER);
    }
}

TEST(StartupError, AVeryLongPathLeavesTheAdviceOnTheScreen) {
    Scenario s;
    std::filesystem::path deep = s.dir();
    for (int i = 0; i < 8; ++i) deep /= std::string(200, char('a' + i));
    std::filesystem::create_directories(deep / "data");
    std::filesystem::current_path(deep);
    TerminalLines terminal;
    ASSERT_EQ(start_up(), 0);
    show_startup_error();
    // The path's first 300 characters on the terminal; on the screen twelve
    // lines of it, the middle left out, then the advice and the demo's
    // command, all on the screen.
    const std::string line = terminal.take();
    EXPECT_EQ(line.find("velmora: cannot open " + deep.string().substr(0, 300) + "\xE2\x80\xA6: "), 0u) << line;
    const int advice_top = 78 + 12 * 24 - 24 + 40;
    for (int y : {advice_top, advice_top + 24, advice_top + 64, advice_top + 88, advice_top + 112})
        EXPECT_GE(brightest(KIT_FRONT_BUFFER, 20, y, 780, y + 16), 200) << "no advice at y " << y;
    EXPECT_EQ(brightest(KIT_FRONT_BUFFER, 0, advice_top + 130, 800, 600), 0);
}

TEST(StartupError, AScriptThatOpensShowsNothingAndSaysNothing) {
    Scenario s;
    s.write("data/000_0001.txt", "");  // empty, but there
    TerminalLines terminal;
    ASSERT_EQ(start_up(), 0);
    EXPECT_TRUE(startup_script_opened);
    EXPECT_EQ(headless_flip_count(), 0);
    EXPECT_EQ(terminal.take(), "");
}

TEST(StartupError, PathsAreShownInShiftJisAndWrappedBetweenCharacters) {
    EXPECT_EQ(path_for_screen("/home/a/data/000_0001.txt"), "/home/a/data/000_0001.txt");
    EXPECT_EQ(path_for_screen("/home/ゲーム/data"), "/home/" + sjis("ゲーム") + "/data");
    // What Shift-JIS cannot spell, broken UTF-8, and control bytes become '?'.
    EXPECT_EQ(path_for_screen("/a\xF0\x9F\x8E\xAE/b"), "/a?/b");
    EXPECT_EQ(path_for_screen("/a\xFF\xFE/b"), "/a?" "?/b");
    EXPECT_EQ(path_for_screen("/a\n/b\x1b"), "/a?/b?");

    const std::string kana = sjis("あいう");  // six bytes, three characters
    struct Case {
        std::string text;
        size_t width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abcdef", 4, {"abcd", "ef"}},
        {"abcd", 4, {"abcd"}},
        {"", 4, {""}},
        {"a" + kana, 4, {"a" + kana.substr(0, 2), kana.substr(2, 4)}},  // never between a pair
        {kana, 5, {kana.substr(0, 4), kana.substr(4)}},
        {"ab\x82", 2, {"ab", "\x82"}},  // a lone lead byte at the end stays on its own
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_sjis(c.text, c.width), c.lines) << c.text;
}
