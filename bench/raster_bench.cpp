// The raster core's hot paths at the sizes the program uses them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if VELMORA_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "peers/peers.h"

namespace {

// A running kit with two random 800 x 600 surfaces, one with alpha.
struct Kit {
    int scene = -1, layer = -1;
    Kit() {
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        kit_init();
        scene = kit_make_surface(800, 600, 0);
        layer = kit_make_surface(800, 600, 1);
        std::mt19937 rng(1);
        for (int h : {scene, layer})
            for (auto& p : kit_surface(h)->px) p = rng() | (h == scene ? 0xFF000000u : 0u);
    }
    ~Kit() { kit_end(); }
};

void draw_full(benchmark::State& state, int mode, int alpha, bool transparent, bool dimmed) {
    Kit kit;
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(mode, alpha);
    if (dimmed) kit_set_draw_brightness(160, 160, 160);
    const int src = transparent ? kit.layer : kit.scene;
    for (auto _ : state) {
        kit_draw_image(0, 0, src, transparent);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}

// A fade step: the opaque scene at a partial alpha over the back buffer.
void BM_DrawAlphaOpaque(benchmark::State& s) { draw_full(s, KIT_BLEND_ALPHA, 128, false, false); }
// A straight-alpha layer (the message frame) drawn with transparency.
void BM_DrawAlphaLayer(benchmark::State& s) { draw_full(s, KIT_BLEND_ALPHA, 200, true, false); }
// A premultiplied layer (the page's text) drawn with transparency.
void BM_DrawPremultipliedLayer(benchmark::State& s) { draw_full(s, KIT_BLEND_PREMULTIPLIED, 255, true, false); }
// The background at the dimming brightness.
void BM_DrawAlphaDimmed(benchmark::State& s) { draw_full(s, KIT_BLEND_ALPHA, 255, false, true); }
// The plain copy before any blend was set.
void BM_DrawNoBlend(benchmark::State& s) { draw_full(s, KIT_BLEND_NONE, 255, true, false); }

// Peer of the plain copy: memcpy of the same bytes between two arrays.
void BM_Peer_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(800 * 600, 0xFF102030u), to(800 * 600, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}

#if VELMORA_HAVE_PIXMAN
// Peer of the blend: pixman's OVER of a premultiplied 800 x 600 a8r8g8b8 layer
// with random pixels onto an opaque one.
void BM_Peer_PixmanOver(benchmark::State& state) {
    std::vector<uint32_t> src(800 * 600), dst(800 * 600);
    std::mt19937 rng(1);
    for (auto& p : src) {
        const uint32_t a = rng() & 255, r = (rng() & 255) * a / 255, g = (rng() & 255) * a / 255, b = (rng() & 255) * a / 255;
        p = a << 24 | r << 16 | g << 8 | b;
    }
    for (auto& p : dst) p = rng() | 0xFF000000u;
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, src.data(), 800 * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, dst.data(), 800 * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, 800, 600);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
#endif

void BM_FillBox(benchmark::State& state) {
    Kit kit;
    kit_set_draw_target(kit.layer);
    kit_set_blend(KIT_BLEND_ALPHA, 100);
    for (auto _ : state) kit_fill_box(0, 0, 800, 600, kit_color(255, 255, 255));
}

void blur(benchmark::State& state, int width, int strength) {
    Kit kit;
    for (auto _ : state) kit_blur_image(kit.layer, width, strength);
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
void BM_Blur8_100(benchmark::State& s) { blur(s, 8, 100); }
void BM_Blur32_1500(benchmark::State& s) { blur(s, 32, 1500); }

// Peer of the 32-wide blur: the same 61 weights (the centre, then w(j) / 2 at
// distances 2j - 1 and 2j) in a textbook separable float Gaussian.
void BM_Peer_Gaussian61(benchmark::State& state) {
    constexpr int taps = 16, radius = 2 * taps - 2;
    const double sigma2 = 15.0;
    double w[taps], sum = 0;
    for (int j = 0; j < taps; ++j) {
        w[j] = std::exp(-double(j) * j / (2 * sigma2));
        sum += j ? 2 * w[j] : w[j];
    }
    float kernel[2 * radius + 1];
    kernel[radius] = float(w[0] / sum);
    for (int j = 1; j < taps; ++j)
        for (int d : {2 * j - 1, 2 * j}) kernel[radius - d] = kernel[radius + d] = float(w[j] / sum / 2);
    std::vector<uint32_t> px(800 * 600);
    std::mt19937 rng(1);
    for (auto& p : px) p = rng();
    PeerGaussian scratch;
    for (auto _ : state) {
        peer_gaussian(scratch, px.data(), 800, 600, kernel, radius);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}

void BM_HalveThumbnail(benchmark::State& state) {
    Kit kit;
    const int thumb = kit_make_surface(266, 200, 0);
    kit_set_draw_target(thumb);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    for (auto _ : state) {
        kit_draw_image_stretched(0, 0, 266, 200, kit.scene, 0);
        kit_halve_image(thumb);
    }
}

void BM_HalveFull(benchmark::State& state) {
    Kit kit;
    for (auto _ : state) kit_halve_image(kit.layer);
}

// One turned character: the 100 x 100 glyph surface and a 29 x 29 cell.
void BM_RotatedGlyph(benchmark::State& state) {
    Kit kit;
    const int glyph = kit_make_surface(100, 100, 1);
    const int cell = kit_derive_image(0, 0, 29, 29, glyph);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    const double quarter = double(float(M_PI / 2));
    for (auto _ : state) {
        kit_draw_image_rotated(400, 300, 1.0, quarter, state.range(0) == 29 ? cell : glyph, 1);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_DrawAlphaOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAlphaLayer)->Unit(benchmark::kMillisecond);
#if VELMORA_HAVE_PIXMAN
BENCHMARK(BM_Peer_PixmanOver)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_DrawPremultipliedLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAlphaDimmed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawNoBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur8_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur32_1500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_Gaussian61)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedGlyph)->Arg(29)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
