// Blending against the exact formulas, over random pixels of every kind.
#include <algorithm>
#include <cmath>

#include "platform/raster/raster.h"
#include "raster/raster_fixture.h"

namespace {

struct BlendCase {
    const char* name;
    int mode;
    int alpha;           // as given to set blend (clamped by the kit)
    int br, bg, bb;      // draw brightness
    bool source_alpha;   // the source surface has an alpha channel
    bool transparent;    // drawn with transparency
    bool dest_alpha;     // the target has an alpha channel
};

double clamp_alpha(int a) { return std::clamp(a, 0, 255) / 255.0; }

// The formulas, in double precision. Returns the expected pixel.
void expected(const BlendCase& k, uint32_t s, uint32_t d, double out[4]) {
    const double a = clamp_alpha(k.alpha);
    const double sa = (k.transparent && k.source_alpha) ? channel(s, 3) / 255.0 : 1.0;
    const double A = sa * a;
    const double bright[3] = {k.bb / 255.0, k.bg / 255.0, k.br / 255.0};
    for (int c = 0; c < 3; ++c) {
        const double S = channel(s, c) * bright[c], D = channel(d, c);
        double v = k.mode == KIT_BLEND_ALPHA ? S * A + D * (1 - A) : S * a + D * (1 - A);
        out[c] = std::min(v, 255.0);
    }
    const double Da = channel(d, 3);
    if (!k.dest_alpha)
        out[3] = 255;
    else if (k.mode == KIT_BLEND_ALPHA)
        out[3] = 255 * A * A + Da * (1 - A);
    else
        out[3] = std::min(255 * A + Da * (1 - A), 255.0);
}

class Blend : public RasterTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blend, EveryPixelWithinOneOfTheFormula) {
    const BlendCase& k = GetParam();
    const int n = 61;  // rows of vector blocks and a scalar tail
    const int src = kit_make_surface(n, n, k.source_alpha);
    const int dst = kit_make_surface(n, n, k.dest_alpha);
    randomize(src, 1);
    randomize(dst, 2);
    // A few extreme pixels: transparent, opaque, white, black.
    set_pixel(src, 0, 0, 0x00FFFFFF);
    set_pixel(src, 1, 0, 0xFFFFFFFF);
    set_pixel(src, 2, 0, 0xFF000000);
    set_pixel(dst, 3, 0, 0x00000000);
    const Surface before = surface(dst);

    kit_set_draw_target(dst);
    kit_set_blend(k.mode, k.alpha);
    kit_set_draw_brightness(k.br, k.bg, k.bb);
    kit_draw_image(0, 0, src, k.transparent);

    int worst = 0;
    for (int i = 0; i < n * n; ++i) {
        double want[4];
        expected(k, surface(src).px[i], before.px[i], want);
        for (int c = 0; c < 4; ++c) {
            int diff = int(std::ceil(std::abs(channel(surface(dst).px[i], c) - want[c]) - 1e-9));
            worst = std::max(worst, diff);
            ASSERT_LE(diff, 1) << "pixel " << i << " channel " << c << " want " << want[c] << " got "
                               << channel(surface(dst).px[i], c);
        }
    }
    EXPECT_LE(worst, 1);
}

constexpr int A = KIT_BLEND_ALPHA, P = KIT_BLEND_PREMULTIPLIED;

