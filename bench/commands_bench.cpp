// Command timings on the headless kit: the CPU time of each presented frame of
// every transition, and of the halo command from its start to its first frame.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "app/layers.h"
#include "commands/dispatch.h"
#include "commands/pictures.h"
#include "harness/scenario.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "text/script.h"

namespace {

// Counts processor time of the whole process, every thread included, so time spent asleep or
// waiting adds nothing. Only the difference between two calls means anything.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Calls paint(x, y) for each pixel, row by row, and expects 0xAARRGGBB back. The end of the path
// picks the encoder: .jpg gives a JPEG, which drops alpha, and any other name a PNG, which keeps
// it.
template <class Paint>
void save_picture(const std::string& path, int w, int h, Paint paint) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        // Rows lie pitch bytes apart, which may be more than w * 4, so the step is made in bytes
        // before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = paint(x, y);
    }
    if (path.ends_with(".jpg"))
        IMG_SaveJPG(s, path.c_str(), 90);
    else
        IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// A started engine with a textured background, a frame, a mask and a curtain.
void start_engine(Scenario& scene) {
    const std::string data = (scene.dir() / "data/").string();
    // Clear above row 450; from there down one colour at alpha 0xC0, 192 of 255.
    save_picture(data + "frame_nomal.png", 800, 600,
                 [](int, int y) { return y >= 450 ? 0xC0203080u : 0u; });
    // Black whose alpha climbs by 5 a column: x = 50 gives 250, x = 51 reaches 255, and the
    // remaining columns stay opaque.
    auto ramp = [](int x, int) { return uint32_t(std::min(255, 5 * x)) << 24; };
    save_picture(data + "fademask.png", 150, 600, ramp);
    save_picture(data + "fill_black.png", 150, 600, ramp);
    save_picture(data + "picture1.jpg", 800, 600,
                 [](int x, int y) { return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 90u; });
    scene.write("data/000_0001.txt", "\x81\xA1");
    start_up();
}

// Cells are filled from index 1 and script_end is the index of the last one: the 14 characters of
// "[picture1.jpg]" take cells 1 to 14. The cast keeps bytes above 127 from turning negative.
void place_command(const std::string& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
        script_cells[1 + i] = ScriptCell{static_cast<unsigned char>(cells[i]), 0, 0};
    script_end = int(cells.size());
    script_pos = 1;
}

// CPU time per presented frame over whole runs of one command, and the same
// between the first and the last frame, which leaves out the picture's load.
void transition(benchmark::State& state, const std::string& cells, int dim) {
    Scenario scene;
    start_engine(scene);
    place_command(cells);
    double cpu = 0, steady = 0, first_flip = 0, last_flip = 0;
    int64_t frames = 0;
    // The hook holds references to this function's locals, so it has to be cleared before they go
    // out of scope.
    headless_set_flip_hook([&] {
        last_flip = cpu_seconds();
        // Zero means no flip seen yet in this run; the loop resets it before each command.
        if (first_flip == 0) first_flip = last_flip;
    });
    for (auto _ : state) {
        // Set again for every run, so each starts from the same value whatever the command leaves
        // behind.
        dim_flag = dim;
        first_flip = 0;
        const int flips = headless_flip_count();
        const double t0 = cpu_seconds();
        run_command();
        cpu += cpu_seconds() - t0;
        steady += last_flip - first_flip;
        frames += headless_flip_count() - flips;
    }
    headless_set_flip_hook({});
    const double runs = double(state.iterations());
    state.counters["frames_per_run"] = double(frames) / runs;
    state.counters["cpu_ms_per_frame"] = frames ? cpu * 1000.0 / double(frames) : 0.0;
    // A run of n frames has n - 1 gaps between flips, so one frame per run is taken off: 3 runs of
    // 54 frames give 162 - 3 = 159 gaps. A command that presents once has no gap, and the test
    // avoids dividing by zero.
    if (frames > int64_t(runs))
        state.counters["steady_ms_per_frame"] = steady * 1000.0 / double(frames - int64_t(runs));
}

// Decoding the picture and drawing it into the two layers.
void load_picture(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    for (auto _ : state) load_background("data/picture1.jpg");
}

// From the start of the halo command to its first presented frame.
void halo_to_first_frame(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(text_layer);
    // Sixteen white columns, x = 80 to 740, give the text layer something to work on; the shadow
    // layer gets eight narrower dark ones.
    for (int x = 80; x < 760; x += 44) kit_fill_box(x, 30, x + 27, 560, kit_color(255, 255, 255));
    kit_set_draw_target(text_shadow_layer);
    for (int x = 110; x < 760; x += 88) kit_fill_box(x, 30, x + 12, 560, kit_color(10, 10, 10));
    place_command("[txtwrite.com]");
    double first = 0, start = 0;
    headless_set_flip_hook([&] {
        // Later flips of the same run are ignored. The command still runs to its end, so the
        // benchmark's own time covers all of it and only the counter stops at the first frame.
        if (first == 0) first = cpu_seconds();
    });
    double total = 0;
    for (auto _ : state) {
        first = 0;
        start = cpu_seconds();
        run_command();
        total += first - start;
    }
    headless_set_flip_hook({});
    state.counters["cpu_ms_to_first_frame"] = total * 1000.0 / double(state.iterations());
}

}  // namespace

// The last argument is the dim_flag value; this case and the next differ in nothing else, so
// comparing them shows what dimming costs.
BENCHMARK_CAPTURE(transition, jpg_dimmed, std::string("[picture1.jpg]"), 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, jpg, std::string("[picture1.jpg]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, jp1_strip_wipe, std::string("[picture1.jp1]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, jp2_cut, std::string("[picture1.jp2]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, jp3_slow, std::string("[picture1.jp3]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, fill_blk, std::string("[fill_blk.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, curtain1, std::string("[curtain1.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, white_01, std::string("[white_01.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, white_02, std::string("[white_02.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, black_01, std::string("[black_01.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transition, black_02, std::string("[black_02.com]"), 0)->Unit(benchmark::kMillisecond);
// Same command as halo_to_first_frame, but timed over all its frames and without the columns drawn
// into the text layers.
BENCHMARK_CAPTURE(transition, txtwrite, std::string("[txtwrite.com]"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK(load_picture)->Unit(benchmark::kMillisecond);
BENCHMARK(halo_to_first_frame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
