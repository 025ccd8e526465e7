// reader_fixture.h — the engine over a fixture script with a scripted reader,
// for the reader's additions: the wheel, Ctrl skip, auto mode, text speeds
// and the record of pages read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/options.h"
#include "harness/scripted_reading.h"
#include "harness/shift_jis.h"
#include "text/read_record.h"
#include "text/reader_modes.h"
#include "text/text_fixture.h"

// A page of sixteen columns, each the given text ended by a line break.
inline std::string page_of(const std::string& column) { return repeat(column + "\r\n", 16); }

// Where the engine stands: which page (by recorded starts) and which cell.
struct Position {
    int pages;  // page_count - 1: pages recorded so far
    int pos;    // script_pos
};

// Runs the whole program loop with a reader; true when the reader finished
// with the engine waiting (not ended).
inline bool read_with(ScriptedReading& reader) {
    reader.record([] { page_loop(); });
    return reader.finished() && reader.exit_status() == -1;
}

// Ends the program the way a reader does (the close button), so that what
// the engine keeps at exit is written.
inline int close_program() {
    headless_request_close();
    return Scenario::run([] {
        page_loop();
        return -2;
    });
}

// read.dat of the scratch game, as the engine finds it.
inline std::filesystem::path read_dat() { return read_record_path(); }