INSTANTIATE_TEST_SUITE_P(
    Formulas, Blend,
    ::testing::Values(
        BlendCase{"alpha_full_onto_alpha", A, 255, 255, 255, 255, true, true, true},
        BlendCase{"alpha_half_onto_alpha", A, 128, 255, 255, 255, true, true, true},
        BlendCase{"alpha_266_acts_as_255", A, 266, 255, 255, 255, true, true, true},
        BlendCase{"alpha_minus5_acts_as_0", A, -5, 255, 255, 255, true, true, true},
        BlendCase{"alpha_dimmed_onto_opaque", A, 200, 100, 150, 50, true, true, false},
        BlendCase{"alpha_opaque_source_drawn_opaque", A, 77, 255, 255, 255, true, false, true},
        BlendCase{"alpha_no_alpha_source", A, 31, 255, 200, 10, false, true, false},
        BlendCase{"premul_full_onto_alpha", P, 255, 255, 255, 255, true, true, true},
        BlendCase{"premul_fade_step", P, 45, 255, 255, 255, true, true, true},
        BlendCase{"premul_266_acts_as_255", P, 266, 255, 255, 255, true, true, false},
        BlendCase{"premul_minus5_acts_as_0", P, -5, 255, 255, 255, true, true, true},
        BlendCase{"premul_dimmed", P, 180, 30, 60, 90, true, true, true},
        BlendCase{"premul_drawn_opaque", P, 90, 255, 255, 255, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With 266 and -5 the pixels are identical to 255 and 0, not merely close.
TEST_F(RasterTest, BlendAlphaIsClampedExactly) {
    for (auto [given, acts_as] : {std::pair{266, 255}, std::pair{-5, 0}, std::pair{1000, 255}})
        for (int mode : {KIT_BLEND_ALPHA, KIT_BLEND_PREMULTIPLIED}) {
            const int src = kit_make_surface(32, 32, 1), a = kit_make_surface(32, 32, 1), b = kit_make_surface(32, 32, 1);
            randomize(src, 5);
            randomize(a, 6);
            randomize(b, 6);
            kit_set_blend(mode, given);
            kit_set_draw_target(a);
            kit_draw_image(0, 0, src, 1);
            kit_set_blend(mode, acts_as);
            kit_set_draw_target(b);
            kit_draw_image(0, 0, src, 1);
            EXPECT_EQ(surface(a).px, surface(b).px) << "alpha " << given << " mode " << mode;
        }
}

// An opaque picture at full alpha replaces the target exactly, as the last
// step of every fade relies on.
TEST_F(RasterTest, OpaqueDrawAtFullAlphaIsExact) {
    for (int mode : {KIT_BLEND_ALPHA, KIT_BLEND_PREMULTIPLIED}) {
        const int src = kit_make_surface(40, 30, 0), dst = kit_make_surface(40, 30, 1);
        randomize(src, 7);
        randomize(dst, 8);
        kit_set_draw_target(dst);
        kit_set_blend(mode, 255);
        kit_draw_image(0, 0, src, 0);
        EXPECT_EQ(surface(dst).px, surface(src).px);
    }
}

// Before the first set blend, drawing copies the pixels, alpha included;
// with transparency, colour-keyed pixels of a picture without alpha are
// skipped.
TEST_F(RasterTest, NoBlendCopiesPixelsAndAlpha) {
    const int layer = kit_make_surface(4, 1, 1);
    const int pic = kit_make_surface(4, 1, 1);
    set_pixel(pic, 0, 0, 0x00123456);
    set_pixel(pic, 1, 0, 0x80FF0000);
    set_pixel(pic, 2, 0, 0xFF00FF00);
    fill(layer, 0x11223344);
    kit_set_draw_target(layer);
    kit_draw_image(0, 0, pic, 1);
    EXPECT_EQ(pixel(layer, 0, 0), 0x00123456u);
    EXPECT_EQ(pixel(layer, 1, 0), 0x80FF0000u);
    EXPECT_EQ(pixel(layer, 2, 0), 0xFF00FF00u);  // pictures with alpha are never keyed
    EXPECT_EQ(pixel(layer, 3, 0), 0x00000000u);

    // Without transparency the source counts as opaque.
    kit_draw_image(0, 0, pic, 0);
    EXPECT_EQ(pixel(layer, 0, 0), 0xFF123456u);

    kit_set_color_key(0, 255, 0);
    const int opaque = as_loaded(kit_make_surface(3, 1, 0));
    set_pixel(opaque, 0, 0, 0xFF00FF00);
    set_pixel(opaque, 1, 0, 0xFF00FE00);
    set_pixel(opaque, 2, 0, 0xFF808080);
    fill(layer, 0x11223344);
    kit_draw_image(0, 0, opaque, 1);
    EXPECT_EQ(pixel(layer, 0, 0), 0x11223344u);  // keyed: skipped
    EXPECT_EQ(pixel(layer, 1, 0), 0xFF00FE00u);
    EXPECT_EQ(pixel(layer, 2, 0), 0xFF808080u);
    kit_draw_image(0, 0, opaque, 0);
    EXPECT_EQ(pixel(layer, 0, 0), 0xFF00FF00u);  // drawn opaque: the key counts for nothing

    // Brightness applies to the copy too, and leaves the source's alpha alone.
    kit_set_draw_brightness(128, 255, 0);
    kit_draw_image(0, 0, opaque, 0);
    EXPECT_EQ(pixel(layer, 2, 0), 0xFF408000u);
    kit_draw_image(0, 0, pic, 1);
    EXPECT_EQ(pixel(layer, 1, 0), 0x80800000u);
}

// In the blending modes a keyed pixel leaves the target alone, even in the
// premultiplied mode where a non-zero colour would otherwise be added.
TEST_F(RasterTest, ColourKeyUnderEveryMode) {
    kit_set_color_key(0, 255, 0);
    const int pic = as_loaded(kit_make_surface(2, 1, 0));
    set_pixel(pic, 0, 0, 0xFF00FF00);
    set_pixel(pic, 1, 0, 0xFF0000FF);
    for (int mode : {KIT_BLEND_ALPHA, KIT_BLEND_PREMULTIPLIED}) {
        const int layer = kit_make_surface(2, 1, 1);
        fill(layer, 0x40102030);
        kit_set_draw_target(layer);
        kit_set_blend(mode, 255);
        kit_draw_image(0, 0, pic, 1);
        EXPECT_EQ(pixel(layer, 0, 0), 0x40102030u) << mode;
        EXPECT_EQ(pixel(layer, 1, 0), 0xFF0000FFu) << mode;
        kit_draw_image(0, 0, pic, 0);
        EXPECT_EQ(pixel(layer, 0, 0), 0xFF00FF00u) << mode;
    }
}

// Fill box is an opaque colour under the blend state: at 255 full alpha, at a
// lower blend alpha less (the alpha channel receives (a)² + Dα(1 − a)).
TEST_F(RasterTest, FillBoxUnderTheBlendState) {
    const int layer = kit_make_surface(800, 600, 1);
    kit_set_draw_target(layer);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_fill_box(0, 0, 800, 600, kit_color(10, 20, 30));
    EXPECT_EQ(pixel(layer, 799, 599), 0xFF0A141Eu);
    kit_clear_draw_target();
    kit_set_blend(KIT_BLEND_ALPHA, 128);
    kit_fill_box(0, 0, 800, 600, kit_color(255, 255, 255));
    const uint32_t p = pixel(layer, 400, 300);
    EXPECT_NEAR(channel(p, 3), 255.0 * 128 / 255 * 128 / 255, 1);
    EXPECT_NEAR(channel(p, 0), 128, 1);
    // Partly outside and reversed rectangles are safe.
    kit_fill_box(-100, -100, 5, 5, 0);
    kit_fill_box(10, 10, 5, 5, 0);
    kit_fill_box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
}

// A drawing over the whole screen may write its result into other memory
// (and stream it past the caches): on every path of the row kernels that
// gives exactly the pixels of drawing in place.
TEST(BlendKernels, ResultElsewhereEqualsResultInPlace) {
    const int n = 67;  // vector blocks of 16 and 8 and a scalar tail
    std::mt19937 rng(11);
    PixelVector src(n), under(n), in_place(n), elsewhere(n);
    for (int mode : {KIT_BLEND_NONE, KIT_BLEND_ALPHA, KIT_BLEND_PREMULTIPLIED})
        for (int alpha : {255, 77})
            for (int flags = 0; flags < 32; ++flags) {
                BlendOp op;
                op.mode = mode;
                op.alpha = alpha;
                op.source_alpha = flags & 1;
                op.keyed = flags & 2;
                op.dest_alpha = flags & 4;
                op.stream = flags & 8;
                if (flags & 16) op.bright_r = 200, op.bright_g = 100, op.bright_b = 30;
                op.key = 0x00FF00;
                for (int i = 0; i < n; ++i) {
                    src[i] = i % 5 == 0 ? 0xFF00FF00u : uint32_t(rng());
                    under[i] = rng();
                }
                in_place = under;
                blend_row(in_place.data(), src.data(), n, op);
                blend_row_into(elsewhere.data(), under.data(), src.data(), n, op);
                blend_finish(op);
                EXPECT_EQ(elsewhere, in_place) << "mode " << mode << " alpha " << alpha << " flags " << flags;
            }
}

}  // namespace
