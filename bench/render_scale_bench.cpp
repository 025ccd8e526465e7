// The render scale k on the headless kit, at k = 1, 2 and 3:
//   - CPU time of a full page of text (304 characters, left Shift held), of
//     the scene's fade-in (54 steps of a whole-screen blend) and of a picture's
//     quick cross-fade (51 steps and the last draw), each flip included;
//   - sharpness: the steepest step between neighbouring pixels across the
//     strokes of a line of text as a 1600 x 1200 window and a 1920 x 1080
//     screen in fullscreen show it, scaled by the desktop's own scaler, with
//     the frame drawn at k against the frame drawn at 1 and stretched.
// tools/bench.sh compares the k = 2 and 3 runs with k = 1 in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/layers.h"
#include "app/shell.h"
#include "app/timing.h"
#include "commands/pictures.h"
#include "harness/edge_steepness.h"
#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "platform/providers/headless/headless.h"
#include "platform/providers/sdl/screen_scaler.h"
#include "platform/kit.h"
#include "text/page_loop.h"
#include "text/script.h"

namespace {

struct StopLoop {};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

void start_at(Scenario&, int k) {
    kit_set_render_scale(k);
    start_up();
}

void BM_TextPage(benchmark::State& state) {
    Scenario scene;
    scene.write("data/000_0001.txt", repeat(sjis("あ漢「字」、"), 51) + sjis("■"));
    start_at(scene, int(state.range(0)));
    headless_set_key(KIT_KEY_LSHIFT, true);
    headless_set_pump_hook([] {
        if (column_x < 80) throw StopLoop{};
    });
    for (auto _ : state) {
        script_pos = 1;
        column_x = 740;
        clear_layer(text_layer);
        try {
            page_loop();
        } catch (const StopLoop&) {
        }
    }
    headless_set_pump_hook({});
    if (script_pos < 250) state.SkipWithError("the page was not laid out");
}
BENCHMARK(BM_TextPage)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FadeInScene(benchmark::State& state) {
    Scenario scene;
    start_at(scene, int(state.range(0)));
    kit_set_draw_target(scene_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(240, 192, 16));
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (auto _ : state) {
        kit_fill_box(0, 0, 800, 600, kit_color(32, 64, 224));
        fade_in_scene();
    }
}
BENCHMARK(BM_FadeInScene)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The quick cross-fade of a picture command: the picture accumulated over
// the screen in 51 steps, then drawn whole, each flipped.
void BM_CrossFade(benchmark::State& state) {
    Scenario scene;
    start_at(scene, int(state.range(0)));
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(bg_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(240, 192, 16));
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (auto _ : state) {
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_fill_box(0, 0, 800, 600, kit_color(32, 64, 224));
        cross_fade(quick_cross_fade_step, 0);
    }
}
BENCHMARK(BM_CrossFade)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- sharpness

// White text on black at render scale k, shown in an output of out_w x out_h
// as the desktop's scaler shows it (the view fitted with 4:3 kept).
GreyPicture shown_text(int k, int out_w, int out_h) {
    Scenario scene;
    start_at(scene, k);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 0, 0));
    kit_set_default_font_size(27);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    for (int row = 0; row < 6; ++row)
        kit_draw_text(40, 60 + 80 * row, kit_color(255, 255, 255), "%s",
                      sjis("漢字と「かな」の文章、読みやすさ。東京都新宿区").c_str());
    int w = 0, h = 0;
    const uint32_t* back = kit_image_pixels(KIT_BACK_BUFFER, &w, &h);
    const Viewport view = fit_viewport(800, 600, out_w, out_h);
    const ScreenScaler scaler = make_screen_scaler(w, h, view);
    std::vector<uint32_t> out(size_t(out_w) * out_h, 0);
    scale_changed(scaler, back, 0, 0, w, h, out.data(), out_w);
    kit_end();
    GreyPicture g{view.w, view.h, std::vector<uint8_t>(size_t(view.w) * view.h)};
    for (int y = 0; y < view.h; ++y)
        for (int x = 0; x < view.w; ++x) g.px[size_t(y) * view.w + x] = uint8_t(out[size_t(y + view.y) * out_w + x + view.x] >> 8);
    return g;
}

// Counters, for an output of range(1) x range(2): the steepness at k (at_k)
// and of the stretched k = 1 frame (stretched), and their ratio; and the
// edges' 10-90 % rise distance in output pixels (width_at_k,
// width_stretched), with how many times narrower they are at k (width_ratio).
void BM_Sharpness(benchmark::State& state) {
    const int k = int(state.range(0)), out_w = int(state.range(1)), out_h = int(state.range(2));
    double at_k = 0, stretched = 0, width_at_k = 0, width_stretched = 0;
    for (auto _ : state) {
        const GreyPicture sharp = shown_text(k, out_w, out_h), stretched_text = shown_text(1, out_w, out_h);
        at_k = edge_steepness(sharp);
        stretched = edge_steepness(stretched_text);
        width_at_k = edge_rise_distance(sharp);
        width_stretched = edge_rise_distance(stretched_text);
    }
    state.counters["at_k"] = at_k;
    state.counters["stretched"] = stretched;
    state.counters["ratio"] = stretched > 0 ? at_k / stretched : 0;
    state.counters["width_at_k"] = width_at_k;
    state.counters["width_stretched"] = width_stretched;
    state.counters["width_ratio"] = width_at_k > 0 ? width_stretched / width_at_k : 0;
}
BENCHMARK(BM_Sharpness)->Args({2, 1600, 1200})->Args({2, 1920, 1080})->Args({3, 2880, 2160})->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
