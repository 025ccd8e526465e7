// text_fixture.h — helpers for the text engine's scenario tests: a started
// engine over a fixture script, a page loop that stops when the test says,
// and pixel questions about layers and the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/layers.h"
#include "harness/scenario.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

// Thrown from a pump hook to stop the page loop with the kit still running.
struct StopLoop {};

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class TextScenario : public Scenario {
public:
    // Writes the first script and runs start-up over it, from a fresh engine
    // (a test may start several times).
    void start(const std::string& script) {
        write("data/000_0001.txt", script);
        engine_reset();
        ASSERT_EQ(start_up(), 0);
    }
    // Runs the page loop until stop() is true at a pump (checked at every
    // pump, after reader() set the input). True when it stopped there.
    static bool run_until(const std::function<bool()>& stop,
                          const std::function<void()>& reader = {}) {
        headless_set_pump_hook([=] {
            if (reader) reader();
            if (stop()) throw StopLoop{};
        });
        bool stopped = false;
        try {
            page_loop();
        } catch (const StopLoop&) {
            stopped = true;
        }
        headless_set_pump_hook({});
        return stopped;
    }
    // Until the loop waits at the end of its first page.
    static bool run_first_page(const std::function<void()>& reader = {}) {
        return run_until([] { return column_x < 80; }, reader);
    }
};

// Ink of a pixel: on a layer with alpha any coverage, on the back buffer any
// light (the screen starts black).
inline bool inked(uint32_t px, bool layer) {
    return layer ? (px >> 24) != 0 : (px & 0xFFFFFF) != 0;
}

struct InkBox {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // inclusive; empty when x2 < x1
    bool empty() const { return x2 < x1; }
    int width() const { return empty() ? 0 : x2 - x1 + 1; }
    int height() const { return empty() ? 0 : y2 - y1 + 1; }
};

// The bounding box of ink inside (x1, y1)-(x2, y2), right and bottom excluded.
inline InkBox ink_box(int handle, int x1, int y1, int x2, int y2) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    InkBox box;
    if (!px) return box;
    bool layer = handle != KIT_BACK_BUFFER && handle != KIT_FRONT_BUFFER;
    for (int y = std::max(0, y1); y < std::min(h, y2); ++y)
        for (int x = std::max(0, x1); x < std::min(w, x2); ++x)
            if (inked(px[y * w + x], layer)) {
                box.x1 = std::min(box.x1, x);
                box.y1 = std::min(box.y1, y);
                box.x2 = std::max(box.x2, x);
                box.y2 = std::max(box.y2, y);
            }
    return box;
}

// Light (not only coverage) inside a rectangle, to compare the screen with text_layer.
inline InkBox light_box(int handle, int x1, int y1, int x2, int y2) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    InkBox box;
    if (!px) return box;
    for (int y = std::max(0, y1); y < std::min(h, y2); ++y)
        for (int x = std::max(0, x1); x < std::min(w, x2); ++x)
            if ((px[y * w + x] & 0xFFFFFF) != 0) {
                box.x1 = std::min(box.x1, x), box.y1 = std::min(box.y1, y);
                box.x2 = std::max(box.x2, x), box.y2 = std::max(box.y2, y);
            }
    return box;
}

inline bool has_ink(int handle, int x1, int y1, int x2, int y2) {
    return !ink_box(handle, x1, y1, x2, y2).empty();
}

// A copy of a surface's pixels (the kit's buffer changes as drawing goes on).
inline std::vector<uint32_t> pixels_of(int handle) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    return px ? std::vector<uint32_t>(px, px + size_t(w) * h) : std::vector<uint32_t>{};
}
