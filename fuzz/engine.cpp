// engine.cpp — the whole engine: start-up in a game folder holding the demo's
// pictures and sounds with the input as its first script, then the page loop
// with a reader who always moves on (left Shift held most of the time, as a
// hurrying reader does), until the script's end mark or a budget of pumps.
// Drawing is skipped on the headless provider and every pump moves the clock
// 10 ms, so fades, pauses and sound waits cost little; everything else
// (pictures, sounds, jumps, the read record) runs as it does for a reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/startup_error.h"
#include "engine_setup.h"

namespace {

// A few minutes of the virtual clock: music fades and sound waits included.
constexpr int64_t pump_budget = 20000;
constexpr int pump_ms = 10;
constexpr size_t input_cap = 64 * 1024;

// Sounds are cut to their first bytes: a fraction of a second each, so the
// decoding and mixing of the demo's music does not drown the engine's logic.
constexpr std::uintmax_t sound_bytes = 16 * 1024;

bool is_sound(const std::filesystem::path& p) { return p.extension() == ".wav" || p.extension() == ".mp3"; }

// The demo's pictures, sounds (cut) and second script, copied once (the input
// is its first).
void copy_game_data() {
    static bool copied = false;
    if (copied) return;
    copied = true;
    namespace fs = std::filesystem;
    const fs::path from = fs::path(VELMORA_SOURCE_DIR) / "game" / "data";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path& source = entry.path();
        if (source.filename() == "000_0001.txt") continue;  // the input takes its place
        const fs::path target = fs::path("data") / source.filename();
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (is_sound(source) && fs::file_size(target, ec) > sound_bytes) fs::resize_file(target, sound_bytes, ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > input_cap) return 0;
    fuzz_scratch();
    copy_game_data();
    if (!fuzz_write("data/000_0001.txt", data, size)) std::abort();
    for (const char* stale : {"save_01.txt", "save_list_01.txt", "save01.bmp"}) std::filesystem::remove(stale);
    std::filesystem::remove_all("xdg");

    headless_reset();
    engine_reset();
    headless_skip_drawing(true);
    headless_set_pump_ms(pump_ms);
    bool playing = false;
    fuzz_reader_always_advancing(pump_budget, true, [&playing] {
        return playing && cell_is(script_cell(script_pos), 0x81, 0xA1);
    });
    fuzz_run([&playing] {
        if (start_up() != 0) return;
        if (!startup_script_opened) show_startup_error();
        playing = true;
        page_loop();
    });
    if (std::getenv("VELMORA_FUZZ_TRACE"))
        std::fprintf(stderr, "cells %d, stopped at cell %d after %lld pumps, %d flips\n", script_end, script_pos,
                     static_cast<long long>(headless_pump_count()), headless_flip_count());
    headless_reset();
    return 0;
}
