// The blur against a plain double-precision reading of its algorithm, and the
// halving.
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/raster_fixture.h"

namespace {

// The blur as written: taps, weights, pair means, clamped edges, rows then
// columns, all in double.
std::vector<double> reference_blur(const Surface& s, int width, int strength) {
    const int n = width <= 8 ? 4 : width <= 16 ? 8 : 16;
    const double sigma = strength / 100.0;
    std::vector<double> w(n);
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        w[j] = std::exp(-double(j * j) / (2 * sigma));
        sum += j ? 2 * w[j] : w[j];
    }
    for (double& v : w) v /= sum;
    const int W = s.w, H = s.h;
    std::vector<double> img(size_t(W) * H * 4), tmp(img.size());
    for (size_t i = 0; i < size_t(W) * H; ++i)
        for (int c = 0; c < 4; ++c) img[i * 4 + c] = channel(s.px[i], c);
    auto pass = [&](const std::vector<double>& in, std::vector<double>& out, bool horizontal) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int d) {
                        int xx = horizontal ? std::clamp(x + d, 0, W - 1) : x;
                        int yy = horizontal ? y : std::clamp(y + d, 0, H - 1);
                        return in[(size_t(yy) * W + xx) * 4 + c];
                    };
                    double v = w[0] * at(0);
                    for (int j = 1; j < n; ++j)
                        v += w[j] * ((at(-(2 * j - 1)) + at(-2 * j)) / 2 + (at(2 * j - 1) + at(2 * j)) / 2);
                    out[(size_t(y) * W + x) * 4 + c] = v;
                }
    };
    pass(img, tmp, true);
    pass(tmp, img, false);
    return img;
}

// A picture with hard edges in every channel: stripes, a disc,
// a checkered corner, alpha ramps and single bright pixels near the edges.
void draw_test_picture(Surface& s) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            uint32_t r = (x / 7) % 2 ? 255 : 0;
            uint32_t g = (x - 100) * (x - 100) + (y - 75) * (y - 75) < 40 * 40 ? 220 : 15;
            uint32_t b = (x < 30 && y < 30) ? ((x / 3 + y / 3) % 2) * 255 : uint32_t(y * 255 / (s.h - 1));
            uint32_t a = s.alpha ? (y > 100 ? 0 : uint32_t(x * 255 / (s.w - 1))) : 255;
            if ((x == 0 || x == s.w - 1) && y % 10 == 0) r = g = b = a = 255;
            s.px[size_t(y) * s.w + x] = a << 24 | r << 16 | g << 8 | b;
        }
}

struct BlurCase {
    int width, strength;
    int w = 200, h = 150;  // the picture
};

class Blur : public RasterTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(Blur, MatchesTheReferenceWithinOne) {
    const BlurCase k = GetParam();
    for (int with_alpha : {1, 0}) {
        const int pic = kit_make_surface(k.w, k.h, with_alpha);
        draw_test_picture(surface(pic));
        const std::vector<double> want = reference_blur(surface(pic), k.width, k.strength);
        kit_blur_image(pic, k.width, k.strength);
        const Surface& got = surface(pic);
        for (size_t i = 0; i < got.px.size(); ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(channel(got.px[i], c), want[i * 4 + c], 1.0)
                    << "pixel " << i % k.w << "," << i / k.w << " channel " << c;
    }
}

// The wide pictures are blurred in several strips (each reading pixels beyond
// its edges that its neighbour has already overwritten), in bands of rows
// whose last one is cut short.
INSTANTIATE_TEST_SUITE_P(Widths, Blur,
                         ::testing::Values(BlurCase{8, 100}, BlurCase{32, 1500}, BlurCase{12, 400}, BlurCase{1, 3},
                                           BlurCase{32, 1500, 803, 45}, BlurCase{8, 100, 1201, 13}));

TEST_F(RasterTest, BlurEdgeCases) {
    // Strength below 1e-5 leaves the picture as it was.
    const int pic = kit_make_surface(20, 10, 1);
    randomize(pic, 3);
    const Surface before = surface(pic);
    kit_blur_image(pic, 8, 0);
    kit_blur_image(pic, 32, -100);
    EXPECT_EQ(surface(pic).px, before.px);
    // Pictures smaller than the reach of the taps, down to one pixel.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 40}}) {
        const int tiny = kit_make_surface(w, h, 1);
        fill(tiny, 0x80402010);
        kit_blur_image(tiny, 32, 1500);
        for (uint32_t p : surface(tiny).px) EXPECT_EQ(p, 0x80402010u);
    }
    kit_blur_image(-1, 8, 100);
}

TEST_F(RasterTest, HalveAveragesTwoByTwoRoundingDown) {
    const int pic = kit_make_surface(5, 3, 1);  // odd sizes: the last column and row are left out
    const uint32_t block[2][2] = {{0x01020304, 0x01020304}, {0x02030405, 0xFF000000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) set_pixel(pic, x, y, block[y][x]);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) set_pixel(pic, x, y, 0xFFFFFFFF);
    set_pixel(pic, 4, 0, 0x12345678);
    kit_halve_image(pic);
    // alpha (1+1+2+255)/4 = 64, red (2+2+3+0)/4 = 1, green (3+3+4)/4 = 2, blue (4+4+5)/4 = 3
    EXPECT_EQ(pixel(pic, 0, 0), 0x40010203u);
    EXPECT_EQ(pixel(pic, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(pic, 4, 0), 0x12345678u);  // outside the quarter: as it was

    // The thumbnail case: 266 x 200 into 133 x 100.
    const int thumb = kit_make_surface(266, 200, 0);
    randomize(thumb, 4);
    const Surface before = surface(thumb);
    kit_halve_image(thumb);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 133; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) sum += channel(before.px[size_t(2 * y + k / 2) * 266 + 2 * x + k % 2], c);
                ASSERT_EQ(channel(pixel(thumb, x, y), c), sum / 4);
            }
}

}  // namespace
