// The raster core's hot paths at the sizes the program uses them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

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
BENCHMARK(BM_DrawPremultipliedLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAlphaDimmed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawNoBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur8_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur32_1500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedGlyph)->Arg(29)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
