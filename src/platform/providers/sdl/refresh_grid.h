// refresh_grid.h — a fixed-phase refresh clock for pacing flips where the
// display does not pace them itself. Every flip lands on a tick of the grid,
// the first one at or after the moment it is asked for and never on the tick
// of the flip before, which is where a flip waiting for the vertical blank
// would land on a real display.
#pragma once

#include <cstdint>

struct RefreshGrid {
    int64_t origin_us = 0;   // the time of tick 0
    int hz = 60;             // ticks a second
    int64_t last_tick = -1;  // the tick of the last flip; -1 before the first
};

// The time of a tick, in the clock's microseconds.
int64_t grid_tick_time(const RefreshGrid& grid, int64_t tick);

// The tick a flip asked for at now_us lands on.
int64_t grid_flip_tick(const RefreshGrid& grid, int64_t now_us);
