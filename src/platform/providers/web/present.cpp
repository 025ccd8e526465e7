// present.cpp — the clock, the browser's turns, and the back buffer shown on
// the canvas: the changed rectangle converted into the canvas's surface, then
// the flip held to a fixed-phase refresh grid by yielding until its tick (the
// browser paints the canvas in that turn).
#include <emscripten.h>

#include <algorithm>

#include "platform/providers/web/web_state.h"

namespace web_provider {

Micros now_us() { return Micros(emscripten_get_now() * 1000.0); }

void yield_for(Micros d) {
    emscripten_sleep(unsigned(std::max<Micros>(d, 0) / 1000));
    pump_state.last_yield = now_us();
}

}  // namespace web_provider

using namespace web_provider;

int provider_now_ms() {
    pump_state.clock_read = true;
    return int((now_us() / 1000) & 0x7FFFFFFF);
}

void provider_present(const Surface& back) {
    if (!screen.open || back.w != screen.width * screen.scale || back.h != screen.height * screen.scale) return;
    DirtyRect d = raster_take_back_buffer_dirty();
    if (screen.full_upload) d = DirtyRect{0, 0, back.w, back.h};
    screen.full_upload = false;
    if (d.x1 < d.x2 && d.y1 < d.y2) {
        SDL_Surface* s = screen.surface;
        const uint32_t* from = back.px.data() + size_t(d.y1) * size_t(back.w) + size_t(d.x1);
        auto* to = static_cast<uint8_t*>(s->pixels) + size_t(d.y1) * size_t(s->pitch) + size_t(d.x1) * 4;
        SDL_ConvertPixels(d.x2 - d.x1, d.y2 - d.y1, SDL_PIXELFORMAT_ARGB8888, from, back.w * 4,
                          s->format->format, to, s->pitch);
        const SDL_Rect rect{d.x1, d.y1, d.x2 - d.x1, d.y2 - d.y1};
        SDL_UpdateWindowSurfaceRects(screen.window, &rect, 1);
    }
    const int64_t tick = grid_flip_tick(pump_state.grid, now_us());
    pump_state.grid.last_tick = tick;
    yield_for(grid_tick_time(pump_state.grid, tick) - now_us());
}
