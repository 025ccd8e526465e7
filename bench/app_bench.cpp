// The shell's frame on the headless kit: the CPU time of one fade_in_scene
// step (blend the scene over the back buffer, pump, flip).
#include <benchmark/benchmark.h>

#include "app/layers.h"
#include "harness/scenario.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

namespace {

void BM_FadeInSceneStep(benchmark::State& state) {
    Scenario scene;
    scene.write("data/000_0001.txt", "\x81\xA1");
    start_up();
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(scene_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(240, 192, 16));
    kit_set_draw_target(KIT_BACK_BUFFER);
    int p = 1;
    for (auto _ : state) {
        kit_set_blend(KIT_BLEND_ALPHA, p);
        kit_draw_image(0, 0, scene_layer, 0);
        present_frame();
        p = p >= 266 ? 1 : p + 5;
    }
    state.counters["presents"] = benchmark::Counter(double(headless_flip_count()));
}
BENCHMARK(BM_FadeInSceneStep)->Unit(benchmark::kMillisecond);

// The whole fade: 54 presents.
void BM_FadeInScene(benchmark::State& state) {
    Scenario scene;
    scene.write("data/000_0001.txt", "\x81\xA1");
    start_up();
    for (auto _ : state) fade_in_scene();
}
BENCHMARK(BM_FadeInScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
