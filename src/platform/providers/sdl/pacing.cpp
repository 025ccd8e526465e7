// pacing.cpp — the desktop provider's clock and the pace of its flips: the
// monotonic clock in microseconds, sleeps that survive signals, and flips
// held to the display's refresh, by the renderer's wait for the vertical
// blank where it holds and by a fixed-phase refresh grid where it does not.
#include <time.h>

#include <cerrno>

#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

Micros now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Micros(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void sleep_for(Micros d) {
    if (d <= 0) return;
    timespec ts{time_t(d / 1000000), long(d % 1000000) * 1000};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void sleep_until(Micros t) { sleep_for(t - now_us()); }

// Where the renderer's present waits for the vertical blank, the clock only
// keeps a floor of three quarters of a refresh between flips, so the present
// still meets the next blank, and a present that stops waiting (a compositor
// that ignores the request) is noticed and paced by the clock from then on.
// True when it had to wait.
bool pace_flip_before() {
    if (!pacing.vsync_holds || !pacing.flipped) return false;
    const Micros due = pacing.last_flip + pacing.refresh * 3 / 4;
    if (now_us() >= due) return false;
    sleep_until(due);
    return true;
}

// Where it does not, a flip belongs to the next tick of a fixed-phase refresh
// grid after it was asked for, as a flip waiting for the blank would: it is
// shown at once and returns at that tick. "Present, then pause 20 ms" then
// takes two refreshes, as on a real display, and the time the picture takes
// to reach the window counts against the refresh it belongs to, not after it.
Micros grid_due() {
    const int64_t tick = grid_flip_tick(pacing.grid, now_us());
    pacing.grid.last_tick = tick;
    return grid_tick_time(pacing.grid, tick);
}

// Records the flip; a present that keeps returning at once although it came
// right after the last one shows that vsync does not hold after all.
void note_flip(Micros before_present, bool paced) {
    Micros after = now_us();
    if (pacing.vsync_holds && paced) {
        bool waited = after - before_present >= pacing.refresh / 8;
        pacing.quick_presents = waited ? 0 : pacing.quick_presents + 1;
        if (pacing.quick_presents >= 6) {
            pacing.vsync_holds = false;
            pacing.grid.last_tick = grid_flip_tick(pacing.grid, before_present);
        }
    }
    pacing.last_flip = after;
    pacing.flipped = true;
}

}  // namespace sdl_provider

using namespace sdl_provider;

// Milliseconds of the monotonic clock since boot, rounded down and kept to 31
// bits. (SDL's tick count subtracts seconds and nanoseconds apart and can read
// up to a millisecond ahead, which would let a wait end early.)
int provider_now_ms() {
    polling.clock_read = true;
    return int((now_us() / 1000) & 0x7FFFFFFF);
}

void provider_sleep_ms(int ms) {
    polling.slept = true;
    if (ms > 0) sleep_for(Micros(ms) * 1000);
}
