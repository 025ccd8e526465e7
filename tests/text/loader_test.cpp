// The script loader: how bytes become cells, its bounds, and the four ways a
// script is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/dispatch.h"
#include "harness/shift_jis.h"
#include "platform/files/file_calls.h"
#include "text/text_fixture.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

namespace {

struct Cell {
    int lead, trail;
    bool operator==(const Cell&) const = default;
};

std::vector<Cell> loaded_cells() {
    std::vector<Cell> cells;
    for (int i = 1; i <= script_end; ++i) cells.push_back({script_cells[i].lead, script_cells[i].trail});
    return cells;
}

// Loads path with the routine itself; the pumps it made.
int64_t load_file(const char* path) {
    int handle = kit_file_open(path);
    EXPECT_GT(handle, 0);
    int64_t before = headless_pump_count();
    load_script(handle, kit_file_size(path));
    kit_file_close(handle);
    return headless_pump_count() - before;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kit_init(), 0); }
    Scenario scene;
};

TEST_F(LoaderTest, BytesBecomeCells) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Cell> cells;
    };
    const std::vector<Case> cases = {
        {"kana, CR LF, bracket", sjis("あ\r\n["), {{0x82, 0xA0}, {0x0D, 0x0A}, {'[', 0}}},
        {"CR as the last byte takes the end-of-file byte", "a\r", {{'a', 0}, {0x0D, 0xFF}}},
        {"lone lead byte at the end", std::string("a\x82", 2), {{'a', 0}, {0x82, 0xFF}}},
        {"one-byte cells",
         std::string("\x80\xA0\xFD\xFE\xFF\xB1\xDF\n", 8),
         {{0x80, 0}, {0xA0, 0}, {0xFD, 0}, {0xFE, 0}, {0xFF, 0}, {0xB1, 0}, {0xDF, 0}, {0x0A, 0}}},
        {"lead bytes at both ends of their ranges take any trail",
         std::string("\x81\x00\x9F\x7F\xE0\x0D\xFC\xFC", 8),
         {{0x81, 0x00}, {0x9F, 0x7F}, {0xE0, 0x0D}, {0xFC, 0xFC}}},
        {"LF without CR", "\n\r\n", {{0x0A, 0}, {0x0D, 0x0A}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.write("data/s.txt", c.bytes);
        int64_t pumps = load_file("data/s.txt");
        EXPECT_EQ(loaded_cells(), c.cells);
        // One pump after every cell but the last: the window stays alive.
        EXPECT_EQ(pumps, int64_t(c.cells.size()) - 1);
        for (int i = 1; i <= script_end; ++i) EXPECT_EQ(script_cells[i].terminator, 0);
    }
    EXPECT_EQ(script_cells[0].lead, 0);
}

TEST_F(LoaderTest, ShorterScriptLeavesTheOldTailButReadsAsEnded) {
    scene.write("data/long.txt", repeat(sjis("い"), 20));
    load_file("data/long.txt");
    scene.write("data/short.txt", "abcdefghij");
    load_file("data/short.txt");

    EXPECT_EQ(script_end, 10);
    EXPECT_EQ(script_cells[3].lead, 'c');
    EXPECT_EQ(script_cells[3].trail, 0);  // a one-byte cell never keeps the old trail
    // The old script's tail stays in the buffer ...
    EXPECT_EQ(script_cells[11].lead, 0x82);
    EXPECT_EQ(script_cells[20].trail, 0xA2);
    // ... but the engine reads every cell past the load as the end mark.
    for (int i : {11, 20, 0, -1, script_capacity + 1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cell_is(script_cell(i), 0x81, 0xA1));
    }
}

TEST_F(LoaderTest, OversizedScriptLoadsItsFirstHundredThousandCells) {
    std::string bytes(script_capacity - 1, 'a');
    bytes += sjis("あいう");  // cell 100,000 is あ; い and う do not fit
    scene.write("data/big.txt", bytes);
    load_file("data/big.txt");

    EXPECT_EQ(script_end, script_capacity);
    EXPECT_EQ(script_cells[script_capacity].lead, 0x82);
    EXPECT_EQ(script_cells[script_capacity].trail, 0xA0);
    EXPECT_TRUE(cell_is(script_cell(script_capacity + 1), 0x81, 0xA1));
}

// A 2 GB script costs what its first 100,000 cells take to read (and the one
// byte that shows more follows), not more.
TEST_F(LoaderTest, HugeScriptIsReadOnlyAsFarAsTheBufferGoes) {
    scene.write("data/000_0001.txt", repeat(sjis("あ"), 150000));
    ASSERT_EQ(truncate("data/000_0001.txt", 2'000'000'000), 0);  // the rest a hole of zeros
    const uint64_t before = file_bytes_read();
    kit_set_draw_target(kit_make_surface(300, 600, 1));
    load_startup_script();
    EXPECT_EQ(script_size, 2'000'000'000);
    EXPECT_EQ(script_end, script_capacity);
    EXPECT_TRUE(cell_is(script_cells[script_capacity], 0x82, 0xA0));
    EXPECT_EQ(file_bytes_read() - before, uint64_t(2 * script_capacity + 1));
}

TEST_F(LoaderTest, EmptyOrUnmeasurableFileLoadsNothing) {
    scene.write("data/s.txt", "abc");
    load_file("data/s.txt");
    scene.write("data/empty.txt", "");
    load_file("data/empty.txt");
    EXPECT_EQ(script_end, 0);
    EXPECT_EQ(script_cells[1].lead, 'a');  // the buffer is not cleared
    load_script(kit_file_open("data/s.txt"), -1);
    EXPECT_EQ(script_end, 0);
}

TEST_F(LoaderTest, JumpLoadsAFreshScriptOrChangesNothing) {
    scene.write("data/000_0001.txt", "first");
    scene.write("data/next.txt", "xy");
    load_file("data/000_0001.txt");
    page_count = 5;
    resume_pos = 40;
    page_starts[3] = 40;
    std::strcpy(script_path, "data/000_0001.txt");

    EXPECT_FALSE(load_jump_script("data/missing.txt"));
    EXPECT_STREQ(script_path, "data/000_0001.txt");
    EXPECT_EQ(script_end, 5);
    EXPECT_EQ(page_count, 5);
    EXPECT_EQ(restart_flag, 0);

    EXPECT_TRUE(load_jump_script("data/next.txt"));
    EXPECT_STREQ(script_path, "data/next.txt");
    EXPECT_EQ(script_size, 2);
    EXPECT_EQ(script_end, 2);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(resume_pos, 1);
    EXPECT_EQ(page_starts[3], 0);
    EXPECT_EQ(restart_flag, 1);
}

TEST_F(LoaderTest, TitleFormTakesTheOpenedFileAndClosesIt) {
    scene.write("data/000_0001.txt", "title");
    std::strcpy(script_path, "data/other.txt");
    page_count = 3;
    int handle = kit_file_open("data/000_0001.txt");
    load_title_script(handle);
    EXPECT_STREQ(script_path, "data/000_0001.txt");
    EXPECT_EQ(script_end, 5);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(restart_flag, 1);
    EXPECT_EQ(kit_file_read_byte(handle), 0);  // the handle is no longer valid
}

TEST_F(LoaderTest, RestoreFormKeepsTheBufferWhenTheScriptIsGone) {
    scene.write("data/saved.txt", "saved");
    std::strcpy(script_path, "data/saved.txt");
    script_size = 77;
    int flips = headless_flip_count();
    EXPECT_TRUE(load_restore_script());
    EXPECT_EQ(script_end, 5);
    EXPECT_EQ(script_size, 77);  // the restore measures into a value of its own
    EXPECT_EQ(headless_flip_count(), flips + 1);

    std::strcpy(script_path, "data/gone.txt");
    EXPECT_FALSE(load_restore_script());
    EXPECT_EQ(script_end, 5);
    EXPECT_EQ(script_cells[1].lead, 's');
    EXPECT_EQ(headless_flip_count(), flips + 2);
}

}  // namespace
