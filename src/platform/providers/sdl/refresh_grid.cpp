// refresh_grid.cpp — the arithmetic of the fixed-phase refresh clock.
#include "platform/providers/sdl/refresh_grid.h"

namespace {

constexpr int64_t micros_per_second = 1000000;

int rate(const RefreshGrid& g) { return g.hz > 0 ? g.hz : 60; }

}  // namespace

int64_t grid_tick_time(const RefreshGrid& g, int64_t tick) {
    // Whole seconds apart from the rest, so a long run neither drifts nor overflows.
    const int hz = rate(g);
    const int64_t seconds = tick / hz;
    const int64_t rest = tick % hz;
    return g.origin_us + seconds * micros_per_second + (rest * micros_per_second + hz - 1) / hz;
}

int64_t grid_flip_tick(const RefreshGrid& g, int64_t now_us) {
    const int hz = rate(g);
    int64_t tick = 0;
    if (now_us > g.origin_us) {
        const int64_t since = now_us - g.origin_us;
        tick = since / micros_per_second * hz + (since % micros_per_second) * hz / micros_per_second;
        // The estimate is at most one tick early: step to the first tick at or after now.
        while (grid_tick_time(g, tick) < now_us) ++tick;
        while (tick > 0 && grid_tick_time(g, tick - 1) >= now_us) --tick;
    }
    if (tick <= g.last_tick) tick = g.last_tick + 1;
    return tick;
}
