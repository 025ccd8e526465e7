// The window's close button ends the program from every loop that waits:
// the page waits, the side menu and each of its screens, the transitions and
// screen effects, a pause, a sound fade and an effect played to its end. A
// close raised while one of them runs ends the run with status 0 within
// 100 ms on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "harness/shift_jis.h"
#include "system/system_fixture.h"

namespace {

constexpr int close_latency_ms = 100;

// A mono 16-bit WAV of silence, 8000 frames a second.
std::string silent_wav(int ms) {
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 255);
    };
    const uint32_t data_bytes = uint32_t(ms) * 16;  // 8 frames a millisecond, 2 bytes each
    std::string wav = "RIFF";
    le(wav, 36 + data_bytes, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4);
    le(wav, 1, 2);      // PCM
    le(wav, 1, 2);      // mono
    le(wav, 8000, 4);   // frames a second
    le(wav, 16000, 4);  // bytes a second
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav += "data";
    le(wav, data_bytes, 4);
    return wav + std::string(data_bytes, '\0');
}

// Three characters, then the end mark: the page waits for the reader.
const std::string short_page = sjis("あいう\r\n■");

struct CloseCase {
    const char* name;
    std::string script_head;  // before the short page
    // The close comes at this moment on the clock, while the script's first
    // command or mark runs; or, at -1, once the loop the reader led to waits.
    int close_at_ms;
    std::function<void(Reader&)> reach;  // the reader's way into that loop
};

void open_menu(Reader& r) { r.hover(at::strip_x, at::strip_y); }

const CloseCase cases[] = {
    {"page_wait_inactive_window", "", -1, [](Reader& r) { r.look([] { headless_set_active(false); }); }},
    {"menu", "", -1, open_menu},
    {"save_screen_after_a_save", "", -1,
     [](Reader& r) {
         open_menu(r);
         r.click(at::save_x, at::save_y).click(at::slot_x, at::slot_y[1]).click(at::yes_x, at::yes_y);
     }},
    {"load_screen", "", -1, [](Reader& r) { open_menu(r), r.click(at::load_x, at::load_y); }},
    {"dialog", "", -1, [](Reader& r) { open_menu(r), r.click(at::title_x, at::title_y); }},
    {"history", "", -1, [](Reader& r) { open_menu(r), r.click(at::history_x, at::history_y); }},
    {"hidden_text", "", -1, [](Reader& r) { open_menu(r), r.click(at::hide_x, at::hide_y); }},
    // jpg: 51 frames, then the scene fades in; jp1: 34 steps of 10 ms and a
    // frame; jp3: 255 steps of 20 ms and a frame. jp2 is a cut: no wait.
    {"cross_fade_jpg", "[bg_room1.jpg]", 300, {}},
    {"strip_wipe_jp1", "[bg_room1.jp1]", 300, {}},
    {"slow_cross_fade_jp3", "[bg_room1.jp3]", 1000, {}},
    {"fill_black_wipe", "[fill_blk.com]", 1000, {}},
    {"curtain", "[curtain1.com]", 1000, {}},
    {"fade_through_white", "[white_01.com]", 1000, {}},
    {"music_fade_out", "[bgm_fade.com]", 1000, {}},
    {"pauses", sjis("★★★★★★★★★★"), 1250, {}},  // 500 ms each
    {"effect_played_to_its_end", "[se_long1.wav]", 2000, {}},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseRequest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequest, EndsTheRunWithZeroWithinAHundredMilliseconds) {
    const CloseCase& c = GetParam();
    SystemScenario scene;
    scene.copy_from_source("game/data/bg_room1.jpg", "data/bg_room1.jpg");
    for (const char* picture : {"fademask.png", "fill_black.png", "system_left.png", "save_menu.png",
                                "load_menu.png", "yes_no_dialog.png", "history.jpg"})
        scene.copy_from_source(std::string("game/data/") + picture, std::string("data/") + picture);
    scene.write("data/se_long1.wav", silent_wav(10000));
    ASSERT_NO_FATAL_FAILURE(scene.start(c.script_head + short_page));

    int closed_at = -1;
    auto close_now = [&] {
        closed_at = headless_clock();
        headless_request_close();
    };
    int status = 1;  // the run went on
    if (c.close_at_ms >= 0) {
        // The reader does nothing; the close comes at its moment, and a run
        // still going 100 ms later has ignored it.
        headless_set_pump_hook([&] {
            if (closed_at < 0 && headless_clock() >= c.close_at_ms) close_now();
            if (closed_at >= 0 && headless_clock() - closed_at > close_latency_ms) throw ReadingDone{};
        });
        try {
            page_loop();
        } catch (const ReadingDone&) {
        } catch (const HeadlessExit& e) {
            status = e.status;
        }
        headless_set_pump_hook({});
    } else {
        Reader reader;
        c.reach(reader);
        reader.look(close_now);
        status = SystemScenario::run_page_loop(reader);
    }
    ASSERT_GE(closed_at, 0) << "the close was never raised";
    EXPECT_EQ(status, 0) << "status 1: the run went on after the close";
    EXPECT_LE(headless_clock() - closed_at, close_latency_ms);
    EXPECT_FALSE(headless_window_open());
    if (std::string(c.name) == "save_screen_after_a_save") {
        EXPECT_NE(scene.read("save_01.txt").find("data/000_0001.txt"), std::string::npos)
            << "the save was not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLoop, CloseRequest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
