// Handles, targets, the copy rule, clipping, the turned and stretched draws.
#include <climits>
#include <cmath>

#include "platform/raster/raster.h"
#include "raster/raster_fixture.h"

namespace {

constexpr double QUARTER_TURN = double(float(1.5707963267948966));

// Every pixel of a picture distinct, opaque.
void number_pixels(int handle) {
    Surface* s = kit_surface(handle);
    for (size_t i = 0; i < s->px.size(); ++i) s->px[i] = 0xFF000000u | uint32_t(i + 1);
}

TEST_F(RasterTest, HandlesCountFromOneAndRestartWithTheKit) {
    const int a = kit_make_surface(10, 10, 1);
    const int b = kit_make_image(10, 10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    kit_delete_image(a);
    kit_delete_image(a);   // already deleted: ignored
    kit_delete_image(-1);  // failed handle: ignored
    kit_delete_image(KIT_BACK_BUFFER);
    EXPECT_EQ(kit_image_size(a, nullptr, nullptr), -1);
    EXPECT_NE(kit_make_surface(1, 1, 0), a);  // a stale handle never names a newer picture
    int w = 0, h = 0;
    EXPECT_EQ(kit_image_size(KIT_BACK_BUFFER, &w, &h), 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(kit_image_has_alpha(b), 0);
    EXPECT_EQ(kit_image_has_alpha(-1), -1);
    for (auto [mw, mh] : {std::pair{0, 10}, std::pair{-5, 5}, std::pair{20000, 1}, std::pair{16384, 16384}})
        EXPECT_EQ(kit_make_surface(mw, mh, 1), -1) << mw << "x" << mh;
    kit_end();
    headless_reset();
    kit_set_graphics_mode(800, 600, 32, 60);
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(kit_make_surface(10, 10, 1), 1);
    EXPECT_EQ(kit_draw_target(), KIT_BACK_BUFFER);
    EXPECT_EQ(pixel(KIT_BACK_BUFFER, 0, 0), 0xFF000000u);
}

TEST_F(RasterTest, NewSurfacesAndClearedTargets) {
    const int with = kit_make_surface(3, 3, 1), without = kit_make_surface(3, 3, 0);
    EXPECT_EQ(pixel(with, 1, 1), 0x00000000u);
    EXPECT_EQ(pixel(without, 1, 1), 0xFF000000u);
    fill(with, 0xFFFFFFFF);
    kit_set_draw_target(with);
    kit_clear_draw_target();
    EXPECT_EQ(pixel(with, 2, 2), 0x00000000u);
    // After clearing, untargeted drawing still goes to the cleared surface.
    kit_fill_box(0, 0, 800, 600, kit_color(1, 2, 3));
    EXPECT_EQ(pixel(with, 0, 0), 0xFF010203u);
}

// A picture made by make image receives copies but is never drawn on.
TEST_F(RasterTest, ImagesAreNeverDrawTargets) {
    const int img = kit_make_image(4, 4);
    kit_set_draw_target(img);
    kit_fill_box(0, 0, 4, 4, kit_color(255, 255, 255));
    kit_clear_draw_target();
    EXPECT_EQ(pixel(img, 0, 0), 0xFF000000u);
    // A deleted or failed target draws nowhere.
    const int layer = kit_make_surface(4, 4, 1);
    kit_set_draw_target(layer);
    kit_delete_image(layer);
    kit_fill_box(0, 0, 4, 4, 0);
    kit_set_draw_target(-1);
    kit_fill_box(0, 0, 4, 4, 0);
    kit_draw_image(0, 0, img, 0);
}

TEST_F(RasterTest, CopyTargetIntoImageNeedsTheExactSize) {
    const int backing = kit_make_surface(50, 50, 1);
    number_pixels(KIT_FRONT_BUFFER);
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(100, 200, 150, 250, backing);
    EXPECT_EQ(pixel(backing, 0, 0), pixel(KIT_FRONT_BUFFER, 100, 200));
    EXPECT_EQ(pixel(backing, 49, 49), pixel(KIT_FRONT_BUFFER, 149, 249));

    kit_set_draw_target(backing);
    kit_clear_draw_target();
    kit_set_draw_target(KIT_FRONT_BUFFER);
    struct { int x1, y1, x2, y2; } wrong[] = {
        {100, 200, 151, 250},  // one pixel too wide
        {100, 200, 150, 249},  // too short
        {780, 0, 830, 50},     // the right size, leaving the target
        {-10, 0, 40, 50},
        {INT_MAX - 10, 0, INT_MIN + 39, 50},
    };
    for (auto r : wrong) {
        kit_copy_target_to_image(r.x1, r.y1, r.x2, r.y2, backing);
        EXPECT_EQ(pixel(backing, 0, 0), 0u) << r.x1 << "," << r.y1;
    }
}

// A picture drawn without transparency covers its whole rectangle, alpha 0 and
// key colour included; with transparency its alpha or key decides.
TEST_F(RasterTest, TransparencyKeyAndOpaqueDrawing) {
    kit_set_color_key(0, 255, 0);
    const int keyed = as_loaded(kit_make_surface(2, 1, 0)), clear = kit_make_surface(2, 1, 1);
    set_pixel(keyed, 0, 0, 0xFF00FF00);
    set_pixel(keyed, 1, 0, 0xFFFF0000);
    set_pixel(clear, 0, 0, 0x0000FF00);
    set_pixel(clear, 1, 0, 0xFF0000FF);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    struct Case {
        int handle;
        int transparent;
        uint32_t first;
    } cases[] = {
        {keyed, 1, 0xFF202020}, {keyed, 0, 0xFF00FF00}, {clear, 1, 0xFF202020}, {clear, 0, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        fill(KIT_BACK_BUFFER, 0xFF202020);
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_draw_image(10, 10, c.handle, c.transparent);
        EXPECT_EQ(pixel(KIT_BACK_BUFFER, 10, 10), c.first) << c.handle << " " << c.transparent;
        EXPECT_EQ(pixel(KIT_BACK_BUFFER, 11, 10), pixel(c.handle, 1, 0) | 0xFF000000u);
        EXPECT_EQ(pixel(KIT_BACK_BUFFER, 12, 10), 0xFF202020u);
    }
}

// The program turns 29 x 29 cells and the 100 x 100 glyph surface a quarter
// turn clockwise: source pixel (u, v) lands at (cx - (v - h/2), cy + (u - w/2)).
TEST_F(RasterTest, QuarterTurnMapsPixelsOneToOne) {
    for (auto [size, cx, cy] : {std::tuple{29, 200, 100}, std::tuple{100, 382, 150}}) {
        const int pic = kit_make_surface(size, size, 1);
        number_pixels(pic);
        fill(KIT_BACK_BUFFER, 0xFF000000);
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
        kit_draw_image_rotated(cx, cy, 1.0, QUARTER_TURN, pic, 1);
        const int half = size / 2;
        int covered = 0, x1 = INT_MAX, x2 = INT_MIN, y1 = INT_MAX, y2 = INT_MIN;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (pixel(KIT_BACK_BUFFER, x, y) != 0xFF000000u) {
                    ++covered;
                    x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
                }
        EXPECT_EQ(covered, size * size);
        EXPECT_EQ(x1, cx - (size - 1 - half));
        EXPECT_EQ(x2, cx + half);
        EXPECT_EQ(y1, cy - half);
        EXPECT_EQ(y2, cy + (size - 1 - half));
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
                ASSERT_EQ(pixel(KIT_BACK_BUFFER, cx - (v - half), cy + (u - half)), pixel(pic, u, v)) << u << "," << v;
    }
}

// Quarter turns take whole-number steps; they must find exactly the pixels
// that turning each target pixel's centre back into the source finds (the
// mapping of every other angle, written out here), at every render scale,
// either way round, for odd and even sizes, partly off the target, and onto
// itself.
TEST(TurnedDrawing, QuarterTurnsFindThePixelsOfTheGeneralMapping) {
    constexpr int game_w = 64, game_h = 48;
    struct Case {
        int w, h, cx, cy;
        double angle;
    } cases[] = {
        {29, 29, 20, 15, QUARTER_TURN},  {10, 7, 3, 40, QUARTER_TURN},  {7, 10, 60, -2, -QUARTER_TURN},
        {16, 9, 31, 24, -QUARTER_TURN},  {5, 3, 0, 0, QUARTER_TURN},     {13, 12, 40, 20, 0.4},
    };
    for (int k : {1, 2, 3})
        for (const Case& c : cases)
            for (bool onto_itself : {false, true}) {
                headless_reset();
                kit_set_graphics_mode(game_w, game_h, 32, 60);
                kit_set_render_scale(k);
                ASSERT_EQ(kit_init(), 0);
                const int pic = onto_itself ? kit_make_surface(game_w, game_h, 0) : kit_make_surface(c.w, c.h, 0);
                Surface& src = *kit_surface(pic);
                for (size_t i = 0; i < src.px.size(); ++i) src.px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
                const Surface before = src;
                const int target = onto_itself ? pic : kit_make_surface(game_w, game_h, 0);
                Surface& dst = *kit_surface(target);
                if (!onto_itself) std::fill(dst.px.begin(), dst.px.end(), 0xFF123456u);
                const Surface under = dst;
                kit_set_draw_target(target);
                kit_set_blend(KIT_BLEND_NONE, 255);
                kit_draw_image_rotated(c.cx, c.cy, 1.0, c.angle, pic, 0);
                // The mapping, as a target pixel's centre turned back.
                const double cs = std::cos(c.angle), sn = std::sin(c.angle);
                const int pw = before.w / k, ph = before.h / k;
                int differing = 0, drawn = 0;
                for (int y = 0; y < dst.h; ++y)
                    for (int x = 0; x < dst.w; ++x) {
                        const double rx = (x + 0.5) / k - c.cx - 0.5, ry = (y + 0.5) / k - c.cy - 0.5;
                        const double u = (cs * rx + sn * ry + pw / 2 + 0.5) * k;
                        const double v = (-sn * rx + cs * ry + ph / 2 + 0.5) * k;
                        const bool inside = u >= 0 && v >= 0 && u < before.w && v < before.h;
                        const uint32_t want = inside ? before.px[size_t(v) * before.w + size_t(u)]
                                                     : under.px[size_t(y) * dst.w + x];
                        drawn += inside;
                        differing += dst.px[size_t(y) * dst.w + x] != want;
                    }
                EXPECT_GT(drawn, 0);
                EXPECT_EQ(differing, 0) << "k " << k << ", " << c.w << "x" << c.h << " at " << c.cx << "," << c.cy
                                        << " turned " << c.angle << (onto_itself ? ", onto itself" : "");
                kit_end();
            }
}

// Other angles: no turn places the picture with its centre on (cx, cy); a half
// turn mirrors it through the centre; scale 2 doubles each pixel.
TEST_F(RasterTest, TurnsAtOtherAnglesAndScales) {
    const int pic = kit_make_surface(5, 3, 1);
    number_pixels(pic);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image_rotated(50, 50, 1.0, 0.0, pic, 1);
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 5; ++u) EXPECT_EQ(pixel(KIT_BACK_BUFFER, 48 + u, 49 + v), pixel(pic, u, v));
    kit_draw_image_rotated(150, 50, 1.0, M_PI, pic, 1);
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 5; ++u) EXPECT_EQ(pixel(KIT_BACK_BUFFER, 150 - (u - 2), 50 - (v - 1)), pixel(pic, u, v));
    kit_draw_image_rotated(250, 50, 2.0, 0.0, pic, 1);
    EXPECT_EQ(pixel(KIT_BACK_BUFFER, 250, 50), pixel(pic, 2, 1));
    EXPECT_EQ(pixel(KIT_BACK_BUFFER, 249, 49), pixel(pic, 2, 1));
    EXPECT_EQ(pixel(KIT_BACK_BUFFER, 246, 48), pixel(pic, 0, 0));
    // Far away, huge, tiny or invalid values draw nothing and stay in bounds.
    const Surface before = surface(KIT_BACK_BUFFER);
    kit_draw_image_rotated(INT_MAX, INT_MIN, 1.0, 1.0, pic, 1);
    kit_draw_image_rotated(0, 0, 0.0, 1.0, pic, 1);
    kit_draw_image_rotated(0, 0, NAN, 1.0, pic, 1);
    kit_draw_image_rotated(0, 0, 1.0, INFINITY, pic, 1);
    EXPECT_EQ(surface(KIT_BACK_BUFFER).px, before.px);
    kit_draw_image_rotated(400, 300, 1e6, 0.3, pic, 1);
    kit_draw_image_rotated(400, 300, 1e300, 0.3, pic, 1);
}

TEST_F(RasterTest, DrawingIsClippedToTheTarget) {
    const int pic = kit_make_surface(20, 20, 0);
    number_pixels(pic);
    const int layer = kit_make_surface(30, 30, 1);
    kit_set_draw_target(layer);
    kit_draw_image(-5, 25, pic, 0);  // hangs over the left and bottom edges
    EXPECT_EQ(pixel(layer, 0, 25), pixel(pic, 5, 0));
    EXPECT_EQ(pixel(layer, 14, 29), pixel(pic, 19, 4));
    EXPECT_EQ(pixel(layer, 15, 25), 0u);
    EXPECT_EQ(pixel(layer, 0, 24), 0u);
    const Surface before = surface(layer);
    kit_draw_image(INT_MAX, INT_MAX, pic, 0);
    kit_draw_image(INT_MIN, INT_MIN, pic, 0);
    kit_draw_image_part(0, 0, 5, 5, -3, 4, pic, 0);
    kit_draw_image_part(0, 0, 5, 5, 4, INT_MIN, pic, 0);
    kit_draw_image_part(0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, pic, 0);
    kit_draw_image_part(INT_MIN, 0, INT_MIN, 0, INT_MAX, 5, pic, 0);
    kit_draw_image_stretched(10, 10, 5, 20, pic, 0);
    kit_draw_image_stretched(INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5, pic, 0);
    EXPECT_EQ(surface(layer).px, before.px);
    // A part reaching past the picture draws only the part that exists.
    kit_draw_image_part(0, 0, 15, 15, 10, 10, pic, 0);
    EXPECT_EQ(pixel(layer, 4, 4), pixel(pic, 19, 19));
    EXPECT_EQ(pixel(layer, 5, 5), before.px[5 * 30 + 5]);
    // Stretching over an enormous rectangle resamples only what is visible.
    kit_draw_image_stretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, pic, 0);
}

TEST_F(RasterTest, StretchedAveragesWhenShrinking) {
    const int pic = kit_make_surface(800, 600, 0);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) set_pixel(pic, x, y, x < 400 ? 0xFFFF0000u : ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u));
    const int thumb = kit_make_surface(266, 200, 0);
    kit_set_draw_target(thumb);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image_stretched(0, 0, 266, 200, pic, 0);
    EXPECT_EQ(pixel(thumb, 10, 10), 0xFFFF0000u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(channel(pixel(thumb, 250, 100), c), 128, 32);
    // Growing repeats pixels.
    kit_draw_image_stretched(0, 0, 16, 12, kit_derive_image(398, 0, 4, 3, pic), 0);
    EXPECT_EQ(pixel(thumb, 7, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(thumb, 8, 0), 0xFF000000u);
    EXPECT_EQ(pixel(thumb, 12, 0), 0xFFFFFFFFu);
}

TEST_F(RasterTest, DerivedImageCopiesTheRectangle) {
    const int src = kit_make_surface(100, 100, 1);
    number_pixels(src);
    const int cell = kit_derive_image(5, 0, 29, 29, src);
    ASSERT_GT(cell, 0);
    EXPECT_EQ(pixel(cell, 0, 0), pixel(src, 5, 0));
    EXPECT_EQ(pixel(cell, 28, 28), pixel(src, 33, 28));
    fill(src, 0);
    EXPECT_NE(pixel(cell, 0, 0), 0u);  // its own pixels
    kit_delete_image(cell);
    EXPECT_NE(kit_surface(src), nullptr);
    // Reaching past the source: the missing part is transparent black.
    number_pixels(src);
    const int edge = kit_derive_image(90, 95, 20, 10, src);
    EXPECT_EQ(pixel(edge, 0, 0), pixel(src, 90, 95));
    EXPECT_EQ(pixel(edge, 10, 0), 0u);
    EXPECT_EQ(pixel(edge, 0, 5), 0u);
    EXPECT_EQ(kit_derive_image(0, 0, 0, 5, src), -1);
    EXPECT_EQ(kit_derive_image(0, 0, 5, 5, -1), -1);
    EXPECT_GT(kit_derive_image(INT_MAX, INT_MIN, 3, 3, src), 0);
    kit_set_draw_target(kit_derive_image(0, 0, 5, 5, src));
    EXPECT_EQ(kit_draw_target() > 0, true);
    kit_fill_box(0, 0, 5, 5, 0xFFFFFF);
    EXPECT_EQ(pixel(kit_draw_target(), 0, 0), pixel(src, 0, 0));  // derived pictures are not targets
}

// Drawing a surface onto itself reads the pixels as they were.
TEST_F(RasterTest, DrawingOntoItself) {
    const int s = kit_make_surface(4, 4, 0);
    number_pixels(s);
    const Surface before = surface(s);
    kit_set_draw_target(s);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(1, 1, s, 0);
    EXPECT_EQ(pixel(s, 3, 3), before.px[2 * 4 + 2]);
    EXPECT_EQ(pixel(s, 1, 1), before.px[0]);
}

TEST_F(RasterTest, BackBufferDirtyRectangleAndWork) {
    raster_take_back_buffer_dirty();
    const int pic = kit_make_surface(10, 10, 0);
    kit_set_draw_target(KIT_BACK_BUFFER);
    const uint64_t work = kit_work_count();
    kit_draw_image(100, 50, pic, 0);
    kit_draw_image(-5, 590, pic, 0);
    EXPECT_EQ(kit_work_count(), work + 2);
    DirtyRect d = raster_take_back_buffer_dirty();
    EXPECT_EQ(d.x1, 0);
    EXPECT_EQ(d.y1, 50);
    EXPECT_EQ(d.x2, 110);
    EXPECT_EQ(d.y2, 600);
    d = raster_take_back_buffer_dirty();
    EXPECT_GE(d.x1, d.x2);
    kit_set_draw_target(pic);
    kit_fill_box(0, 0, 10, 10, 0);
    d = raster_take_back_buffer_dirty();
    EXPECT_GE(d.x1, d.x2);  // other targets leave the back buffer clean
}

// Glyph images without a handle are drawn like a part of a picture.
TEST_F(RasterTest, BlitOfAHandlelessSurface) {
    Surface glyph;
    glyph.w = 3;
    glyph.h = 2;
    glyph.alpha = true;
    glyph.px = {0xFFFFFFFF, 0x80808080, 0, 0x40404040, 0, 0xFFFFFFFF};
    const int layer = kit_make_surface(10, 10, 1);
    kit_set_draw_target(layer);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    raster_blit(glyph, 1, 0, 2, 2, 4, 4, true);
    EXPECT_EQ(pixel(layer, 4, 4), 0x80808080u);
    EXPECT_EQ(pixel(layer, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(layer, 3, 4), 0u);
    Surface broken;
    broken.w = 100;
    broken.h = 100;  // no pixels behind it
    raster_blit(broken, 0, 0, 100, 100, 0, 0, true);
}

}  // namespace
