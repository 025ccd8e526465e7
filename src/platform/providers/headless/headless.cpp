// headless.cpp — the provider tests run on: no window, no device, a virtual
// clock that moves only when the program pumps, flips or sleeps, and input
// that the test sets.
//
// Provides: provider_init/end, pump, present, key/mouse/active/close queries,
// any-input test, clock and sleep, exit (throws HeadlessExit), local time,
// audio start/stop/lock (the mixer is rendered against the virtual clock).
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/providers/headless/headless.h"
#include "platform/kit_internal.h"
#include "platform/sound/mixer.h"

namespace {

constexpr int KEY_CODES = 256;
constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_FRAMES_PER_MS = AUDIO_RATE / 1000;
constexpr int64_t DEFAULT_PUMP_LIMIT = 50'000'000;

using Hook = std::shared_ptr<std::function<void()>>;

struct HeadlessState {
    // clipboard
    std::string clipboard;
    int clipboard_sets = 0;
    // window
    bool open = false;
    bool fail_next_init = false;
    bool destroyed = false;
    bool close_requested = false;
    ProviderConfig config;
    // input
    bool keys[KEY_CODES] = {};
    int buttons = 0;
    int mouse_x = 400, mouse_y = 300;  // the middle of the window, away from the menu strip
    bool active = true;
    int wheel = 0;  // steps not yet taken, + up
    int pad_buttons = 0;
    int pad_axes[KIT_PAD_AXES] = {};
    // clock
    int clock = 0;
    int pump_ms = 1;        // how far every pump moves the clock
    int refresh_phase = 0;  // flips into the current second, 0..59
    bool clock_read = false;  // the clock was read since the last pump
    int64_t waited_ms = 0;    // see headless_waited_ms
    // observation
    int flips = 0;
    int64_t pumps = 0;
    int64_t pump_limit = DEFAULT_PUMP_LIMIT;
    Hook pump_hook, flip_hook;
    bool in_pump_hook = false, in_flip_hook = false;
    KitDateTime local_time{2026, 1, 2, 3, 4, 5};
    // audio
    bool audio_running = false;
    std::vector<float> audio_scratch;
};

HeadlessState state;

// ---------------------------------------------------------------- clock

// Renders the sound of ms milliseconds, so that what plays follows the clock.
void feed_mixer(int ms) {
    // Silence has no position to keep: skipping it keeps the pump cheap for
    // the loader, which pumps after every cell.
    if (!state.audio_running || ms <= 0 || !mixer_any_sounding()) return;
    constexpr int chunk_frames = 4800;
    state.audio_scratch.resize(size_t(chunk_frames) * 2);
    int64_t frames = int64_t(ms) * AUDIO_FRAMES_PER_MS;
    while (frames > 0 && state.audio_running) {
        int n = frames < chunk_frames ? int(frames) : chunk_frames;
        mixer_render(state.audio_scratch.data(), n);
        frames -= n;
    }
}

// Moves the 31-bit clock on, wrapping to 0 after 2,147,483,647.
void advance_clock(int ms) {
    if (ms <= 0) return;
    int64_t next = int64_t(state.clock) + ms;
    state.clock = int(next & INT_MAX);
    feed_mixer(ms);
}

// One refresh at 60 Hz: 16 or 17 ms, so that every 60 flips take 1000 ms.
int next_refresh_ms() {
    int n = state.refresh_phase;
    state.refresh_phase = (n + 1) % 60;
    return (n + 1) * 1000 / 60 - n * 1000 / 60;
}

// Runs a hook unless it is already running (a hook that pumps would otherwise
// recurse). The shared pointer keeps it alive if it replaces itself.
void run_hook(const Hook& hook, bool& running) {
    if (!hook || running) return;
    Hook keep = hook;
    running = true;
    try {
        (*keep)();
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
}

bool inside_window(int x, int y) {
    return x >= 0 && y >= 0 && x < state.config.width && y < state.config.height;
}

bool ignored_by_any_input(int code) {
    return code == KIT_KEY_CAPSLOCK || code == KIT_KEY_KANA || code == KIT_KEY_KANJI;
}

}  // namespace

// ---------------------------------------------------------------- provider

int provider_init(const ProviderConfig& config) {
    if (state.fail_next_init) {
        state.fail_next_init = false;
        return -1;
    }
    // A new window: not closed, not gone. Input set before the start stays.
    state.open = true;
    state.destroyed = false;
    state.close_requested = false;
    state.config = config;
    return 0;
}

void provider_end() {
    provider_audio_stop();
    state.open = false;
}

int provider_pump() {
    if (state.pump_limit > 0 && state.pumps >= state.pump_limit) throw HeadlessExit{-99};
    ++state.pumps;
    if (state.clock_read) state.waited_ms += state.pump_ms;
    state.clock_read = false;
    advance_clock(state.pump_ms);
    run_hook(state.pump_hook, state.in_pump_hook);
    // Without closing disabled, a close takes the window away, as a desktop would.
    if (state.close_requested && !state.config.close_disabled) state.destroyed = true;
    return state.destroyed ? -1 : 0;
}

// The virtual clock never blocks: a deadline changes nothing.
int provider_pump_until(int) { return provider_pump(); }

void provider_present(const Surface&) {
    ++state.flips;
    advance_clock(next_refresh_ms());
    // The front buffer reads as the back buffer from here on.
    run_hook(state.flip_hook, state.in_flip_hook);
}

int provider_key_held(int code) { return code >= 0 && code < KEY_CODES && state.keys[code] ? 1 : 0; }
int provider_mouse_buttons() { return state.buttons; }

void provider_mouse_position(int* x, int* y) {
    if (x) *x = state.mouse_x;
    if (y) *y = state.mouse_y;
}

int provider_window_active() { return state.active ? 1 : 0; }
int provider_close_requested() { return state.close_requested ? 1 : 0; }

int provider_any_input_held() {
    for (int code = 0; code < KEY_CODES; ++code)
        if (state.keys[code] && !ignored_by_any_input(code)) return 1;
    if ((state.pad_buttons & KIT_PAD_A) != 0) return 1;
    if (state.buttons != 0 && state.active && inside_window(state.mouse_x, state.mouse_y)) return 1;
    return 0;
}

int provider_now_ms() {
    state.clock_read = true;
    return state.clock;
}

int provider_take_wheel() {
    int steps = state.wheel;
    state.wheel = 0;
    return steps;
}

int provider_pad_buttons() { return state.pad_buttons; }
int provider_pad_axis(int axis) { return axis >= 0 && axis < KIT_PAD_AXES ? state.pad_axes[axis] : 0; }
void provider_set_fullscreen(bool on) { state.config.fullscreen = on; }

void provider_set_title(const char* title) {
    std::strncpy(state.config.title, title ? title : "", sizeof state.config.title - 1);
    state.config.title[sizeof state.config.title - 1] = '\0';
}
void provider_set_clipboard(const char* utf8) {
    state.clipboard = utf8;
    ++state.clipboard_sets;
}
void provider_sleep_ms(int ms) {
    if (ms > 0) state.waited_ms += ms;
    advance_clock(ms);
}
void provider_idle_pause(int ms) { advance_clock(ms); }
[[noreturn]] void provider_exit(int status) { throw HeadlessExit{status}; }

void provider_local_time(KitDateTime* out) {
    if (out) *out = state.local_time;
}

void provider_audio_start() {
    if (state.audio_running) return;
    mixer_open(AUDIO_RATE);
    state.audio_running = true;
}

void provider_audio_stop() {
    if (!state.audio_running) return;
    state.audio_running = false;
    mixer_close();
}

// The mixer runs on the engine's thread here: nothing to lock.
void provider_audio_lock() {}
void provider_audio_unlock() {}

// ---------------------------------------------------------------- test controls

void headless_reset() {
    kit_end();
    provider_audio_stop();
    kit_reset_settings();
    state = HeadlessState{};
    kit_drawing_skipped = false;
}

void headless_skip_drawing(bool skip) { kit_drawing_skipped = skip; }
void headless_set_pump_ms(int ms) { state.pump_ms = ms < 1 ? 1 : ms; }

void headless_fail_next_init(bool fail) { state.fail_next_init = fail; }

void headless_set_key(int code, bool held) {
    if (code >= 0 && code < KEY_CODES) state.keys[code] = held;
}
void headless_set_mouse(int x, int y) {
    state.mouse_x = x;
    state.mouse_y = y;
}
void headless_set_buttons(int bits) { state.buttons = bits; }
void headless_set_active(bool active) { state.active = active; }
void headless_add_wheel(int steps) { state.wheel += steps; }

void headless_set_pad_buttons(int bits) { state.pad_buttons = bits; }
void headless_set_pad_button(int bit, bool held) {
    state.pad_buttons = held ? state.pad_buttons | bit : state.pad_buttons & ~bit;
}
void headless_set_pad_axis(int axis, int value) {
    if (axis >= 0 && axis < KIT_PAD_AXES) state.pad_axes[axis] = value;
}
bool headless_fullscreen() { return state.config.fullscreen; }

// With closing disabled the close button only raises the request; otherwise
// the next pump finds the window gone.
void headless_request_close() { state.close_requested = true; }
void headless_destroy_window() { state.destroyed = true; }

void headless_set_pump_hook(std::function<void()> hook) {
    state.pump_hook = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
}
void headless_set_flip_hook(std::function<void()> hook) {
    state.flip_hook = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
}

void headless_set_clock(int ms) { state.clock = ms < 0 ? 0 : ms; }
int headless_clock() { return state.clock; }

int headless_flip_count() { return state.flips; }
int64_t headless_pump_count() { return state.pumps; }
int64_t headless_waited_ms() { return state.waited_ms; }
bool headless_window_open() { return state.open; }
std::string headless_window_title() { return state.config.title; }
std::string headless_clipboard() { return state.clipboard; }
int headless_clipboard_sets() { return state.clipboard_sets; }
void headless_set_pump_limit(int64_t pumps) { state.pump_limit = pumps < 0 ? 0 : pumps; }

bool headless_save_back_buffer_png(const char* path) {
    Surface* back = kit_surface(KIT_BACK_BUFFER);
    if (!path || !back || back->w <= 0 || back->h <= 0 ||
        back->px.size() < size_t(back->w) * size_t(back->h))
        return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(back->px.data(), back->w, back->h, 32,
                                                        back->w * 4, SDL_PIXELFORMAT_RGB888);  // shown opaque, as on screen
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void headless_set_local_time(const KitDateTime& t) { state.local_time = t; }
