// The fixed-phase refresh grid that paces flips where the display does not.
#include <gtest/gtest.h>

#include "platform/providers/sdl/refresh_grid.h"

namespace {

TEST(RefreshGrid, TicksKeepTheirPhaseWithoutDrift) {
    const RefreshGrid g{1000, 60, -1};
    EXPECT_EQ(grid_tick_time(g, 0), 1000);
    EXPECT_EQ(grid_tick_time(g, 1), 1000 + 16667);
    EXPECT_EQ(grid_tick_time(g, 3), 1000 + 50000);
    EXPECT_EQ(grid_tick_time(g, 60), 1000 + 1000000);  // a second is exactly 60 ticks
    EXPECT_EQ(grid_tick_time(g, 60 * 3600 * 24), 1000 + 86400LL * 1000000);
}

TEST(RefreshGrid, AFlipLandsOnTheNextTickNeverTwiceOnOne) {
    struct Case {
        const char* what;
        int64_t last_tick, now;
        int64_t want_tick;
    } cases[] = {
        {"first flip, on a tick", -1, 16667, 1},
        {"first flip, just after a tick", -1, 16668, 2},
        {"first flip, before the grid began", -1, -5, 0},
        {"right after the last flip", 1, 16700, 2},
        {"asked long after", 1, 500000, 30},
        {"twice within one refresh", 2, 33340, 3},
    };
    for (const Case& c : cases) {
        const RefreshGrid g{0, 60, c.last_tick};
        EXPECT_EQ(grid_flip_tick(g, c.now), c.want_tick) << c.what;
        EXPECT_GE(grid_tick_time(g, grid_flip_tick(g, c.now)), c.now < 0 ? 0 : c.now) << c.what;
    }
}

// "Present, then pause 20 ms" takes two refreshes a step, as with vsync; a
// run of presents one a refresh each: jp3's 255 steps about 8.5 s, a
// 54-step fade about 0.9 s.
TEST(RefreshGrid, APauseOfTwentyMillisecondsCostsTwoRefreshes) {
    RefreshGrid g{0, 60, -1};
    int64_t now = 5000;
    for (int step = 0; step < 255; ++step) {
        const int64_t tick = grid_flip_tick(g, now);
        g.last_tick = tick;
        now = grid_tick_time(g, tick) + 20000 + 400;  // the pause, then a little drawing
    }
    EXPECT_NEAR(double(grid_tick_time(g, g.last_tick)), 255 * 33333.3, 40000);

    const int64_t start = grid_tick_time(g, g.last_tick);
    for (int step = 0; step < 54; ++step) {
        g.last_tick = grid_flip_tick(g, grid_tick_time(g, g.last_tick) + 300);
    }
    EXPECT_EQ(grid_tick_time(g, g.last_tick) - start, 900000);
}

}  // namespace
