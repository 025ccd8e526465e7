// present.cpp — the clock, the browser's turns, and the back buffer shown on
// the canvas: the changed rectangle converted into the canvas's pixels and
// put on the canvas, then the flip held to a fixed-phase refresh grid by
// yielding until its tick (the browser paints the canvas in that turn).
//
// The canvas is drawn here rather than through SDL's window surface, which
// copies and puts the whole canvas at every flip: at render scale 2 that is
// 7.7 MB a flip where a character's fade changes a few kilobytes.
#include <emscripten.h>

#include <algorithm>

#include "platform/providers/web/web_state.h"

namespace {

// Browsers hold a timer set from inside a timer (every turn the program
// takes runs inside one) for at least 4 ms. A turn that need not wait is a
// message the page sends itself instead, which comes back as soon as the
// browser has done what was waiting (input, painting).
EM_ASYNC_JS(void, web_turn, (), {
    await new Promise((resume) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resume();
        channel.port2.postMessage(0);
    });
});

// Puts the rectangle (x, y, w, h) of the canvas's pixels (RGBA, canvas_w x
// canvas_h, in the program's memory) on the canvas. The browser's view of
// those pixels is made again only when the memory grew or the canvas changed.
EM_JS(void, web_put_canvas, (const void* rgba, int canvas_w, int canvas_h, int x, int y, int w, int h), {
    const canvas = Module["canvas"];
    let view = Module["velmoraCanvasView"];
    if (!view || view.canvas !== canvas || view.pixels !== rgba || view.w !== canvas_w ||
        view.h !== canvas_h || view.image.data.buffer !== HEAPU8.buffer) {
        const data = new Uint8ClampedArray(HEAPU8.buffer, rgba, canvas_w * canvas_h * 4);
        view = {canvas: canvas, context: canvas.getContext("2d"), image: new ImageData(data, canvas_w, canvas_h),
                pixels: rgba, w: canvas_w, h: canvas_h};
        Module["velmoraCanvasView"] = view;
    }
    view.context.putImageData(view.image, 0, 0, x, y, w, h);
});

EM_JS(void, web_mark, (const char* name), { performance.mark(UTF8ToString(name)); });

// 0xAARRGGBB to the canvas's byte order R, G, B, A (a little-endian word
// 0xAABBGGRR), opaque: the page shows no alpha.
void to_canvas_order(const uint32_t* from, uint32_t* to, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t p = from[i];
        to[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

}  // namespace

namespace web_provider {

Micros now_us() { return Micros(emscripten_get_now() * 1000.0); }

// A hidden tab's turns are always timers, which the browser slows down there.
void yield_for(Micros d) {
    if (d < 1000 && !page_hidden()) {
        web_turn();
    } else {
        emscripten_sleep(unsigned(d / 1000));
    }
    pump_state.last_yield = now_us();
}

void mark(const char* name) { web_mark(name); }

void put_canvas(int x1, int y1, int x2, int y2) {
    web_put_canvas(screen.canvas.data(), screen.width * screen.scale, screen.height * screen.scale, x1, y1,
                   x2 - x1, y2 - y1);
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
        for (int y = d.y1; y < d.y2; ++y) {
            const size_t row = size_t(y) * size_t(back.w) + size_t(d.x1);
            to_canvas_order(back.px.data() + row, screen.canvas.data() + row, d.x2 - d.x1);
        }
        put_canvas(d.x1, d.y1, d.x2, d.y2);
    }
    if (!screen.presented) mark("velmora:first-present");
    screen.presented = true;
    const int64_t tick = grid_flip_tick(pump_state.grid, now_us());
    pump_state.grid.last_tick = tick;
    yield_for(grid_tick_time(pump_state.grid, tick) - now_us());
}
