// The proof sheet of the whole demo game: the CPU time of playing every page
// on the headless kit at the normal text speed and writing its picture (the
// goal is at most 5 s), and of one page's picture alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "harness/scenario.h"
#include "text/page_loop.h"
#include "text/script.h"
#include "tools/common/script_text.h"
#include "tools/proof/pictures.h"
#include "tools/proof/proof.h"

namespace {

namespace fs = std::filesystem;

void copy_demo(Scenario& s) {
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "game/data"))
        s.copy_from_source("game/data/" + entry.path().filename().string(), "data/" + entry.path().filename().string());
}

void BM_ProofDemoGame(benchmark::State& state) {
    Scenario s;
    copy_demo(s);
    ProofOptions options;
    options.out_dir = (s.dir() / "proof").string();
    size_t pages = 0;
    for (auto _ : state) pages = run_proof(options).pages.size();
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ProofDemoGame)->Unit(benchmark::kSecond)->Iterations(1);

// The peer: the same story played by the engine alone at the normal text
// speed, every wait advanced at once, with nothing watching and nothing written.
void BM_NormalPlayDemoGame(benchmark::State& state) {
    Scenario s;
    copy_demo(s);
    for (auto _ : state) {
        headless_reset();
        engine_reset();
        bool held = false;
        headless_set_pump_hook([&] {
            held = !held;
            headless_set_key(KIT_KEY_RETURN, held);
            const ScriptCell& c = script_cells[script_pos];
            if (std::strcmp(script_path, "data/000_0002.txt") == 0 && c.lead == 0x81 && c.trail == 0xA1 &&
                column_x < 80)
                headless_request_close();
        });
        Scenario::run_main_loop();
        headless_set_pump_hook({});
    }
    state.counters["presents"] = double(headless_flip_count());
}
BENCHMARK(BM_NormalPlayDemoGame)->Unit(benchmark::kSecond)->Iterations(1);

// One page's picture written as PNG (800 x 600 RGB), from the demo's first background.
void BM_PagePicturePng(benchmark::State& state) {
    Scenario s;
    copy_demo(s);
    start_tool_kit();
    const int image = kit_load_image("data/bg_sky01.jpg");
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image(0, 0, image, 0);
    const Picture screen = screen_picture();
    const std::string path = (s.dir() / "page.png").string();
    for (auto _ : state) write_png(path, screen);
    state.counters["bytes"] = double(fs::file_size(path));
}
BENCHMARK(BM_PagePicturePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
