// The kit's lifecycle and its input and clock on the headless provider.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>

#include "kit/temp_dir.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

// Drives the kit through its public calls on the headless provider and checks what came of it
// through the headless_ calls: start and end, clock, buffers, sound, input and waiting. The
// provider's state outlives a test, so the fixture resets it before and after each one. Most tests
// then call start(), whose settings go in ahead of kit_init. Time is virtual: pumps, sleeps and
// flips move it, so exact milliseconds can be expected. Hooks run inside a pump or flip and let a
// test look or change input in the middle of a call.
class Kit : public testing::Test {
protected:
    void SetUp() override { headless_reset(); }
    void TearDown() override { headless_reset(); }
    static void start() {
        kit_set_graphics_mode(800, 600, 32, 60);
        kit_set_window_title("Velmora");
        kit_set_close_disabled(1);
        ASSERT_EQ(kit_init(), 0);
    }
};

TEST_F(Kit, InitFailureGivesMinusOneAndOpensNothing) {
    headless_fail_next_init(true);
    EXPECT_EQ(kit_init(), -1);
    EXPECT_FALSE(headless_window_open());
    kit_end();  // nothing to end: harmless

    start();  // the failure was for one start only
    EXPECT_TRUE(headless_window_open());
    EXPECT_EQ(headless_window_title(), "Velmora");
    kit_end();
    kit_end();
    EXPECT_FALSE(headless_window_open());
}

TEST_F(Kit, ResetForgetsTheSettingsAndEndsARunningKit) {
    start();
    headless_reset();
    EXPECT_FALSE(headless_window_open());
    // kit_init is called directly because start() would set the title again and hide one that had
    // survived the reset.
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(headless_window_title(), "");
}

TEST_F(Kit, ExitIsObservable) {
    start();
    // On this provider kit_exit throws HeadlessExit instead of ending the process, so the test can
    // go on and read the status. Reaching FAIL means that it returned.
    try {
        kit_exit(3);
        FAIL() << "kit_exit returned";
    } catch (const HeadlessExit& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST_F(Kit, ClockStepsForPumpSleepAndFlip) {
    start();
    kit_pump();
    EXPECT_EQ(kit_now_ms(), 1);
    EXPECT_EQ(headless_pump_count(), 1);
    provider_sleep_ms(25);
    EXPECT_EQ(kit_now_ms(), 26);
    // A negative sleep counts as no time: the clock stays at 26 and does not go back to 22.
    provider_sleep_ms(-4);
    EXPECT_EQ(kit_now_ms(), 26);

    // A second at 60 Hz is 60 flips of 16 or 17 ms.
    headless_set_clock(0);
    // 1000 / 60 is not a whole number, so steps of 16 and 17 ms have to be mixed. A constant 16
    // would end at 960 and a constant 17 at 1020. The further 120 flips show that no rounding
    // error builds up: 180 flips give exactly 3000.
    int previous = 0;
    for (int i = 0; i < 60; ++i) {
        kit_flip();
        int step = kit_now_ms() - previous;
        EXPECT_TRUE(step == 16 || step == 17) << "flip " << i << " took " << step;
        previous = kit_now_ms();
    }
    EXPECT_EQ(kit_now_ms(), 1000);
    EXPECT_EQ(headless_flip_count(), 60);
    for (int i = 0; i < 120; ++i) kit_flip();
    EXPECT_EQ(kit_now_ms(), 3000);
}

TEST_F(Kit, SkippedDrawingLeavesPixelsButFlipsStillCountAndTakeTime) {
    start();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(1, 2, 3));
    kit_flip();
    // Taken after the first flip, so the later comparison sees just the time of the flip made
    // while drawing is skipped.
    const int clock = headless_clock();
    headless_skip_drawing(true);
    const int image = kit_make_surface(10, 10, 1);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(9, 9, 9));
    kit_draw_image(0, 0, image, 0);
    kit_draw_text(0, 0, kit_color(255, 255, 255), "%s", "abc");
    kit_clear_draw_target();
    kit_flip();
    EXPECT_EQ(headless_flip_count(), 2);
    EXPECT_GT(headless_clock(), clock);
    // The first flip put colour (1, 2, 3) in the front buffer too. If the skipped fill had drawn,
    // (9, 9, 9) would show in the back buffer, and after the second flip in the front one. The
    // mask leaves the top byte out of the comparison.
    for (int handle : {KIT_BACK_BUFFER, KIT_FRONT_BUFFER}) {
        int w = 0, h = 0;
        const uint32_t* px = kit_image_pixels(handle, &w, &h);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px[0] & 0xFFFFFF, kit_color(1, 2, 3) & 0xFFFFFF);
    }
    // A reset draws again.
    headless_reset();
    // The reset also ended the kit, so it must be started again before anything can be drawn.
    start();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(9, 9, 9));
    int w = 0, h = 0;
    EXPECT_EQ(kit_image_pixels(KIT_BACK_BUFFER, &w, &h)[0] & 0xFFFFFF, kit_color(9, 9, 9) & 0xFFFFFF);
}

