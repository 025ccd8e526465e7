// Every missing-file report the screen shows also goes to the terminal as one
// line naming the file; what the screen does not report, the terminal does not
// either.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "commands/dispatch.h"
#include "harness/shift_jis.h"
#include "harness/terminal_lines.h"
#include "system/menu.h"
#include "system/system_fixture.h"

namespace {

// Puts a 14-byte command at cell 1 and runs it; a reader presses Return a
// while later, for the reports that wait for a key.
void run_cells(const std::string& command) {
    for (size_t i = 0; i < command.size(); ++i)
        script_cells[1 + i] = ScriptCell{static_cast<unsigned char>(command[i]), 0, 0};
    script_end = int(command.size());
    script_pos = 1;
    const int64_t press_at = headless_pump_count() + 20;
    headless_set_pump_hook([press_at] { headless_set_key(KIT_KEY_RETURN, headless_pump_count() >= press_at); });
    run_command();
    headless_set_pump_hook({});
    headless_set_key(KIT_KEY_RETURN, false);
}

class TerminalReports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(scene.start(page_of(sjis("あ")) + sjis("■"))); }
    SystemScenario scene;
    TerminalLines terminal;
};

}  // namespace

TEST_F(TerminalReports, CommandsNameTheFileTheyMissed) {
    scene.write("data/there_01.txt", sjis("い■"));
    ASSERT_EQ(mkfifo((scene.dir() / "data/pipe_001.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(scene.dir() / "data/fold_001.jpg");
    struct Case {
        const char* cells;
        std::string line;
    };
    const Case cases[] = {
        // Shown on the screen: the line names the whole path.
        {"[nosuch01.jp1]", "velmora: missing file data/nosuch01.jpg\n"},
        {"[nosuch01.jp2]", "velmora: missing file data/nosuch01.jpg\n"},
        {"[BGM_nosu.wa2]", "velmora: missing file data/BGM_nosu.wav\n"},
        {"[nosuch01.wa4]", "velmora: missing file data/nosuch01.wav\n"},
        {"[nosuch01.mp2]", "velmora: missing file data/nosuch01.mp3\n"},
        {"[nosuch02.txt]", "velmora: cannot open the script data/nosuch02.txt\n"},
        {"[../a/bcd.txt]", "velmora: cannot open the script data/../a/bcd.txt\n"},
        // There, but no file to read: said as what it is.
        {"[pipe_001.wa3]", "velmora: data/pipe_001.wav: not a regular file\n"},
        {"[fold_001.jp1]", "velmora: data/fold_001.jpg: not a regular file\n"},
        // Not reported on the screen, so not on the terminal either.
        {"[nosuch01.jpg]", ""},
        {"[nosuch01.jp3]", ""},
        // Nothing missing: nothing said.
        {"[there_01.txt]", ""},
        {"[frame_of.com]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        run_cells(c.cells);
        EXPECT_EQ(terminal.take(), c.line);
    }
}

TEST_F(TerminalReports, RestoreAndTitleNameTheScriptTheyCouldNotOpen) {
    std::snprintf(script_path, sizeof script_path, "%s", "data/gone_001.txt");
    EXPECT_FALSE(load_restore_script());
    EXPECT_EQ(terminal.take(), "velmora: cannot open the script data/gone_001.txt\n");

    std::filesystem::remove(scene.dir() / "data/000_0001.txt");
    Reader reader;
    reader.click(at::title_x, at::title_y).click(at::yes_x, at::yes_y);
    EXPECT_EQ(SystemScenario::run_with(reader, open_system_menu), 2);
    EXPECT_EQ(terminal.take(), "velmora: cannot open the script data/000_0001.txt\n");
}
