// engine.cpp — the whole engine: start-up in a game folder holding the demo's
// pictures and sounds with the input as its first script, then the page loop
// with a reader who always moves on, until the script's end mark or a budget
// of pumps. Drawing is skipped on the headless provider, so fades and pages
// cost little; everything else (pictures, sounds, jumps, the read record)
// runs as it does for a reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/startup_error.h"
#include "engine_setup.h"

namespace {

// About two minutes of the virtual clock: music fades and sound waits included.
constexpr int64_t pump_budget = 120000;
constexpr size_t input_cap = 64 * 1024;

// The demo's pictures, sounds and second script, copied once (the input is its first).
void copy_game_data() {
    static bool copied = false;
    if (copied) return;
    copied = true;
    namespace fs = std::filesystem;
    const fs::path from = fs::path(VELMORA_SOURCE_DIR) / "game" / "data";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        if (entry.path().filename() == "000_0001.txt") continue;  // the input takes its place
        fs::copy_file(entry.path(), fs::path("data") / entry.path().filename(),
                      fs::copy_options::overwrite_existing, ec);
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
    bool playing = false;
    fuzz_reader_always_advancing(pump_budget, false, [&playing] {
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
