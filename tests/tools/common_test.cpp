// What the author tools share with the player: the loader's cutting of bytes
// into cells (with offsets, and past the player's capacity), the line and
// column of a cell, cells shown in messages, and the headless clock's waits.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/timing.h"
#include "tools/common/tool_main.h"
#include "tools/game_fixture.h"

namespace {

// script_capacity + 12345 two-byte cells.
std::string times_sjis() {
    std::string out;
    for (int i = 0; i < script_capacity + 12345; ++i) out += "\x82\xA0";
    return out;
}

TEST(CutScript, TheToolsCellsAreTheLoadersCells) {
    GameFixture game;
    std::mt19937 random(14);
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += char(random() & 0xFF);
    bytes += '\x82';  // a lead byte at the very end
    game.write("data/random.txt", bytes);

    const int handle = kit_file_open("data/random.txt");
    load_script(handle, kit_file_size("data/random.txt"));
    kit_file_close(handle);
    ScriptText text;
    ASSERT_TRUE(read_script_text("data/random.txt", text));
    ASSERT_EQ(text.count(), script_end);
    for (int i = 1; i <= script_end; ++i) {
        ASSERT_EQ(text.cells[size_t(i)].lead, script_cells[i].lead) << i;
        ASSERT_EQ(text.cells[size_t(i)].trail, script_cells[i].trail) << i;
        // Each cell starts where the one before it ended.
        if (i > 1) {
            const int step = text.offsets[size_t(i)] - text.offsets[size_t(i) - 1];
            const int lead = script_cells[i - 1].lead;
            const bool two_bytes = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) || lead == 0x0D;
            ASSERT_EQ(step, two_bytes ? 2 : 1) << i;
        }
    }
    EXPECT_EQ(text.cells.back().trail, 0xFF);
}

TEST(CutScript, KeepsWhatThePlayerReadsAndOneCellMore) {
    const std::string bytes = times_sjis();
    ScriptText s = cut_script_text("x", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_EQ(s.kept(), script_capacity);
    EXPECT_EQ(s.count(), script_capacity + 1);
    EXPECT_EQ(s.bytes.size(), size_t(script_read_limit));
    EXPECT_EQ(s.file_bytes, int64_t(bytes.size()));
}

TEST(ScriptText, LinesEndAtCrLfAndAtAnLfAlone) {
    const std::string bytes = sjis("あ\r\nい\nう\rえ");
    const ScriptText s = cut_script_text("x", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // あ CRLF い LF う (CR with the lead byte of え) and the trail of え alone.
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}};
    ASSERT_EQ(s.count(), int(expected.size()));
    for (int i = 1; i <= s.count(); ++i) {
        EXPECT_EQ(s.where(i).line, expected[size_t(i) - 1].first) << i;
        EXPECT_EQ(s.where(i).column, expected[size_t(i) - 1].second) << i;
    }
    EXPECT_EQ(s.where(s.count() + 1).column, 4);
}

TEST(ScriptText, CellsInMessagesAreUtf8OrTheirBytes) {
    EXPECT_EQ(display_cell({0x82, 0xA0, 0}), "あ");
    EXPECT_EQ(display_cell({0xB1, 0, 0}), "ｱ");
    EXPECT_EQ(display_cell({'[', 0, 0}), "[");
    EXPECT_EQ(display_cell({0x0D, 0x0A, 0}), "\\r\\n");
    EXPECT_EQ(display_cell({0x0D, 'c', 0}), "\\r\\x63");
    EXPECT_EQ(display_cell({0x0A, 0, 0}), "\\n");
    EXPECT_EQ(display_cell({0x82, 0x0D, 0}), "\\x82\\x0D");
    EXPECT_EQ(display_cell({0x80, 0, 0}), "\\x80");
    EXPECT_EQ(display_bytes(std::string("bg\x82s\0k", 6)), "bg\\x82s\\x00k");
}

// A tool's main as the process runs it: its own name on the kit's lines, and
// an exception that escapes told and turned into status 1.
TEST(ToolMain, NamesItsLinesAndReportsAnEscapingException) {
    GameFixture game;
    game.write("data/empty.png", "");
    ::testing::internal::CaptureStderr();
    const int loaded = run_tool_main("velmora-check", [](int, char**) { return kit_load_image("data/empty.png"); },
                                     0, nullptr);
    const int thrown = run_tool_main("velmora-convert", [](int, char**) -> int { throw std::runtime_error("boom"); },
                                     0, nullptr);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    kit_set_program_name("velmora");
    EXPECT_EQ(loaded, -1);
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(errors,
              "velmora-check: data/empty.png: empty file\n"
              "velmora-convert: stopped by an unexpected error: boom\n");
}

TEST(HeadlessWaitedTime, CountsTheTimedWaitsAndNotTheOtherPumps) {
    GameFixture game;
    const int64_t before = headless_waited_ms();
    for (int i = 0; i < 100; ++i) kit_pump();  // pumps that read no clock
    EXPECT_EQ(headless_waited_ms(), before);
    wait_ms(500);
    EXPECT_EQ(headless_waited_ms(), before + 500);
    const int flips = headless_flip_count();
    kit_flip();  // a flip is a present, counted apart
    EXPECT_EQ(headless_flip_count(), flips + 1);
    EXPECT_EQ(headless_waited_ms(), before + 500);
}

}  // namespace
