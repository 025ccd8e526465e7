// The render scale inside the kit: the program's drawing at k = 2 and 3,
// reduced back by k, is its drawing at k = 1; sizes are reported in the
// program's pixels; pictures are enlarged as squares, the key colour exact;
// BMPs keep the program's size; text keeps its layout while its
// glyphs and edges grow k times; and the scale the desktop picks from a
// display.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "kit/temp_dir.h"
#include "platform/fonts/fonts_internal.h"
#include "platform/providers/headless/headless.h"
#include "platform/providers/sdl/viewport.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/raster/raster.h"

namespace {

constexpr int game_w = 80, game_h = 60;  // a small screen keeps every comparison quick

void start_kit(int k) {
    headless_reset();
    kit_set_graphics_mode(game_w, game_h, 32, 60);
    kit_set_render_scale(k);
    ASSERT_EQ(kit_init(), 0);
    ASSERT_EQ(kit_render_scale(), k);
}

// The back buffer in the program's pixels: k x k blocks averaged, per channel.
std::vector<uint32_t> reduced_back_buffer() {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(KIT_BACK_BUFFER, &w, &h);
    const int k = w / game_w;
    std::vector<uint32_t> out(size_t(game_w) * game_h);
    for (int y = 0; y < game_h; ++y)
        for (int x = 0; x < game_w; ++x) {
            uint32_t p = 0;
            for (int c = 0; c < 32; c += 8) {
                int sum = 0;
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx) sum += int((px[size_t(y * k + dy) * w + x * k + dx] >> c) & 255);
                p |= uint32_t((sum + k * k / 2) / (k * k)) << c;
            }
            out[size_t(y) * game_w + x] = p;
        }
    return out;
}

struct Difference {
    int largest = 0;
    double mean = 0;  // over every channel of every pixel
};

Difference difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Difference d;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 24; c += 8) {
            const int one = std::abs(int((a[i] >> c) & 255) - int((b[i] >> c) & 255));
            d.largest = std::max(d.largest, one);
            d.mean += one;
        }
    d.mean /= 3.0 * double(a.size());
    return d;
}

// A picture of solid blocks made by the program, so that it is exact at any scale.
int blocks_picture(int w, int h, bool alpha) {
    const int s = kit_make_surface(w, h, alpha ? 1 : 0);
    kit_set_draw_target(s);
    kit_fill_box(0, 0, w, h, kit_color(200, 40, 40));
    kit_fill_box(1, 1, w / 2, h / 2, kit_color(20, 220, 60));
    kit_fill_box(w / 2, h / 3, w - 1, h - 2, kit_color(30, 30, 240));
    kit_set_draw_target(KIT_BACK_BUFFER);
    return s;
}

struct Drawing {
    const char* what;
    int largest;  // difference of a channel; 0: the same pixels exactly
    double mean;
    std::function<void()> draw;
};

