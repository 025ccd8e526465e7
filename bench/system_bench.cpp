// CPU time of the menu's heavy moments on the headless provider: opening the
// menu (snapshot, panel, the 32-wide blur) up to its first faded frame, and
// building the save and load screens, each with its picture and three
// thumbnails, up to their first frame.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "app/layers.h"
#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/save_screen.h"
#include "text/page_loop.h"

namespace {

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs screen() with a reader that presses and releases at (x, y) once the screen waits;
// gives the CPU time from the call to its first presented frame.
double time_to_first_frame(void (*screen)(), int x, int y) {
    const double start = thread_cpu_seconds();
    double first = -1;
    headless_set_flip_hook([&] {
        if (first < 0) first = thread_cpu_seconds();
    });
    int pumps_without_flip = 0, last_flips = -1;
    headless_set_pump_hook([&] {
        const int flips = headless_flip_count();
        pumps_without_flip = flips == last_flips ? pumps_without_flip + 1 : 0;
        last_flips = flips;
        headless_set_mouse(x, y);
        // A press once the screen idles, then a release (the load screen's
        // back button waits for it).
        headless_set_buttons(pumps_without_flip > 20 && pumps_without_flip <= 40 ? KIT_MOUSE_LEFT : 0);
    });
    screen();
    headless_set_flip_hook({});
    headless_set_pump_hook({});
    headless_set_buttons(0);
    return first - start;
}

void start_engine(Scenario& scene) {
    scene.write("data/000_0001.txt", sjis("あいうえお■"));
    start_up();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_fill_box(0, 0, 800, 600, kit_color(90, 120, 150));
    present_frame();
}

void BM_MenuOpenToFirstFrame(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    for (auto _ : state) state.SetIterationTime(time_to_first_frame(open_system_menu, 400, 590));
}
BENCHMARK(BM_MenuOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part of the opening that is the blur of the backdrop alone.
void BM_MenuBackdropBlur(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    const int backdrop = kit_make_surface(800, 600, 0);
    for (auto _ : state) kit_blur_image(backdrop, 32, 1500);
    kit_delete_image(backdrop);
}
BENCHMARK(BM_MenuBackdropBlur)->Unit(benchmark::kMillisecond);

// Three used slots, and the screens' own pictures from the demo game.
void write_three_slots(Scenario& scene) {
    scene.copy_from_source("game/data/save_menu.png", "data/save_menu.png");
    scene.copy_from_source("game/data/load_menu.png", "data/load_menu.png");
    menu_snapshot = kit_make_surface(800, 600, 0);
    kit_set_draw_target(menu_snapshot);
    kit_fill_box(0, 0, 800, 600, kit_color(200, 60, 30));
    for (int slot = 1; slot <= 3; ++slot) write_slot_files(slot);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
}

// The pointer rests on the back button, so each screen returns after its first frame.
void BM_SaveScreenBuildWithThreeThumbnails(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    write_three_slots(scene);
    for (auto _ : state) state.SetIterationTime(time_to_first_frame(open_save_screen, 640, 550));
}
BENCHMARK(BM_SaveScreenBuildWithThreeThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadScreenBuildWithThreeThumbnails(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    write_three_slots(scene);
    for (auto _ : state) state.SetIterationTime(time_to_first_frame(open_load_screen, 640, 550));
}
BENCHMARK(BM_LoadScreenBuildWithThreeThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond);

// One slot's thumbnail: the 800 x 600 BMP loaded, stretched, halved and drawn.
void BM_SlotThumbnail(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    menu_snapshot = kit_make_surface(800, 600, 0);
    write_slot_files(1);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
    const int target = kit_make_surface(800, 600, 0);
    for (auto _ : state) draw_slot_thumbnail(1, 84, target);
    kit_delete_image(target);
}
BENCHMARK(BM_SlotThumbnail)->Unit(benchmark::kMillisecond);

// Probing a used slot, its page list of ordinary size (0) or a 2 GiB file of
// zeros (1): the probe only asks whether the list is there.
void BM_ProbeSlot(benchmark::State& state) {
    Scenario scene;
    start_engine(scene);
    menu_snapshot = kit_make_surface(800, 600, 0);
    write_slot_files(1);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
    if (state.range(0) == 1 && truncate("save_list_01.txt", 2LL << 30) != 0) state.SkipWithError("truncate");
    for (auto _ : state) benchmark::DoNotOptimize(probe_slot(1, 256));
}
BENCHMARK(BM_ProbeSlot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