TEST_F(Kit, PumpStepIsSetAndResetToOneMillisecond) {
    start();
    headless_set_pump_ms(20);
    kit_pump();
    EXPECT_EQ(headless_clock(), 20);
    // A step of 0 acts as 1, so the clock goes from 20 to 21. Time therefore still moves for code
    // that pumps until a moment is reached.
    headless_set_pump_ms(0);  // never below one
    kit_pump();
    EXPECT_EQ(headless_clock(), 21);
    headless_set_pump_ms(20);
    headless_reset();
    start();
    kit_pump();
    EXPECT_EQ(headless_clock(), 1);
}

TEST_F(Kit, FlipShowsTheBackBufferInTheFrontBuffer) {
    start();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(9, 8, 7));
    // Stays -1 if the hook never runs or gets no pixels. A colour masked to 24 bits is never
    // negative, so the two cannot be confused.
    int seen = -1;
    headless_set_flip_hook([&] {
        int w = 0, h = 0;
        const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
        // The last pixel of the last row, x 799 and y 599, at index 479999: a copy that stopped
        // short would miss it.
        seen = px ? int(px[799 + 599 * 800] & 0xFFFFFF) : -1;
    });
    kit_flip();
    EXPECT_EQ(seen, int(kit_color(9, 8, 7)));
    EXPECT_EQ(headless_flip_count(), 1);
}

TEST_F(Kit, SoundPlaysAlongTheVirtualClock) {
    start();
    // Half a second of 48 kHz mono silence, 16-bit.
    TempDir dir;
    // Lowest byte first, as WAV files store numbers: 48000 is 0xBB80 and becomes 80 BB 00 00.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const uint32_t frames = 24000, data_bytes = frames * 2;
    // The RIFF size counts what follows it: 36 header bytes plus 48000 of data. The strings with
    // escapes are given their length of 4 because they contain zero bytes, and a plain literal
    // would be cut at the first one.
    std::string wav = "RIFF" + u32(36 + data_bytes) + "WAVEfmt " + u32(16) +
                      std::string("\x01\x00\x01\x00", 4) + u32(48000) + u32(96000) +
                      std::string("\x02\x00\x10\x00", 4) + "data" + u32(data_bytes) +
                      std::string(data_bytes, '\0');
    int sound = kit_load_sound(dir.write("quiet.wav", wav).c_str());
    ASSERT_NE(sound, -1);
    kit_play_sound(sound, KIT_PLAY_BACK);
    for (int i = 0; i < 100; ++i) kit_pump();
    ASSERT_EQ(headless_voice_count(), 1);
    // 48 kHz is 48 frames per millisecond, so 100 pumps of 1 ms reach frame 4800. The sleep of 150
    // ms then brings it to 12000, half of the 24000 frames.
    EXPECT_EQ(headless_voice(0).position, 100 * 48);
    provider_sleep_ms(150);
    EXPECT_EQ(headless_voice(0).position, 250 * 48);
    headless_set_clock(0);  // a jump of the clock is no time passing
    EXPECT_EQ(headless_voice(0).position, 250 * 48);
    for (int i = 0; i < 60; ++i) kit_flip();  // one second: the sound has ended
    EXPECT_EQ(kit_sound_playing(sound), 0);
}

