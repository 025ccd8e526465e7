// Text engine timings on the headless kit: loading a full script buffer,
// laying out a full page with left Shift held, and the CPU cost of each
// presented frame while a character fades in.
#include <benchmark/benchmark.h>

#include <string>

#include "app/layers.h"
#include "app/options.h"
#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

namespace {

struct StopLoop {};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// 100,000 cells: two-byte kana with a CR LF every 40 characters.
std::string full_script() {
    std::string line = repeat(sjis("あ"), 39) + "\r\n";
    return repeat(line, script_capacity / 40);
}

// With the kit started, every pump also feeds the headless mixer one
// millisecond of sound; without it, the pumps only move the clock, which
// leaves the loader's own cost.
void load_full_script(benchmark::State& state, bool kit_started) {
    Scenario scene;
    if (kit_started) kit_init();
    headless_set_pump_limit(0);  // a run pumps 100,000 times an iteration
    scene.write("data/000_0001.txt", full_script());
    for (auto _ : state) {
        int handle = kit_file_open("data/000_0001.txt");
        load_script(handle, kit_file_size("data/000_0001.txt"));
        kit_file_close(handle);
    }
    if (script_end != script_capacity) state.SkipWithError("the script did not fill the buffer");
    state.counters["cells"] = script_end;
}
BENCHMARK_CAPTURE(load_full_script, kit_started, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load_full_script, pump_without_sound, false)->Unit(benchmark::kMillisecond);

// From the top of a page to the wait at its end: 304 characters, no fade.
void full_page_with_shift(benchmark::State& state) {
    Scenario scene;
    scene.write("data/000_0001.txt", repeat(sjis("あ"), 304) + sjis("■"));
    start_up();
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
    if (script_pos != 305) state.SkipWithError("the page was not laid out");
}
BENCHMARK(full_page_with_shift)->Unit(benchmark::kMillisecond);

// A page of modern prose (brackets, punctuation, small kana, numbers, a Latin
// word; about 300 characters) from its top to its wait, no fade, in the exact
// setting and in the Japanese typesetting mode. The layout comes back each
// iteration; the shaped characters stay cached in the font.
void prose_page(benchmark::State& state, Typesetting mode) {
    Scenario scene;
    const std::string sentence = sjis("「【重要】の件、ちょっと待って」と彼女は言った。12月の朝――") + "Paris" +
                                 sjis("の話。ー…ゃっ！？《花》〔注〕");
    scene.write("data/000_0001.txt", repeat(sentence, 12) + sjis("■"));
    start_up();
    app_options.typesetting = mode;
    headless_set_key(KIT_KEY_LSHIFT, true);
    headless_set_pump_hook([] {
        if (column_x < 80) throw StopLoop{};
    });
    int laid_out = 0;
    for (auto _ : state) {
        script_pos = 1;
        column_x = 740;
        clear_layer(text_layer);
        try {
            page_loop();
        } catch (const StopLoop&) {
        }
        laid_out = script_pos - 1;
    }
    headless_set_pump_hook({});
    state.counters["cells"] = laid_out;
    if (laid_out < 250) state.SkipWithError("the page was not laid out");
}
BENCHMARK_CAPTURE(prose_page, exact, Typesetting::exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(prose_page, jlreq, Typesetting::jlreq)->Unit(benchmark::kMillisecond);

// One ordinary character with nothing held: six fade steps and the final
// frame. The counter gives the time per presented frame.
void fade_in_per_frame(benchmark::State& state) {
    Scenario scene;
    scene.write("data/000_0001.txt", sjis("あ■"));
    start_up();
    column_x = 696;
    row_y = 58;
    int64_t frames = 0;
    for (auto _ : state) {
        script_pos = 1;
        int before = headless_flip_count();
        draw_glyph(column_x, row_y);
        frames += headless_flip_count() - before;
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(fade_in_per_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
