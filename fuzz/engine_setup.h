// engine_setup.h — the engine started once on the headless provider with
// drawing skipped, and the reading state put back before every input.
#pragma once

#include <filesystem>

#include "app/shell.h"
#include "commands/dispatch.h"
#include "commands/sound.h"
#include "fuzz_kit.h"
#include "system/history.h"
#include "system/load_screen.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/read_record.h"
#include "text/reader_modes.h"
#include "text/script.h"

// Start-up in the scratch folder (whatever pictures data/ holds), once, and
// again after an input ended the program.
inline void fuzz_engine_started() {
    fuzz_scratch();
    if (headless_window_open()) return;
    headless_reset();
    engine_reset();
    headless_skip_drawing(true);
    fuzz_run([] { start_up(); });
}

// What one reading changes, back to its start: the script and the page loop,
// the page record, the scene flags and paths, the modes, and unless told not
// to the read record (its file removed too, so no input depends on the ones
// before it). The kit, the layers and the fonts stay as start-up made them.
inline void fuzz_reading_reset(bool forget_read_record = true) {
    reset_script_state();
    reset_page_loop_state();
    resume_pos = 1;
    page_count = 1;
    reset_page_history();
    reset_dispatch_state();
    reset_reader_modes_state();
    reset_load_state();
    reset_history_state();
    if (!forget_read_record) return;
    const std::string record = read_record_path();
    if (!record.empty()) std::filesystem::remove(record);
    reset_read_record_state();
}
