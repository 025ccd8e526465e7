// kit_internal.h — what the kit's core and its providers share. Not for the engine.
//
// The provider boundary: the core (raster, pictures, files, fonts, sound) calls
// the provider_* functions below, and each provider (providers/sdl/,
// providers/headless/) implements all of them. The mixer lives in the core; a
// provider drives it, from an audio thread or from its virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/kit.h"

// ---------------------------------------------------------------- surfaces

// Pixel memory starts on a cache line (64 bytes).
constexpr size_t PIXEL_ALIGNMENT = 64;

// Gives a vector's new elements no value: resize leaves them as the memory
// was. Pixels are always written after they are made (a fill, a copy or a
// decoder), so clearing them first would only cost a pass over the memory.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    // Rows of a multiple of 16 pixels (the screen's 800 at every render scale)
    // then each start on a cache line, so vector loads and stores of a row
    // never straddle two lines.
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{PIXEL_ALIGNMENT})); }
    void deallocate(T* p, size_t) noexcept { ::operator delete(p, std::align_val_t{PIXEL_ALIGNMENT}); }
};
// Pixels whose resize does not clear: use assign(n, value) where they must start at a value.
using PixelVector = std::vector<uint32_t, UninitializedAllocator<uint32_t>>;

struct Surface {
    int w = 0, h = 0;
    bool alpha = false;     // has an alpha channel (otherwise alpha reads as 255)
    bool target = true;     // may be a draw target
    bool keyed = false;     // colour key applies when drawn with transparency
    PixelVector px;  // 0xAARRGGBB, row-major; resize leaves new pixels unset
};

// The surface behind a handle (the reserved targets included), or null.
Surface* kit_surface(int handle);
Surface& kit_back_buffer();
Surface& kit_front_buffer();

// ---------------------------------------------------------------- provider boundary

struct ProviderConfig {
    int width = 640, height = 480, bits = 32, refresh_hz = 60;
    bool windowed = true, wait_vsync = true, run_always = false, close_disabled = false;
    char title[256] = "";
    bool fullscreen = false;  // start in desktop fullscreen
    int scale = 1;            // window size as a multiple of the drawing area
    bool verbose = false;     // platform libraries may log
    std::vector<uint32_t> icon;  // ARGB, icon_w x icon_h; empty for none
    int icon_w = 0, icon_h = 0;
    int render_scale = 0;     // 1..3, or 0: the provider chooses (kit_choose_render_scale)
};

// A provider that was left the choice calls this from provider_init; the
// core starts its surfaces at that scale.
void kit_choose_render_scale(int k);

// The platform libraries may print their own messages (kit_set_verbose).
bool kit_verbose();

int provider_init(const ProviderConfig& config);  // 0, or -1
void provider_end();
int provider_pump();  // 0, or -1 once the window is gone
// The same; a pump that finds the program only waiting may block for input,
// but never past the moment the 31-bit millisecond clock reaches deadline_ms.
int provider_pump_until(int deadline_ms);
// Shows the back buffer (w x h ARGB); waits for the vertical blank or paces
// to the refresh rate. kit_front_buffer() holds the same from now on.
void provider_present(const Surface& back);
int provider_key_held(int code);
int provider_mouse_buttons();
void provider_mouse_position(int* x, int* y);
int provider_window_active();
int provider_close_requested();
// Any key (but Caps Lock, Kana, Kanji), a pad's A button, or a mouse button
// over the active window, held at this moment.
int provider_any_input_held();
int provider_now_ms();  // 31-bit
int provider_take_wheel();  // wheel steps since the last call, + up
int provider_pad_buttons();  // KitPadButton bits of every connected pad
int provider_pad_axis(int axis);  // KitPadAxis; 0 without pads
void provider_set_fullscreen(bool on);  // a switch after start
void provider_set_title(const char* title);  // a title change after start (Shift-JIS)
void provider_set_clipboard(const char* utf8);  // while running
void provider_sleep_ms(int ms);
// Between two polls of a loop that waits for input only: the headless clock
// moves on by ms; the desktop returns at once, as its next pump blocks for input.
void provider_idle_pause(int ms);
[[noreturn]] void provider_exit(int status);
void provider_local_time(KitDateTime* out);

// ---------------------------------------------------------------- mixer (core)

// Opens the mixer at the device's rate; the provider then pulls samples.
void mixer_open(int device_rate);
void mixer_close();
// Mixes frames of interleaved stereo float into out. Called on the audio
// thread by the sdl provider and on the engine thread by the headless one.
void mixer_render(float* out, int frames);
// Locks around engine-side changes to the voices (no-op headless).
void provider_audio_lock();
void provider_audio_unlock();

// ---------------------------------------------------------------- lifecycle of the core's parts

// kit_init calls these after the provider started, kit_end before it stops;
// each frees everything its part made, so a new kit_init starts clean.
void raster_init(int width, int height);  // handle table, back and front buffers, blend state
void raster_shutdown();
void fonts_init();     // default font settings back to face "", size 16, thickness, type 0
void fonts_shutdown();
void sound_init();     // opens the mixer through the provider
void sound_shutdown();
void sound_pump();     // decodes ahead what the audio thread must not (every kit_pump)
void files_shutdown();  // closes every file the program left open
// The settings taken before kit_init back to their defaults (a test provider
// calls this when it resets, so one test's window size does not leak into the next).
void kit_reset_settings();

// ---------------------------------------------------------------- shared between core parts

// Draws the w x h rectangle at (sx, sy) of a surface that has no handle (a
// glyph image, for example) at (dx, dy) on the current draw target, under the
// current blend state and brightness, exactly like kit_draw_image_part.
void raster_blit(const Surface& src, int sx, int sy, int w, int h, int dx, int dy, bool transparent);

// The part of the back buffer drawn on since the last call (x2, y2 excluded);
// empty (x1 >= x2) when nothing changed. The provider uploads only this.
struct DirtyRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
DirtyRect raster_take_back_buffer_dirty();
// At a flip: the front buffer shows the back buffer from now on. Its pixels
// are brought up to date only when it is next read (kit_front_buffer() or
// its handle), and only in the part drawn since the last flip.
void raster_note_flip();

// For a provider that shows the frame at a fraction of its size: averages
// blocks of r x r pixels of src into the pixels (x1, y1) to (x2, y2), x2 and
// y2 excluded, of out, a picture of src.w / r by src.h / r pixels with
// out_pitch pixels a row (clipped to that picture). Every channel is the
// rounded mean of its block, exactly as the BMP writer reduces the frame.
void raster_reduce_rect(const Surface& src, int r, int x1, int y1, int x2, int y2, uint32_t* out, int out_pitch);

// When true, drawing does nothing: the program's logic runs as ever, at a
// fraction of the cost. Only the headless provider sets it
// (headless_skip_drawing, for the fuzzing harnesses); the desktop provider
// never does, so a window always draws.
extern bool kit_drawing_skipped;

// Counts work done for the program (drawing, flips, file reads). A provider
// compares it between pumps: when it has not moved, the program is only polling
// input or the clock and the pump may yield the processor for a moment.
void kit_note_work();
uint64_t kit_work_count();

// Audio output: the provider opens its device (or its virtual one) at some
// rate, calls mixer_open with it, and from then on drives mixer_render.
void provider_audio_start();
void provider_audio_stop();
