// kit_core.cpp — the kit's lifecycle and the calls it forwards to the provider:
// the settings taken before start, start and end, the flip, input, clock and
// the message pump.
#include <malloc.h>

#include <cstring>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/pictures/pictures.h"
#include "platform/sound/mixer.h"

namespace {

// What the program asked for before kit_init; handed to the provider there.
ProviderConfig settings;
char program_name[64] = "velmora";  // not a provider setting: no reset of the settings touches it
bool running = false;
uint64_t work_count = 0;
int render_scale = 1;  // in force from kit_init to kit_end

// Pictures, layers and their scratch are a few megabytes each, made and freed
// again and again. By default the C library maps each anew and hands it back
// to the kernel when freed, so every picture load faults its pages in afresh
// (about a thousand faults for a background). Kept in the heap instead, a
// freed picture's memory serves the next one.
constexpr int MMAP_THRESHOLD_BYTES = 32 << 20;  // the largest the C library allows
constexpr int TRIM_THRESHOLD_BYTES = 128 << 20;

void tune_allocator() {
    static bool tuned = false;
    if (tuned) return;
    tuned = true;
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD_BYTES);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD_BYTES);
}

}  // namespace

// ---------------------------------------------------------------- settings

void kit_set_graphics_mode(int width, int height, int bits, int refresh_hz) {
    settings.width = width;
    settings.height = height;
    settings.bits = bits;
    settings.refresh_hz = refresh_hz;
}
void kit_set_windowed(int windowed) { settings.windowed = windowed != 0; }
void kit_set_wait_vsync(int wait) { settings.wait_vsync = wait != 0; }
void kit_set_run_always(int run_always) { settings.run_always = run_always != 0; }
void kit_set_close_disabled(int disabled) { settings.close_disabled = disabled != 0; }

void kit_set_window_title(const char* title) {
    if (!title) title = "";
    std::strncpy(settings.title, title, sizeof settings.title - 1);
    settings.title[sizeof settings.title - 1] = '\0';
    if (running) provider_set_title(settings.title);
}

void kit_set_clipboard_text(const char* utf8) {
    if (running) provider_set_clipboard(utf8 ? utf8 : "");
}

void kit_set_fullscreen(int on) {
    settings.fullscreen = on != 0;
    if (running) provider_set_fullscreen(settings.fullscreen);
}

constexpr int max_window_scale = 8;
void kit_set_window_scale(int scale) {
    settings.scale = scale < 1 ? 1 : scale > max_window_scale ? max_window_scale : scale;
}

void kit_set_verbose(int on) { settings.verbose = on != 0; }

void kit_set_render_scale(int k) { settings.render_scale = k < 0 ? 0 : k > KIT_MAX_RENDER_SCALE ? KIT_MAX_RENDER_SCALE : k; }
int kit_render_scale() { return render_scale; }
void kit_choose_render_scale(int k) {
    if (settings.render_scale == 0) render_scale = k < 1 ? 1 : k > KIT_MAX_RENDER_SCALE ? KIT_MAX_RENDER_SCALE : k;
}
bool kit_verbose() { return settings.verbose; }

void kit_set_program_name(const char* name) {
    std::strncpy(program_name, name ? name : "", sizeof program_name - 1);
    program_name[sizeof program_name - 1] = '\0';
}
const char* kit_program_name() { return program_name; }

void kit_set_window_icon(const uint32_t* argb, int w, int h) {
    settings.icon.clear();
    settings.icon_w = settings.icon_h = 0;
    if (!argb || w <= 0 || h <= 0 || w > 1024 || h > 1024) return;
    settings.icon.assign(argb, argb + size_t(w) * size_t(h));
    settings.icon_w = w;
    settings.icon_h = h;
}

void kit_reset_settings() {
    settings = ProviderConfig{};
    mixer_reset_channels();
}

// ---------------------------------------------------------------- lifecycle

int kit_init() {
    // A second start begins from nothing, like a fresh process would.
    if (running) kit_end();
    tune_allocator();
    // A provider left the choice may change this in provider_init.
    render_scale = settings.render_scale > 0 ? settings.render_scale : 1;
    if (provider_init(settings) != 0) {
        render_scale = 1;
        return -1;
    }
    running = true;
    raster_init(settings.width, settings.height);
    fonts_init();
    sound_init();
    return 0;
}

void kit_end() {
    if (!running) return;
    running = false;
    sound_shutdown();
    files_shutdown();
    pictures_shutdown();
    fonts_shutdown();
    raster_shutdown();
    provider_end();
    render_scale = 1;
}

[[noreturn]] void kit_exit(int status) { provider_exit(status); }

// ---------------------------------------------------------------- presentation

bool kit_drawing_skipped = false;

void kit_flip() {
    kit_note_work();
    static const Surface nothing;
    const Surface* back = kit_surface(KIT_BACK_BUFFER);
    // The front buffer holds what the flip shows, for screens that copy from
    // it and for a provider that paints the window again.
    raster_note_flip();
    provider_present(back ? *back : nothing);
}

// ---------------------------------------------------------------- input, clock, messages

int kit_pump() {
    sound_pump();
    return provider_pump();
}
int kit_pump_until(int deadline_ms) {
    sound_pump();
    return provider_pump_until(deadline_ms & 0x7FFFFFFF);
}
int kit_key_held(int code) { return provider_key_held(code); }
int kit_mouse_buttons() { return provider_mouse_buttons(); }
int kit_window_active() { return provider_window_active(); }
int kit_close_requested() { return provider_close_requested(); }
int kit_now_ms() { return provider_now_ms(); }
int kit_take_wheel() { return provider_take_wheel(); }
int kit_pad_buttons() { return provider_pad_buttons(); }
int kit_pad_axis(int axis) { return axis >= 0 && axis < KIT_PAD_AXES ? provider_pad_axis(axis) : 0; }

void kit_mouse_position(int* x, int* y) {
    int px = 0, py = 0;
    provider_mouse_position(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

namespace {

// Polls while any input is held (want_held false) or until one is (want_held
// true), pausing 1 ms a poll (the desktop's pump blocks for input instead).
// False when the window went away or a close was requested meanwhile: the
// program decides what a close means, so the wait gives way to it.
bool poll_input_until(bool want_held) {
    for (;;) {
        if (provider_pump() == -1 || provider_close_requested()) return false;
        if ((provider_any_input_held() != 0) == want_held) return true;
        provider_idle_pause(1);
    }
}

}  // namespace

void kit_wait_any_input() {
    // A press already held when the wait begins must not end it: first the
    // release, then a new press.
    if (!poll_input_until(false)) return;
    poll_input_until(true);
}

// ---------------------------------------------------------------- work counter

void kit_note_work() { ++work_count; }
uint64_t kit_work_count() { return work_count; }
