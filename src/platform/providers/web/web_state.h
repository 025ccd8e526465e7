// web_state.h — what the web provider's files share: the canvas and its
// pixels, the taps of the last pump, the pointer, the pacing of flips and
// the pump's bookkeeping. Only the provider's own files include this.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/kit_internal.h"
#include "platform/providers/sdl/refresh_grid.h"

namespace web_provider {

using Micros = int64_t;

// A program that draws without pause still hands the browser a turn this
// often, so the tab keeps painting and taking input.
constexpr Micros busy_yield_interval = 16000;
// A pump that finds the program only waiting gives the browser this long
// (shorter when the program watches the clock without naming a deadline;
// never past a deadline); a hidden tab's timers run once a second at best,
// so it costs nothing there. A turn under a millisecond is a message the
// page sends itself, not a timer (present.cpp).
constexpr Micros idle_yield = 16000;
constexpr Micros idle_yield_clock_watched = 4000;
constexpr Micros hidden_yield = 250000;
// The browser's storage is brought up to date at most this often.
constexpr Micros storage_sync_interval = 1000000;

struct Screen {
    SDL_Window* window = nullptr;  // SDL's view of the canvas: its size and its events
    std::vector<uint32_t> canvas;  // the canvas's pixels as the page takes them (RGBA bytes)
    int width = 0, height = 0;  // the drawing area, in game pixels
    int scale = 1;              // the render scale: the canvas is scale times as large
    bool open = false;
    bool full_upload = true;  // the canvas does not hold the back buffer yet
    bool presented = false;   // the program has shown a frame
    int wheel = 0;            // steps not yet taken, + up
};

// Keys and buttons pressed during the last pump, held until the next one so
// that a tap shorter than a pump is still seen once.
struct Taps {
    std::array<bool, SDL_NUM_SCANCODES> keys{};
    int buttons = 0;  // kit bits
};

struct Pointer {
    int x = 0, y = 0;  // game pixels
    int buttons = 0;   // kit bits held
};

struct Pump {
    uint64_t last_work = 0;
    Micros last_yield = 0;
    Micros last_sync = 0;
    bool clock_read = false;  // since the last pump
    bool input_read = false;  // keys, buttons, pointer, wheel or pads, since the last pump
    bool slept = false;       // the program slept since the last pump: it keeps its own time
    RefreshGrid grid;
};

extern Screen screen;
extern Taps taps;
extern Pointer pointer;
extern Pump pump_state;

Micros now_us();
// Hands the browser a turn of at least d (Asyncify: the program's stack is kept).
void yield_for(Micros d);
// Puts the canvas's pixels in x1..x2 - 1, y1..y2 - 1 on the page's canvas.
void put_canvas(int x1, int y1, int x2, int y2);
// A User Timing mark of the page (performance.mark), for measuring the start.
void mark(const char* name);

// events.cpp
void drain_events();
void forget_taps();

// storage.cpp: the reader's folder kept in IndexedDB.
void storage_sync_if_due(Micros now);
void storage_sync_now();
bool page_hidden();

}  // namespace web_provider
