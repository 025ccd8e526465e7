// screen_buffers.cpp — the back buffer the program draws on, the front buffer
// that holds what the last flip showed, and the part of the back buffer drawn
// since the last flip (which the provider uploads).
//
// A flip copies nothing. The front buffer's memory is left behind ("lags")
// over the part drawn since the flip before, where the back buffer still holds
// exactly what the flip showed; the copy is made when the front is read, or
// just before the back buffer is drawn on again. When that next drawing covers
// the whole back buffer while the front lags over all of it, as every step of
// a fade does, no copy is made at all: the drawing reads the back buffer,
// writes its result into the front's memory, and the two trade places. The
// front then holds what the flip showed, and a fade step moves three frames'
// worth of memory instead of five. At a render scale of 2 or 3 the frames no
// longer fit in the processor's caches, and memory is what a fade costs;
// there the result goes straight to memory (screen_outgrows_cache).
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/raster/raster.h"

namespace {

struct ScreenBuffers {
    Surface back, front;
    DirtyRect dirty;       // drawn on the back buffer since the provider last took it
    DirtyRect since_flip;  // drawn on the back buffer since the last flip
    DirtyRect front_lag;   // where the front's memory is out of date (the back holds what was shown)
};

ScreenBuffers buffers;

constexpr int MAX_CACHE_INDEXES = 16;

bool empty(const DirtyRect& r) { return r.x1 >= r.x2 || r.y1 >= r.y2; }

void grow(DirtyRect& d, const DirtyRect& r) {
    if (empty(r)) return;
    if (empty(d)) {
        d = r;
        return;
    }
    d = {std::min(d.x1, r.x1), std::min(d.y1, r.y1), std::max(d.x2, r.x2), std::max(d.y2, r.y2)};
}

// The size of the processor's last cache level, in bytes, as the system
// describes it (0 when it does not): the largest "index" of cpu0's caches.
// The C library's own figure is not used, because under a hypervisor it
// often reports the whole host's cache.
size_t last_level_cache() {
    static const size_t bytes = [] {
        size_t largest = 0;
        int deepest = 0;
        for (int index = 0; index < MAX_CACHE_INDEXES; ++index) {
            const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
            int level = 0;
            unsigned long kib = 0;
            char unit = 0;
            FILE* f = std::fopen((dir + "level").c_str(), "r");
            if (!f) break;
            const bool have_level = std::fscanf(f, "%d", &level) == 1;
            std::fclose(f);
            f = std::fopen((dir + "size").c_str(), "r");
            if (!f) continue;
            const bool have_size = std::fscanf(f, "%lu%c", &kib, &unit) == 2 && unit == 'K';
            std::fclose(f);
            if (have_level && have_size && level >= deepest) {
                deepest = level;
                largest = size_t(kib) * 1024;
            }
        }
        return largest;
    }();
    return bytes;
}

// A drawing over the whole screen reads a source and the back buffer and
// writes the front's memory: three frames.
constexpr size_t FRAMES_A_WHOLE_DRAWING_TOUCHES = 3;

bool same_size(const Surface& a, const Surface& b) { return a.w == b.w && a.h == b.h && a.px.size() == b.px.size(); }

// Copies the lagging part of the front buffer out of the back buffer.
void catch_up_front() {
    const DirtyRect lag = buffers.front_lag;
    buffers.front_lag = {};
    Surface &back = buffers.back, &front = buffers.front;
    if (empty(lag) || back.w <= 0 || !same_size(back, front)) return;
    const int x1 = std::max(lag.x1, 0), y1 = std::max(lag.y1, 0);
    const int x2 = std::min(lag.x2, back.w), y2 = std::min(lag.y2, back.h);
    for (int y = y1; y < y2 && x1 < x2; ++y) {
        const uint32_t* from = back.px.data() + size_t(y) * size_t(back.w);
        std::copy(from + x1, from + x2, front.px.data() + size_t(y) * size_t(front.w) + x1);
    }
}

}  // namespace

void screen_buffers_init(int w, int h) {
    buffers = ScreenBuffers{};
    for (Surface* b : {&buffers.back, &buffers.front}) {
        b->w = w;
        b->h = h;
        b->alpha = false;
        b->target = true;
        b->keyed = false;
        b->px.assign(size_t(w) * size_t(h), 0xFF000000u);
    }
}

void screen_buffers_end() { buffers = ScreenBuffers{}; }

Surface* screen_back() { return buffers.back.w > 0 ? &buffers.back : nullptr; }

Surface* screen_front() {
    if (buffers.front.w <= 0) return nullptr;
    catch_up_front();
    return &buffers.front;
}

Surface& kit_back_buffer() { return buffers.back; }
Surface& kit_front_buffer() {
    Surface* front = screen_front();
    return front ? *front : buffers.front;
}

void screen_before_drawing(const Surface* target) {
    if (target == &buffers.back) catch_up_front();
}

uint32_t* screen_whole_output(const Surface* target) {
    const Surface& back = buffers.back;
    const DirtyRect& lag = buffers.front_lag;
    if (target != &back || !same_size(back, buffers.front)) return nullptr;
    if (lag.x1 > 0 || lag.y1 > 0 || lag.x2 < back.w || lag.y2 < back.h) return nullptr;
    return buffers.front.px.data();
}

bool screen_outgrows_cache() {
    const size_t frame = buffers.back.px.size() * sizeof(uint32_t);
    const size_t cache = last_level_cache();
    return cache > 0 && FRAMES_A_WHOLE_DRAWING_TOUCHES * frame > cache;
}

void screen_whole_done() {
    std::swap(buffers.back.px, buffers.front.px);
    buffers.front_lag = {};
}

void screen_drawn(const Surface* target, const DirtyRect& r) {
    if (target != &buffers.back || empty(r)) return;
    grow(buffers.dirty, r);
    grow(buffers.since_flip, r);
}

void raster_note_flip() {
    grow(buffers.front_lag, buffers.since_flip);
    buffers.since_flip = {};
}

DirtyRect raster_take_back_buffer_dirty() {
    const DirtyRect d = buffers.dirty;
    buffers.dirty = {};
    return d;
}