const std::vector<Drawing>& drawings() {
    static const std::vector<Drawing> all = {
        {"fill and blend", 0, 0, [] {
             kit_fill_box(3, 4, 50, 30, kit_color(10, 100, 200));
             kit_set_blend(KIT_BLEND_ALPHA, 128);
             kit_fill_box(-5, 20, 40, 70, kit_color(250, 250, 0));
             kit_set_blend(KIT_BLEND_NONE, 255);
         }},
        {"pictures whole, in part and clipped", 0, 0, [] {
             const int p = blocks_picture(21, 13, false);
             kit_draw_image(5, 7, p, 0);
             kit_draw_image_part(40, 30, 3, 2, 15, 9, p, 0);
             kit_draw_image(70, -4, p, 0);
         }},
        {"a copy of the target into an image, and a cut of it", 0, 0, [] {
             kit_fill_box(0, 0, 40, 30, kit_color(90, 10, 160));
             kit_fill_box(10, 10, 20, 12, kit_color(255, 255, 255));
             const int image = kit_make_image(30, 20);
             kit_copy_target_to_image(5, 5, 35, 25, image);
             const int cut = kit_derive_image(4, 4, 12, 10, image);
             kit_draw_image(45, 35, image, 0);
             kit_draw_image(60, 2, cut, 0);
         }},
        {"quarter and half turns", 0, 0, [] {
             const int p = blocks_picture(20, 12, false);
             kit_draw_image_rotated(25, 25, 1.0, 3.14159265358979 / 2, p, 0);
             kit_draw_image_rotated(60, 40, 1.0, 3.14159265358979, p, 0);
         }},
        // Growing picks the nearest pixel, at k times finer steps: the pixels
        // where one block of the picture gives way to the next are mixed.
        {"stretched", 255, 2.0, [] {
             const int p = blocks_picture(20, 12, false);
             kit_draw_image_stretched(2, 2, 52, 27, p, 0);
             kit_draw_image_stretched(55, 30, 65, 36, p, 0);
         }},
        // Text rasterised k times larger: the anti-aliased edges differ, the
        // places do not (a glyph a pixel off moves the mean several levels).
        {"text across and set vertically", 255, 2.0, [] {
             const int font = kit_create_font(sjis("ＭＳ ゴシック").c_str(), 24, 4, KIT_FONT_AA_EDGE);
             kit_fill_box(0, 0, game_w, game_h, kit_color(40, 60, 90));
             kit_draw_text_font(2, 2, kit_color(255, 255, 255), font, "%s", sjis("漢字ー").c_str());
             kit_draw_char_vertical(50, 30, kit_color(255, 255, 255), font, sjis("ー").c_str());
             kit_draw_char_vertical(20, 32, kit_color(255, 255, 255), font, sjis("「").c_str());
         }},
        // Blurred at the program's size and enlarged again.
        {"blurred", 0, 0, [] {
             const int p = blocks_picture(64, 48, false);
             kit_blur_image(p, 8, 100);
             kit_draw_image(8, 6, p, 0);
         }},
    };
    return all;
}

TEST(RenderScale, DrawingAtEveryScaleReducesToTheDrawingAtOne) {
    for (const Drawing& d : drawings()) {
        start_kit(1);
        d.draw();
        const std::vector<uint32_t> one = reduced_back_buffer();
        for (int k : {2, 3}) {
            SCOPED_TRACE(std::string(d.what) + " at scale " + std::to_string(k));
            start_kit(k);
            d.draw();
            const Difference diff = difference(reduced_back_buffer(), one);
            EXPECT_LE(diff.largest, d.largest);
            EXPECT_LE(diff.mean, d.mean);
        }
    }
    kit_end();
}

