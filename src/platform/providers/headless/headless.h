// headless.h — the test provider's controls. Only tests, benchmarks and tools
// include this; the engine sees kit.h alone.
//
// The clock is virtual and moves deterministically: every pump moves it on by
// one millisecond and every flip by one refresh at 60 Hz (16 or 17 ms, so that
// 60 flips take exactly 1000 ms). Input is whatever the test set, or what a
// hook that runs at every pump sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kit.h"

// Thrown by kit_exit on the headless provider so a test can see the status.
struct HeadlessExit {
    int status;
};

// Back to a fresh state: no window, clock at 0, nothing held, no hook, counts 0.
// Call before kit_init in every test.
void headless_reset();

void headless_fail_next_init(bool fail);  // the next kit_init gives -1

// Input.
void headless_set_key(int code, bool held);
void headless_set_mouse(int x, int y);
void headless_set_buttons(int bits);
void headless_set_active(bool active);
void headless_add_wheel(int steps);  // + up (away from the reader), - down
// Gamepad input as a connected pad would give it (KitPadButton bits, KitPadAxis values).
void headless_set_pad_buttons(int bits);
void headless_set_pad_button(int bit, bool held);
void headless_set_pad_axis(int axis, int value);
void headless_request_close();
void headless_destroy_window();  // the pump reports -1 from now on

// Runs at the start of every pump, after the clock moved on. Tests drive a
// scripted reader with it. An empty function removes it.
void headless_set_pump_hook(std::function<void()> hook);
// Runs at every flip, once the front buffer holds what it showed.
void headless_set_flip_hook(std::function<void()> hook);

// Drawing becomes a no-op (the flips still count and move the clock), so the engine's logic runs at a fraction
// of its cost: the fuzzing harnesses play whole scripts this way. Off after
// headless_reset.
void headless_skip_drawing(bool skip);
// How far every pump moves the clock (1 ms after headless_reset). More makes
// timed waits (pauses, fades of the music) take fewer pumps.
void headless_set_pump_ms(int ms);

// Clock.
void headless_set_clock(int ms);  // also to test the 31-bit wrap
int headless_clock();

// Observation.
int headless_flip_count();
int64_t headless_pump_count();
// Milliseconds the program spent waiting on the clock: one for every pump that
// follows a reading of the clock (the polling of a timed wait), plus every
// sleep. With the flips at 60 Hz this is how long the program would take on a
// display, without the virtual millisecond every other pump costs.
int64_t headless_waited_ms();
bool headless_window_open();  // between kit_init and kit_end
std::string headless_window_title();
// What the program last put on the clipboard, and how many times it did.
std::string headless_clipboard();
int headless_clipboard_sets();
bool headless_fullscreen();  // as set before start or switched since
// Stops a runaway test: after this many pumps every pump throws HeadlessExit{-99}.
// 0 switches the limit off (the default after headless_reset is 50 million).
void headless_set_pump_limit(int64_t pumps);
// Saves the back buffer as PNG (for a failing test to show what it saw).
bool headless_save_back_buffer_png(const char* path);

// The local time kit_local_time reports (the default after reset is 2026-01-02 03:04:05).
void headless_set_local_time(const KitDateTime& t);

// Sound as the headless mixer sees it.
struct HeadlessVoice {
    int sound;      // handle
    int volume;     // last volume set on the handle
    bool looping;
    int position;   // frames played
};
int headless_voice_count();
HeadlessVoice headless_voice(int index);
int headless_last_wait_ms();  // how long the last play-and-wait took on the virtual clock
// Memory the kit holds for a loaded sound: its file's bytes and the buffers its
// voices decode into (libsndfile's own state not counted); -1 for no sound.
int64_t headless_sound_bytes(int handle);
