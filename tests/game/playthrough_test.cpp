// The demo game read from its first page to its end mark on the real engine
// and the headless kit, by a reader who holds left Shift and clicks at every
// wait: every page of both scripts is recorded from its first place, the jump
// reaches the second script, and the story ends with the music faded and the
// frame and dimming back on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../tools/make_game/script_cells.h"
#include "commands/dispatch.h"
#include "commands/sound.h"
#include "harness/scenario.h"
#include "text/glyph.h"
#include "text/script.h"

namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(VELMORA_SOURCE_DIR) / "game" / "data";

// Pages on which the page loop draws at least one character.
int pages_with_text(const std::string& script) {
    std::ifstream in(DATA / script, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto layout = game_script::lay_out(game_script::cut_cells(bytes));
    return layout.chars.empty() ? 0 : layout.chars.back().page + 1;
}

TEST(GamePlaythrough, TheStoryReadsToItsEndMark) {
    Scenario s;
    for (const auto& entry : fs::directory_iterator(DATA))
        s.copy_from_source("game/data/" + entry.path().filename().string(), "data/" + entry.path().filename().string());

    int first_script_pages = 0;
    bool reached_end = false;
    int64_t pumps = 0;
    headless_set_pump_limit(20'000'000);
    headless_set_mouse(500, 300);
    headless_set_pump_hook([&] {
        headless_set_key(KIT_KEY_LSHIFT, true);
        headless_set_buttons(++pumps % 2 ? KIT_MOUSE_LEFT : 0);  // a click every other pump
        bool second = std::strcmp(script_path, "data/000_0002.txt") == 0;
        if (!second) first_script_pages = std::max(first_script_pages, page_count - 1);
        const ScriptCell& c = script_cells[script_pos];
        if (second && c.lead == 0x81 && c.trail == 0xA1 && !reached_end) {
            reached_end = true;
            headless_request_close();
        }
    });
    int status = Scenario::run_main_loop();
    headless_set_pump_hook({});

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(reached_end);
    EXPECT_STREQ(script_path, "data/000_0002.txt");
    EXPECT_EQ(first_script_pages, pages_with_text("000_0001.txt"));
    EXPECT_EQ(page_count - 1, pages_with_text("000_0002.txt"));
    EXPECT_STREQ(bgm_path, "");
    EXPECT_STREQ(bg_path, "data/bg_sea01.jpg");
    EXPECT_EQ(frame_visible, 1);
    EXPECT_EQ(dim_flag, 1);
}

}  // namespace