TEST_F(Kit, BackBufferSavedAsPngReadsBack) {
    start();
    TempDir dir;
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(1, 2, 3));
    // The three channels differ, and so do x and y, so swapped channels or coordinates would show
    // up. Pixel (10, 20) lies at index 20 * 800 + 10 = 16010.
    kit_fill_box(10, 20, 11, 21, kit_color(200, 100, 50));
    ASSERT_TRUE(headless_save_back_buffer_png(dir.path("seen.png").c_str()));
    int image = kit_load_image(dir.path("seen.png").c_str());
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(image, &w, &h);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 800);
    EXPECT_EQ(px[0] & 0xFFFFFF, kit_color(1, 2, 3));
    EXPECT_EQ(px[20 * 800 + 10] & 0xFFFFFF, kit_color(200, 100, 50));
    EXPECT_FALSE(headless_save_back_buffer_png(dir.path("missing/seen.png").c_str()));
}

TEST_F(Kit, ClockWrapsToZeroAfter31Bits) {
    start();
    headless_set_clock(INT_MAX - 2);
    kit_pump();
    kit_pump();
    EXPECT_EQ(kit_now_ms(), INT_MAX);
    kit_pump();
    EXPECT_EQ(kit_now_ms(), 0);
    // Five of the 16 ms reach INT_MAX, the sixth wraps to 0 and the other ten give 10, so a step
    // across the end loses no time.
    headless_set_clock(INT_MAX - 5);
    kit_flip();  // 16 ms
    EXPECT_EQ(kit_now_ms(), 10);
}

TEST_F(Kit, CloseRequestStaysSetAndWindowLossEndsThePump) {
    start();
    EXPECT_EQ(kit_close_requested(), 0);
    headless_request_close();
    EXPECT_EQ(kit_close_requested(), 1);
    EXPECT_EQ(kit_pump(), 0);  // closing only raises the request
    EXPECT_EQ(kit_close_requested(), 1);
    headless_destroy_window();
    EXPECT_EQ(kit_pump(), -1);
    EXPECT_EQ(kit_pump(), -1);
}

TEST_F(Kit, CloseWithoutClosingDisabledTakesTheWindowAway) {
    // start() is left out because it disables closing. Here the request takes the window, and the
    // next pump returns -1.
    ASSERT_EQ(kit_init(), 0);
    headless_request_close();
    EXPECT_EQ(kit_close_requested(), 1);
    EXPECT_EQ(kit_pump(), -1);
    kit_end();
    ASSERT_EQ(kit_init(), 0);  // a new window
    EXPECT_EQ(kit_close_requested(), 0);
    EXPECT_EQ(kit_pump(), 0);
}

TEST_F(Kit, PumpHookRunsAfterTheClockMovedAndPumpLimitStopsARunaway) {
    start();
    int seen = -1;
    headless_set_pump_hook([&] { seen = kit_now_ms(); });
    kit_pump();
    EXPECT_EQ(seen, 1);
    // An empty function removes the hook: seen stays 1 although the clock has moved on to 2.
    headless_set_pump_hook({});
    kit_pump();
    EXPECT_EQ(seen, 1);

    // The two pumps above count towards the limit, as the total of 10 shows. The endless loop can
    // be left only by the exception.
    headless_set_pump_limit(10);
    try {
        for (;;) kit_pump();
    } catch (const HeadlessExit& e) {
        EXPECT_EQ(e.status, -99);
    }
    EXPECT_EQ(headless_pump_count(), 10);
}

