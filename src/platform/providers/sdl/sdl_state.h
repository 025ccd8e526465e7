// sdl_state.h — what the desktop provider's files share: the window and how
// it is drawn, the taps of the last pump, the flip pacing, the polling rates
// and the last reading of the pointer, with the functions each file offers the
// others. Only the provider's own files include this; the core sees the
// provider through kit_internal.h alone.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/kit_internal.h"
#include "platform/providers/sdl/refresh_grid.h"
#include "platform/providers/sdl/screen_scaler.h"
#include "platform/providers/sdl/viewport.h"

namespace sdl_provider {

// Microseconds of the monotonic clock.
using Micros = int64_t;

// While the program draws, the OS event queue is read at most this often,
// and a read of the pointer stays good this long.
constexpr Micros busy_event_interval = 1000;
constexpr Micros busy_pointer_interval = 1000;
// While it only waits for input, a pump blocks until something arrives from
// the window system: keys, buttons, moves over the window and the window's
// own events wake it at once. How long one block may last:
//   - a loop that does not look at the clock only waits for input: long;
//   - with the pointer outside the window, whose moves send no events there,
//     the pointer is read again at a shorter rate (it matters only below the
//     window, where the left strip reaches): 30 times a second while it
//     moves, 5 times once it has rested a second. Each reading is a round
//     trip to the X server that wakes both; a pointer parked beside the window
//     so costs next to nothing, and one that comes to rest below the window
//     is seen within a fifth of a second;
//   - a loop that looks at the clock (a time limit of its own) sees it move
//     within a few milliseconds; a wait that names its end is woken exactly then.
constexpr Micros idle_block = 100000;
constexpr Micros pointer_outside_moving_interval = 33333;
constexpr Micros pointer_outside_resting_interval = 200000;
constexpr Micros pointer_rests_after = 1000000;
constexpr Micros idle_block_clock_watched = 4000;
// Over the window, every change of the pointer comes as an event; a reading
// is taken again at least this often all the same.
constexpr Micros idle_pointer_life_inside = 1000000;
// SDL's own pump (pads plugged in, the screen saver, ...) runs at least this
// often even when nothing arrives.
constexpr Micros housekeeping_interval = 1000000;

struct WindowState {
    SDL_Window* window = nullptr;
    // Either a renderer (accelerated: the graphics processor scales) or,
    // where that would be OpenGL on the processor, the window's own surface,
    // which the kit scales into itself, changed rectangle by rectangle.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    bool on_surface = false;
    ScreenScaler scaler;
    int width = 0, height = 0;        // the drawing area (the frame), in kit pixels
    int reduce = 1;                   // the frame is shown reduced this many times (the texture's size)
    Surface reduced;                  // that reduction of what the last flip showed, while reduce > 1
    int render_scale = 1;             // kit pixels a game pixel each way
    int window_w = 0, window_h = 0;   // the client area in pointer units
    int out_w = 0, out_h = 0;         // the drawable in pixels
    Viewport view;                    // where the drawing area is shown in the drawable
    bool whole_multiple = true;       // nearest-pixel scaling
    bool open = false;                // between init and end, while the window exists
    bool close_requested = false;     // stays set once set
    bool close_disabled = true;
    bool active = false;
    bool full_upload = true;          // the texture does not hold the back buffer yet
    bool repaint = true;              // the window's picture (bars included) must be drawn whole
    bool software = false;            // drawn on the processor: the window keeps its picture
    bool lost = false;                // destroyed from outside
    bool lost_reported = false;       // a pump has said so
    SDL_Scancode swallowed = SDL_SCANCODE_UNKNOWN;  // the Return of an Alt+Enter, until released
    int wheel = 0;                    // wheel steps not yet taken by the program, + up
};

// Keys and buttons pressed during the last pump. A press and its release can
// both arrive while a pump waits; such a tap still reads as held until the
// next pump, so that it is seen once, as a poll between the two would have.
struct Taps {
    std::array<bool, SDL_NUM_SCANCODES> keys{};
    int buttons = 0;  // kit bits
    bool any = false;
};

struct Pacing {
    int hz = 60;
    Micros refresh = 16667;
    bool vsync_holds = false;      // the renderer's present waits for the vertical blank
    int quick_presents = 0;        // paced presents in a row that did not wait
    Micros last_flip = 0;
    bool flipped = false;
    RefreshGrid grid;              // where flips land while vsync does not hold
};

struct Polling {
    uint64_t last_work = 0;
    Micros last_events = 0;
    bool events_polled = false;
    bool slept = false;  // the program slept since the last pump: it keeps its own time
    bool sdl_called = true;  // SDL may hold requests for the X server not yet sent
    bool idle = false;   // the last pump found the program only waiting
    bool input_read = false;  // the program asked for keys, buttons or the pointer since the last pump
    bool clock_read = false;  // the program read the clock since the last pump
};

// The pointer and the buttons, read from the X server in one round trip
// where the window lives on X11 (SDL's own global state is only refreshed by
// raw input events, which synthetic pointer moves do not produce), from SDL
// elsewhere.
struct Pointer {
    Micros read_at = 0;
    Micros moved_at = 0;  // when a reading last differed from the one before
    bool valid = false;
    int x = 0, y = 0;  // client coordinates
    int buttons = 0;   // kit bits
};

extern WindowState win;
extern Taps taps;
extern Pacing pacing;
extern Polling polling;
extern Pointer pointer;

// ---------------------------------------------------------------- the clock and pacing (pacing.cpp)

Micros now_us();
void sleep_for(Micros d);
void sleep_until(Micros t);
// Before a flip where the present waits for the blank: true when it had to wait.
bool pace_flip_before();
// Where it does not: the refresh grid's tick the coming flip belongs to.
Micros grid_due();
void note_flip(Micros before_present, bool paced);

// ---------------------------------------------------------------- the window (window.cpp)

std::string utf8_from_sjis(const char* sjis);
bool on_a_screen();
bool make_presenter(const ProviderConfig& config);
// The render scale from the display the window opens on (HiDPI counted).
int display_render_scale(const ProviderConfig& config);
void set_icon(const ProviderConfig& config);
int refresh_rate(int fallback_hz);
void window_gone();
void close_command();
void toggle_fullscreen();

// ---------------------------------------------------------------- presentation (present.cpp)

// A new texture of the size the window shows the frame at (its content black).
bool make_texture();
// A new texture holding what the last flip showed (the old one was lost).
void renew_texture();
void update_geometry();
void repaint_window();

// ---------------------------------------------------------------- events (events.cpp)

void drain_events();
bool window_lost();

// ---------------------------------------------------------------- keys and pointer

void handle_key(const SDL_KeyboardEvent& e);  // keys.cpp
int kit_button_bit(Uint8 sdl_button);         // pointer.cpp
bool inside_client_area(int x, int y);
bool pointer_inside();
Micros pointer_outside_interval(Micros now);
// The pads have a header of their own: sdl_pads.h.

// ---------------------------------------------------------------- audio (audio_device.cpp)

// Stops the audio thread: from here on nothing reads the mixer's data.
void close_audio_device();

}  // namespace sdl_provider
