// run_app, the command's front door, on the headless provider: a misuse
// ends before the kit starts, and a game folder is entered before start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_app.h"
#include "harness/scenario.h"
#include "harness/terminal_lines.h"
#include "text/script.h"

namespace {

std::string cwd() { return std::filesystem::current_path().string(); }

}  // namespace

TEST(RunApp, MisuseEndsBeforeTheKitStarts) {
    Scenario s;
    s.write("a_file", "x");
    const std::vector<std::vector<const char*>> cases = {
        {"velmora", "--bogus"},
        {"velmora", "--scale", "0"},
        {"velmora", "/nonexistent/velmora-game"},
        {"velmora", "a_file"},
        {"velmora", ""},
    };
    for (const auto& argv : cases) {
        SCOPED_TRACE(argv[1]);
        const std::string before = cwd();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_app(int(argv.size()), argv.data()), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        // One line naming the problem, then the usage line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
        EXPECT_NE(err.find("\nUsage: velmora [OPTIONS] [GAME_DIR]"), std::string::npos) << err;
        EXPECT_FALSE(headless_window_open());
        EXPECT_EQ(headless_pump_count(), 0);
        EXPECT_EQ(cwd(), before);
    }
}

TEST(RunApp, ChangesIntoTheGameFolderBeforeStarting) {
    Scenario s;
    s.write("story/data/000_0001.txt", "a\x81\xA1");
    const std::string story = (s.dir() / "story").string();
    TerminalLines terminal;
    std::string folder_while_running;
    headless_set_pump_hook([&] {
        if (headless_pump_count() == 100) {
            folder_while_running = cwd();
            headless_request_close();
        }
    });
    const char* argv[] = {"velmora", "--scale", "2", story.c_str()};
    EXPECT_EQ(Scenario::run([&] { return run_app(4, argv); }), 0);
    EXPECT_EQ(folder_while_running, story);
    EXPECT_EQ(script_end, 2);  // the script of the game folder was loaded
    EXPECT_EQ(terminal.take(), "");
    EXPECT_EQ(app_options.scale, 2);
}
