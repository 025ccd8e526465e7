// Letterboxing and the pointer's way back to game pixels (the desktop
// provider's arithmetic, which has no window of its own to test here).
#include <gtest/gtest.h>

#include "platform/providers/sdl/viewport.h"

namespace {

TEST(FitViewport, KeepsTheShapeCentredWithBarsOnTheLongSides) {
    struct Case {
        int out_w, out_h;
        Viewport want;
        bool whole;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}, true},        // as today: no bars
        {1600, 1200, {0, 0, 1600, 1200}, true},    // twice the size
        {1366, 768, {171, 0, 1024, 768}, false},   // 16:9 laptop: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}, false},
        {2560, 1440, {320, 0, 1920, 1440}, false},
        {1200, 700, {133, 0, 933, 700}, false},    // 933.33 rounds down
        {800, 1000, {0, 200, 800, 600}, true},     // taller: bars above and below
        {3200, 2400, {0, 0, 3200, 2400}, true},
        {1, 1, {0, 0, 1, 1}, false},               // never empty
        {0, 600, {0, 0, 0, 0}, false},             // no output, no picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out_w << " x " << c.out_h);
        Viewport v = fit_viewport(800, 600, c.out_w, c.out_h);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.w, c.want.w);
        EXPECT_EQ(v.h, c.want.h);
        EXPECT_EQ(viewport_whole_multiple(v, 800, 600), c.whole);
    }
}

TEST(MapPointer, GamePixelsFromTheWindowInsideAndOut) {
    const PointerMap one{800, 600, 800, 600, 800, 600, {0, 0, 800, 600}};
    const PointerMap twice{800, 600, 1600, 1200, 1600, 1200, {0, 0, 1600, 1200}};
    const PointerMap full{800, 600, 1366, 768, 1366, 768, {171, 0, 1024, 768}};
    const PointerMap resized{800, 600, 1200, 700, 1200, 700, {133, 0, 933, 700}};
    // A HiDPI window: pointer units are half the drawable's pixels.
    const PointerMap hidpi{800, 600, 800, 600, 1600, 1200, {0, 0, 1600, 1200}};
    struct Case {
        const char* what;
        const PointerMap& map;
        int wx, wy, gx, gy;
    } cases[] = {
        // At 1x with no bars the mapping is the identity, outside included.
        {"1x corner", one, 0, 0, 0, 0},
        {"1x far corner", one, 799, 599, 799, 599},
        {"1x strip below the window", one, 60, 650, 60, 650},
        {"1x left of the window", one, -30, -20, -30, -20},
        {"1x one past the edge", one, 800, 600, 800, 600},
        // Whole multiples: each game pixel a square, outside going on past the edges.
        {"2x", twice, 21, 41, 10, 20},
        {"2x last pixel", twice, 1599, 1199, 799, 599},
        {"2x left of the window", twice, -1, -1, -1, -1},
        {"2x further left", twice, -59, 0, -30, 0},
        // Fullscreen: a bar reads as the nearest edge of the game screen.
        {"left bar", full, 0, 384, 0, 300},
        {"right bar", full, 1365, 0, 799, 0},
        {"picture's first pixel", full, 171, 0, 0, 0},
        {"picture's last pixel", full, 1194, 767, 799, 599},
        {"quit item", full, 229, 601, 45, 469},
        // A resized window: bars inside read as the edge, outside stays outside.
        {"window's left bar", resized, 30, 350, 0, 300},
        {"left of the window", resized, -20, 350, -132, 300},
        {"below the window", resized, 600, 720, 400, 617},
        {"hidpi", hidpi, 400, 300, 400, 300},
        {"hidpi outside", hidpi, -3, 700, -3, 700},
    };
    for (const Case& c : cases) {
        int gx = 12345, gy = 12345;
        map_pointer(c.map, c.wx, c.wy, &gx, &gy);
        EXPECT_EQ(gx, c.gx) << c.what;
        EXPECT_EQ(gy, c.gy) << c.what;
    }
}

}  // namespace