TEST_F(Kit, InputIsWhatTheTestSet) {
    start();
    headless_set_key(KIT_KEY_SPACE, true);
    headless_set_buttons(KIT_MOUSE_LEFT | KIT_MOUSE_RIGHT);
    // Outside the 800 by 600 window on both axes: the position is reported as set, not clamped.
    headless_set_mouse(-5, 900);
    headless_set_active(false);
    EXPECT_EQ(kit_key_held(KIT_KEY_SPACE), 1);
    EXPECT_EQ(kit_key_held(KIT_KEY_RETURN), 0);
    EXPECT_EQ(kit_key_held(-1), 0);
    EXPECT_EQ(kit_key_held(100000), 0);
    EXPECT_EQ(kit_mouse_buttons(), 3);
    int x = 0, y = 0;
    kit_mouse_position(&x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 900);
    EXPECT_EQ(kit_window_active(), 0);
}

// What happens at a given pump while kit_wait_any_input waits.
using Script = std::map<int, std::function<void()>>;

struct WaitCase {
    const char* name;
    std::function<void()> before;  // input held when the wait begins
    Script script;
    // Pumps are counted from 1 after the start, in the same numbering as the script's keys.
    int64_t returns_at_pump;
};

auto key(int code, bool held) {
    // Captured by value, since the function is called long after key() has returned. Nothing is
    // touched while the table is built; the key changes when the wait test calls it.
    return [=] { headless_set_key(code, held); };
}
auto buttons(int bits) {
    return [=] { headless_set_buttons(bits); };
}
// Stands in for an empty std::function, which would throw when the test calls before().
void nothing() {}

// In release_then_press, Return is already down, so the wait needs its release at pump 3 and ends
// with the new press at 6. In the outside case x = 800 is one past the last column: the press at
// pump 2 is ignored, and the wait ends at 5 when the pointer moves to (799, 599) with the button
// still down. A close request ends the wait although start() has disabled closing.
const WaitCase wait_cases[] = {
    {"release_then_press", key(KIT_KEY_RETURN, true),
     {{3, key(KIT_KEY_RETURN, false)}, {6, key(KIT_KEY_RETURN, true)}}, 6},
    {"any_key_counts", nothing, {{4, key(0x10, true)}}, 4},
    {"right_button_counts", nothing, {{4, buttons(KIT_MOUSE_RIGHT)}}, 4},
    {"caps_lock_kana_kanji_do_not_count", nothing,
     {{2, key(KIT_KEY_CAPSLOCK, true)}, {3, key(KIT_KEY_KANA, true)}, {4, key(KIT_KEY_KANJI, true)},
      {8, key(KIT_KEY_SPACE, true)}},
     8},
    {"held_caps_lock_does_not_delay_the_start", key(KIT_KEY_CAPSLOCK, true),
     {{2, key(KIT_KEY_SPACE, true)}}, 2},
    {"button_outside_the_window_does_not_count", [] { headless_set_mouse(800, 10); },
     {{2, buttons(KIT_MOUSE_LEFT)}, {5, [] { headless_set_mouse(799, 599); }}}, 5},
    {"button_over_an_inactive_window_does_not_count", [] { headless_set_active(false); },
     {{2, buttons(KIT_MOUSE_LEFT)}, {5, [] { headless_set_active(true); }}}, 5},
    {"window_gone_while_held", key(KIT_KEY_SPACE, true), {{3, headless_destroy_window}}, 3},
    {"window_gone_while_waiting", nothing, {{7, headless_destroy_window}}, 7},
    {"close_requested_while_waiting", nothing, {{7, headless_request_close}}, 7},
};

class WaitAnyInput : public Kit, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitAnyInput, ReturnsAtTheRightPump) {
    start();
    const WaitCase& c = GetParam();
    c.before();
    headless_set_pump_hook([&] {
        // The count already includes the pump in progress, so a change scripted for pump 6 is seen
        // by the wait in that same pump.
        auto it = c.script.find(int(headless_pump_count()));
        if (it != c.script.end()) it->second();
    });
    // A wait that misses its input ends in HeadlessExit after 1000 pumps instead of hanging the
    // test run.
    headless_set_pump_limit(1000);
    kit_wait_any_input();
    EXPECT_EQ(headless_pump_count(), c.returns_at_pump);
}

// Case names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WaitAnyInput, testing::ValuesIn(wait_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