TEST(RenderScale, SizesAndPositionsAreTheProgramsAndPixelsAreKTimes) {
    start_kit(3);
    const int s = kit_make_surface(10, 7, 1);
    int w = 0, h = 0;
    ASSERT_EQ(kit_image_size(s, &w, &h), 0);
    EXPECT_EQ(w * 100 + h, 1007);
    ASSERT_NE(kit_image_pixels(s, &w, &h), nullptr);
    EXPECT_EQ(w * 100 + h, 3021);
    ASSERT_EQ(kit_image_size(KIT_BACK_BUFFER, &w, &h), 0);
    EXPECT_EQ(w * 100 + h, game_w * 100 + game_h);
    // A box of the program's pixels covers exactly k times as many of the kit's.
    kit_set_draw_target(s);
    kit_fill_box(2, 1, 4, 2, kit_color(255, 255, 255));
    const uint32_t* px = kit_image_pixels(s, &w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(px[y * w + x] == 0xFFFFFFFFu, x >= 6 && x < 12 && y >= 3 && y < 6) << x << "," << y;
    // Sizes past the kit's limit once multiplied are refused, not wrapped.
    EXPECT_EQ(kit_make_surface(10000, 10, 0), -1);
    EXPECT_EQ(kit_make_image(10, 1 << 30), -1);
    kit_end();
}

TEST(RenderScale, PicturesAreEnlargedAsSquaresAndTheKeyStaysExact) {
    TempDir dir;
    const std::string path = dir.path("three.bmp");
    start_kit(1);
    const int s = kit_make_surface(3, 2, 0);
    kit_set_draw_target(s);
    kit_fill_box(0, 0, 1, 2, kit_color(0, 0, 0));
    kit_fill_box(1, 0, 2, 2, kit_color(0, 255, 0));  // the key
    kit_fill_box(2, 0, 3, 2, kit_color(255, 255, 255));
    ASSERT_EQ(kit_save_bmp(0, 0, 3, 2, path.c_str()), 0);
    kit_end();
    for (int k : {2, 3}) {
        start_kit(k);
        kit_set_color_key(0, 255, 0);
        const int p = kit_load_image(path.c_str());
        int w = 0, h = 0;
        ASSERT_EQ(kit_image_size(p, &w, &h), 0);
        EXPECT_EQ(w * 100 + h, 302);
        const uint32_t* px = kit_image_pixels(p, &w, &h);
        ASSERT_EQ(w * 100 + h, 3 * k * 100 + 2 * k);
        const uint32_t want[] = {0xFF000000u, 0xFF00FF00u, 0xFFFFFFFFu};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(px[y * w + x], want[x / k]) << k << ": " << x << "," << y;
        // Drawn with transparency, the key's square leaves the target as it was.
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_fill_box(0, 0, 10, 10, kit_color(9, 9, 9));
        kit_draw_image(1, 1, p, 1);
        px = kit_image_pixels(KIT_BACK_BUFFER, &w, &h);
        EXPECT_EQ(px[size_t(2 * k) * w + 2 * k] & 0xFFFFFFu, 0x090909u);
        kit_end();
    }
}

TEST(RenderScale, BmpKeepsTheProgramsSizeWithBlocksAveraged) {
    start_kit(2);
    const int s = kit_make_surface(4, 2, 0);
    Surface* kit = kit_surface(s);
    ASSERT_NE(kit, nullptr);
    // The top-left block of the kit's pixels: three white, one black.
    kit->px[0] = kit->px[1] = kit->px[8] = 0xFFFFFFFFu;
    kit->px[9] = 0xFF000000u;
    kit_set_draw_target(s);
    std::vector<uint8_t> bmp(size_t(kit_bmp_size(4, 2)));
    ASSERT_EQ(kit_encode_bmp(0, 0, 4, 2, bmp.data()), int(bmp.size()));
    EXPECT_EQ(bmp[18] | bmp[19] << 8, 4);  // width
    EXPECT_EQ(bmp[22] | bmp[23] << 8, 2);  // height
    // Rows are bottom-up: the top row is the second, 12 bytes each.
    EXPECT_EQ(bmp[54 + 12], 191);
    EXPECT_EQ(bmp[54 + 12 + 3], 0);
    kit_end();
}

// The face the font tests use.
int fixture_font(int type) { return kit_create_font(sjis("ＭＳ ゴシック").c_str(), 24, 4, type); }

TEST(RenderScale, TextKeepsItsLayoutWhileItsGlyphsAndEdgesGrow) {
    const char* text = "\x82\xa0\x82\xa2" "Ab";  // two kana and two Latin letters
    struct Seen {
        int width, ascent, glyph_h, edge_pixels;
    };
    auto look = [&](int k) {
        start_kit(k);
        const int plain = fixture_font(KIT_FONT_AA), edged = fixture_font(KIT_FONT_AA_EDGE);
        Seen s{kit_text_width(plain, text), font_ascent(plain), 0, 0};
        constexpr uint16_t ta = 0x9363;  // 田: straight strokes that fill the cell
        const GlyphView g = font_glyph(plain, ta, kit_color(255, 255, 255), 0);
        if (g.image) s.glyph_h = g.image->h;
        // The edge across the three upright strokes of 田, a quarter of the way down.
        const GlyphView e = font_glyph(edged, ta, kit_color(255, 255, 255), kit_color(0, 0, 0));
        if (e.image) {
            const Surface& im = *e.image;
            for (int x = 0; x < im.w; ++x) {
                const uint32_t p = im.px[size_t(im.h / 4) * im.w + x];
                if ((p >> 24) > 128 && (p & 0xFF) < 64) ++s.edge_pixels;  // mostly edge: dark and covering
            }
        }
        kit_end();
        return s;
    };
    const Seen one = look(1);
    if (one.glyph_h == 0) GTEST_SKIP() << "no font face on this machine";
    for (int k : {2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        const Seen big = look(k);
        EXPECT_EQ(big.width, one.width);
        EXPECT_EQ(big.ascent, one.ascent);
        EXPECT_NEAR(big.glyph_h, k * one.glyph_h, k + 1);
        EXPECT_GT(one.edge_pixels, 0);
        EXPECT_NEAR(big.edge_pixels, k * one.edge_pixels, 2 * k);
    }
}

TEST(RenderScale, TheDesktopPicksTheSmallestScaleThatCoversFullscreen) {
    struct Case {
        int screen_w, screen_h, k;
    } cases[] = {
        {800, 600, 1},  {640, 480, 1},   {1024, 768, 2},  {1366, 768, 2},  {1920, 1080, 2},
        {1600, 1200, 2}, {2560, 1440, 3}, {3840, 2160, 3}, {7680, 4320, 3}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render_scale_for(800, 600, c.screen_w, c.screen_h, 3), c.k) << c.screen_w << "x" << c.screen_h;
}

// A window showing the frame at a fraction of its size: reduced by a whole
// factor first while the view is at most half the frame, the rest left to
// the scaler (at most a halving).
TEST(RenderScale, TheFrameIsReducedWhileTheViewIsHalfItOrLess) {
    struct Case {
        int view_w, view_h, frame_w, frame_h, max_r, r;
    } cases[] = {
        {800, 600, 2400, 1800, 3, 3},  {800, 600, 1600, 1200, 2, 2},  {1200, 900, 2400, 1800, 3, 2},
        {1000, 750, 2400, 1800, 3, 2}, {1440, 1080, 1600, 1200, 2, 1}, {1600, 1200, 2400, 1800, 3, 1},
        {400, 300, 2400, 1800, 3, 3},  {800, 600, 800, 600, 1, 1},     {600, 450, 2400, 1800, 2, 2},
        {800, 600, 2401, 1800, 3, 1},  {0, 0, 2400, 1800, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_reduction_for(Viewport{0, 0, c.view_w, c.view_h}, c.frame_w, c.frame_h, c.max_r), c.r)
            << c.view_w << "x" << c.view_h << " of " << c.frame_w << "x" << c.frame_h;
}

// The reduction a window shows is the one the BMP writer makes: each block's
// rounded mean, over any rectangle of the reduced picture.
TEST(RenderScale, FrameReductionAveragesBlocksAsTheBmpWriterDoes) {
    std::mt19937 rng(5);
    for (int r : {2, 3}) {
        Surface frame;
        frame.w = 16 * r;
        frame.h = 10 * r;
        frame.px.resize(size_t(frame.w) * frame.h);
        for (auto& p : frame.px) p = rng();
        std::vector<uint32_t> want(16 * 10), got(16 * 10, 0u);
        reduce_block(frame, 0, 0, 16, 10, r, want.data());
        raster_reduce_rect(frame, r, 0, 0, 16, 10, got.data(), 16);
        EXPECT_EQ(got, want) << "r " << r;
        // A rectangle changes only its own pixels; one reaching past the
        // picture is clipped.
        std::vector<uint32_t> part(16 * 10, 7u);
        raster_reduce_rect(frame, r, 3, 2, 40, 5, part.data(), 16);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(part[size_t(y) * 16 + x], x >= 3 && y >= 2 && y < 5 ? want[size_t(y) * 16 + x] : 7u)
                    << "r " << r << " at " << x << "," << y;
    }
}

TEST(RenderScale, ChosenOnlyWhenLeftToTheProviderAndBackToOneAfterTheKit) {
    headless_reset();
    kit_set_graphics_mode(game_w, game_h, 32, 60);
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(kit_render_scale(), 1);  // headless, nothing asked: 1
    int w = 0;
    kit_image_pixels(KIT_BACK_BUFFER, &w, nullptr);
    EXPECT_EQ(w, game_w);
    kit_end();
    kit_set_render_scale(9);  // clamped
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(kit_render_scale(), 3);
    kit_end();
    EXPECT_EQ(kit_render_scale(), 1);
    headless_reset();
}

}  // namespace
