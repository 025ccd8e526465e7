// script_walk.cpp — a script's bytes cut into cells by the loader, then the
// real page loop's walk over them with nothing drawn: the glyph classes, ruby,
// the control marks, commands (data/ is empty, so none finds a file), page
// changes and the page record. A reader who always moves on, mostly with left
// Shift held (most characters are set at once: the fade has no layout in it), and a
// clock that moves 20 ms a pump (a pause takes 25 pumps); the walk stops at
// the end mark or after a budget of pumps. The loop and the author tools'
// walk (velmora-check, velmora-proof go by it) take their steps from the same
// rules (text/page_steps.h); the walk leaves out the places on the page. So
// where the loop stopped at the end mark, the walk of the same bytes must
// stop at the same cell: a cell left at the foot of a column and taken at the
// top of the next may not change what is read.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine_setup.h"
#include "tools/common/script_walk.h"

namespace {

// A pump a place: four full pages, or half a minute of the clock.
constexpr int64_t pump_budget = 1500;
constexpr int pump_ms = 20;

bool at_end_mark() { return cell_is(script_cell(script_pos), 0x81, 0xA1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_engine_started();
    fuzz_reading_reset();
    // The loader's cut, over the bytes a file of this size would give it.
    script_end = cut_script(data, int(std::min<size_t>(size, 2 * script_capacity + 1)), script_cells, nullptr,
                            script_capacity, nullptr);
    headless_set_pump_ms(pump_ms);
    const int64_t pumps_before = headless_pump_count();
    fuzz_reader_always_advancing(pump_budget, true, [] { return at_end_mark(); });
    fuzz_run([] { page_loop(); });
    if (std::getenv("VELMORA_FUZZ_TRACE"))
        std::fprintf(stderr, "cells %d, stopped at cell %d after %lld pumps, %d flips\n", script_end, script_pos,
                     static_cast<long long>(headless_pump_count()), headless_flip_count());
    // The loop stopped at the end mark, and the author tools' walk agrees.
    if (headless_pump_count() < pumps_before + pump_budget && at_end_mark()) {
        const ScriptWalk walk =
            walk_script(cut_script_text("data/fuzz.txt", std::vector<unsigned char>(data, data + size)));
        const bool agree = walk.stop == WalkStop::end_mark ? script_pos == walk.stop_pos
                                                           : walk.stop == WalkStop::end_of_cells &&
                                                                 script_pos >= walk.stop_pos;
        if (!agree) {
            std::fprintf(stderr, "page loop stopped at cell %d, the author tools' walk at %d\n", script_pos,
                         walk.stop_pos);
            std::abort();
        }
    }
    // The loop keeps its place on the grid and its page record in range.
    if (column_x > 740 || row_y < 30 || row_y > 562 + 28) std::abort();
    if (page_count < 1 || page_count > page_starts_capacity) std::abort();
    return 0;
}
