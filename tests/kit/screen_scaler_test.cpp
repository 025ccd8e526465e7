// The drawing area scaled into a window on the processor: whole multiples
// exact, and a partial update giving exactly the pixels a full one gives.
#include <gtest/gtest.h>

#include <vector>

#include "platform/providers/sdl/screen_scaler.h"

namespace {

constexpr int W = 80, H = 60;  // a small drawing area of the game's shape

std::vector<uint32_t> pattern(uint32_t seed) {
    std::vector<uint32_t> px(size_t(W) * H);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i * 2654435761u + seed) & 0xFFFFFFu);
    return px;
}

TEST(ScreenScaler, WholeMultiplesShowEachPixelAsASquare) {
    for (int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        const Viewport view = fit_viewport(W, H, W * k + 10, H * k);  // bars of 5 on both sides
        const ScreenScaler s = make_screen_scaler(W, H, view);
        ASSERT_EQ(s.whole, k);
        const auto src = pattern(1);
        const int pitch = W * k + 10;
        std::vector<uint32_t> out(size_t(pitch) * H * k, 0);
        const Viewport drawn = scale_changed(s, src.data(), 0, 0, W, H, out.data(), pitch);
        EXPECT_EQ(drawn.x, 5);
        EXPECT_EQ(drawn.w, W * k);
        for (int y = 0; y < H * k; ++y) {
            EXPECT_EQ(out[size_t(y) * pitch + 4], 0u);  // the bars stay as they were
            for (int x = 0; x < W * k; ++x)
                ASSERT_EQ(out[size_t(y) * pitch + 5 + x], src[size_t(y / k) * W + x / k]) << x << "," << y;
        }
    }
}

// The game's own size: whole rows go past the cache (streamed), and still
// every pixel lands where it belongs.
TEST(ScreenScaler, AFullFrameAtTwiceTheSize) {
    constexpr int w = 800, h = 600;
    std::vector<uint32_t> src(size_t(w) * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 2654435761u);
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        const ScreenScaler s = make_screen_scaler(w, h, Viewport{0, 0, w * k, h * k});
        std::vector<uint32_t> out(size_t(w * k) * (h * k));
        scale_changed(s, src.data(), 0, 0, w, h, out.data(), w * k);
        for (size_t i = 0; i < out.size(); ++i) {
            const size_t x = i % size_t(w * k), y = i / size_t(w * k);
            ASSERT_EQ(out[i], src[y / size_t(k) * w + x / size_t(k)]) << x << "," << y;
        }
    }
}

// The picture is drawn whole once, then one rectangle of it changes and only
// that is drawn again: the window must then hold exactly what a full drawing
// of the new picture gives, at every scale (no seams at the edges of the
// rectangle, where bilinear samples reach into its neighbours).
TEST(ScreenScaler, APartialUpdateEqualsAFullOne) {
    struct Case {
        int out_w, out_h;
        int x1, y1, x2, y2;
    } cases[] = {
        {102, 60, 10, 10, 15, 15},  // 1.28: a 16:9 screen's height
        {93, 70, 0, 0, 5, 5},       // 1.1667, in the top-left corner
        {93, 70, 75, 55, 80, 60},   // ... and the bottom-right
        {200, 150, 40, 20, 41, 21}, // 2.5, one pixel
        {160, 120, 33, 7, 60, 59},  // 2x
        {80, 60, 1, 2, 79, 58},     // 1x
        {57, 43, 20, 20, 40, 40},   // smaller than the drawing area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out_w << " x " << c.out_h << " rect " << c.x1 << ","
                                        << c.y1 << "-" << c.x2 << "," << c.y2);
        const ScreenScaler s = make_screen_scaler(W, H, fit_viewport(W, H, c.out_w, c.out_h));
        auto before = pattern(1);
        auto after = before;
        const auto other = pattern(7);
        for (int y = c.y1; y < c.y2; ++y)
            for (int x = c.x1; x < c.x2; ++x) after[size_t(y) * W + x] = other[size_t(y) * W + x];

        std::vector<uint32_t> partial(size_t(c.out_w) * c.out_h, 0), full = partial;
        scale_changed(s, before.data(), 0, 0, W, H, partial.data(), c.out_w);
        const Viewport drawn = scale_changed(s, after.data(), c.x1, c.y1, c.x2, c.y2, partial.data(), c.out_w);
        scale_changed(s, after.data(), 0, 0, W, H, full.data(), c.out_w);
        // Only the rectangle's footprint was drawn: its scaled size and a
        // pixel or two where the samples reach over its edges.
        EXPECT_GT(drawn.w, 0);
        EXPECT_LE(drawn.w, (c.x2 - c.x1) * s.view.w / W + 4);
        EXPECT_LE(drawn.h, (c.y2 - c.y1) * s.view.h / H + 4);
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ(partial[i], full[i]) << "output pixel " << i % c.out_w << "," << i / c.out_w;
    }
}

TEST(ScreenScaler, BilinearKeepsFlatColoursAndStaysWithinItsView) {
    const Viewport view = fit_viewport(W, H, 136, 77);  // 1.28, bars left and right
    const ScreenScaler s = make_screen_scaler(W, H, view);
    ASSERT_EQ(s.whole, 0);
    const std::vector<uint32_t> grey(size_t(W) * H, 0xFF808080u);
    std::vector<uint32_t> out(size_t(136) * 77, 0x12345678u);
    scale_changed(s, grey.data(), 0, 0, W, H, out.data(), 136);
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 136; ++x) {
            const bool inside = x >= view.x && x < view.x + view.w && y >= view.y && y < view.y + view.h;
            ASSERT_EQ(out[size_t(y) * 136 + x], inside ? 0xFF808080u : 0x12345678u) << x << "," << y;
        }
}

}  // namespace
