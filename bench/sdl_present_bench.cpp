// The desktop provider in a real window (run it under xvfb-run on a machine
// without a display, with a screen of at least 2400 x 1800 for the windows
// of three times the size: xvfb-run -s "-screen 0 2560x1920x24"):
//   - CPU time of one fade_in_scene step, paced to the display's refresh, at
//     1x and in a window of twice the size;
//   - CPU share of a wait that polls like the page waits, one second a run;
//   - how much longer than asked wait_ms takes, in real time;
//   - CPU time of a whole cross-fade presented at render scales 1, 2 and 3.
// CPU time is the whole process's (the renderer's threads included). The
// cases at 2x run last: they start the kit again with the larger window.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

#include "app/layers.h"
#include "app/shell.h"
#include "app/timing.h"
#include "commands/pictures.h"
#include "platform/kit.h"

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A started program with no script: the window, the layers and the fonts,
// the frame drawn at 800 x 600 (render scale 1) whatever the display, so
// these figures keep measuring the present of that frame.
bool started() {
    static int status = [] {
        kit_set_render_scale(1);
        return start_up();
    }();
    return status == 0;
}

void BM_FadeStepDesktop(benchmark::State& state) {
    if (!started()) return state.SkipWithError("the kit cannot start here");
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(scene_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(240, 192, 16));
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(32, 64, 224));
    int p = 1;
    for (auto _ : state) {
        kit_set_blend(KIT_BLEND_ALPHA, p);
        kit_draw_image(0, 0, scene_layer, 0);
        present_frame();
        p = p >= 266 ? 1 : p + 5;
    }
}
BENCHMARK(BM_FadeStepDesktop)->Unit(benchmark::kMillisecond)->Iterations(540);

// The program's most common frame: one character's fade-in step, a 50 x 50
// change of the back buffer.
void BM_GlyphFrameDesktop(benchmark::State& state) {
    if (!started()) return state.SkipWithError("the kit cannot start here");
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    clear_layer(glyph_backing);
    kit_fill_box(0, 0, 50, 50, kit_color(255, 255, 255));
    kit_set_draw_target(KIT_BACK_BUFFER);
    int i = 0;
    for (auto _ : state) {
        kit_set_blend(KIT_BLEND_ALPHA, 40);
        kit_draw_image(740 - 44 * (i / 20 % 16), 30 + 28 * (i % 20), glyph_backing, 0);
        present_frame();
        ++i;
    }
}
BENCHMARK(BM_GlyphFrameDesktop)->Unit(benchmark::kMillisecond)->Iterations(300);

// The whole fade: 54 steps, about 0.9 s at 60 Hz.
void BM_FadeInSceneDesktop(benchmark::State& state) {
    if (!started()) return state.SkipWithError("the kit cannot start here");
    for (auto _ : state) fade_in_scene();
}
BENCHMARK(BM_FadeInSceneDesktop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One second of what a page wait does on every pass while the reader reads
// (it looks at the input, not at the clock).
void BM_IdlePageWait(benchmark::State& state) {
    if (!started()) return state.SkipWithError("the kit cannot start here");
    double cpu = 0, wall = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = seconds(CLOCK_MONOTONIC);
        while (seconds(CLOCK_MONOTONIC) - w0 < 1.0) {
            kit_pump();
            if (kit_window_active()) {
                benchmark::DoNotOptimize(mouse_in_rect(0, 0, 60, 650));
                benchmark::DoNotOptimize(kit_key_held(KIT_KEY_RETURN) + kit_key_held(KIT_KEY_SPACE) +
                                         kit_key_held(KIT_KEY_NUMPAD_ENTER) +
                                         (kit_mouse_buttons() & KIT_MOUSE_LEFT));
            }
            benchmark::DoNotOptimize(kit_close_requested());
            ++passes;
        }
        cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        wall += seconds(CLOCK_MONOTONIC) - w0;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["passes_per_s"] = double(passes) / wall;
}
BENCHMARK(BM_IdlePageWait)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// wait_ms(ms) in real time: the shortest and longest run, less ms.
void BM_WaitMsOvershoot(benchmark::State& state) {
    if (!started()) return state.SkipWithError("the kit cannot start here");
    const int ms = int(state.range(0));
    double least = 1e9, most = -1e9, total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        double w0 = seconds(CLOCK_MONOTONIC);
        wait_ms(ms);
        double over = (seconds(CLOCK_MONOTONIC) - w0) * 1000.0 - ms;
        least = std::min(least, over);
        most = std::max(most, over);
        total += over;
        ++runs;
    }
    state.counters["min_over_ms"] = least;
    state.counters["max_over_ms"] = most;
    state.counters["mean_over_ms"] = total / double(runs);
}
BENCHMARK(BM_WaitMsOvershoot)->Arg(1)->Arg(7)->Arg(100)->Iterations(60)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same fade step and glyph frame in a window of twice the size: the
// drawing area stays 800 x 600 and every present scales it up (nearest).
bool started_at_2x() {
    static int status = [] {
        kit_set_window_scale(2);
        return start_up();
    }();
    return status == 0;
}

void BM_FadeStepDesktopScaled2x(benchmark::State& state) {
    if (!started_at_2x()) return state.SkipWithError("the kit cannot start here");
    BM_FadeStepDesktop(state);
}
BENCHMARK(BM_FadeStepDesktopScaled2x)->Unit(benchmark::kMillisecond)->Iterations(540);

void BM_GlyphFrameDesktopScaled2x(benchmark::State& state) {
    if (!started_at_2x()) return state.SkipWithError("the kit cannot start here");
    BM_GlyphFrameDesktop(state);
}
BENCHMARK(BM_GlyphFrameDesktopScaled2x)->Unit(benchmark::kMillisecond)->Iterations(300);

// The page wait's cost with the frame drawn at three times its size (the
// largest render scale): the wait draws nothing, so it must cost what it
// does at 1. Runs last: it starts the kit again.
bool started_at_render_scale_3() {
    static int status = [] {
        kit_set_window_scale(1);
        kit_set_render_scale(3);
        return start_up();
    }();
    return status == 0;
}

void BM_IdlePageWaitRenderScale3(benchmark::State& state) {
    if (!started_at_render_scale_3()) return state.SkipWithError("the kit cannot start here");
    BM_IdlePageWait(state);
}
BENCHMARK(BM_IdlePageWaitRenderScale3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The quick cross-fade of a picture command (its 51 steps and the last draw,
// each presented) in a window of w x 800 by w x 600, the frame drawn at
// render scale k: at k = w the window shows the frame one to one, at k = 1 it
// shows the 800 x 600 frame stretched w times. The pairs at the same w tell
// what the scale costs a reader on the display that chooses it. Each case
// starts the kit again, so these run last.
void BM_CrossFadePresented(benchmark::State& state) {
    const int k = int(state.range(0)), window = int(state.range(1));
    kit_set_window_scale(window);
    kit_set_render_scale(k);
    if (start_up() != 0 || kit_render_scale() != k) return state.SkipWithError("the kit cannot start here");
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(bg_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(240, 192, 16));
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(32, 64, 224));
    present_frame();
    for (auto _ : state) {
        cross_fade(quick_cross_fade_step, 0);
    }
}
BENCHMARK(BM_CrossFadePresented)->Args({1, 2})->Args({2, 2})->Args({1, 3})->Args({3, 3})->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
