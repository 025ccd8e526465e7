// script.cpp — the script buffer and the four ways a script file is read into it.
#include "text/script.h"

#include <algorithm>
#include <cstring>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/reports.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/page_loop.h"

ScriptCell script_cells[script_capacity + 1];
int script_pos = 1;
int script_size = 0;
char script_path[32] = "data/000_0001.txt";
int script_end = 0;

namespace {

constexpr KitColor white = kit_color(255, 255, 255);
const char title_script[] = "data/000_0001.txt";

// A Shift-JIS lead byte, or the CR that takes its LF into the same cell.
bool takes_two_bytes(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) || b == 0x0D; }

bool opened(int handle) { return handle != 0 && handle != -1; }

void set_script_path(const char* path) {
    std::strncpy(script_path, path, sizeof script_path - 1);
    script_path[sizeof script_path - 1] = '\0';
}

// A fresh script begins with an empty page record, and the page loop starts
// it again from cell 1.
void begin_new_script() {
    reset_page_history();
    page_count = 1;
    resume_pos = 1;
    restart_flag = 1;
}

}  // namespace

const ScriptCell& script_cell(int index) {
    static const ScriptCell end_mark{0x81, 0xA1, 0};
    if (index < 1 || index > script_end) return end_mark;
    return script_cells[index];
}

// The most bytes script_capacity cells can take: every one a two-byte cell.
constexpr int script_byte_limit = 2 * script_capacity;

namespace {

// Cuts size bytes into cells from cell 1: one character per cell, CR LF as one
// cell, at most script_capacity cells. byte_at(offset) gives the byte there
// (0xFF past the end, which a lead byte at the very end takes as its trail);
// between() runs after every cell but the last.
template <class ByteAt, class Between>
void cut_cells(int size, ByteAt byte_at, Between between) {
    int offset = 0;
    int cell = 1;
    // A script longer than the buffer keeps its first script_capacity cells.
    while (offset < size && cell <= script_capacity) {
        const int b = byte_at(offset);
        ScriptCell& c = script_cells[cell];
        c.lead = static_cast<unsigned char>(b);
        if (takes_two_bytes(b)) {
            c.trail = static_cast<unsigned char>(byte_at(offset + 1));
            offset += 2;
        } else {
            c.trail = 0;
            offset += 1;
        }
        ++cell;
        if (offset < size) between();
    }
    script_end = cell - 1;
}

}  // namespace

void load_script(int handle, int size) {
    // What lies past the cells the buffer holds is never read.
    kit_file_set_read_limit(handle, script_byte_limit);
    cut_cells(
        size,
        [handle](int offset) {
            kit_file_seek(handle, offset);
            return kit_file_read_byte(handle) & 0xFF;
        },
        // Keeps the window responsive through a long load.
        [] { kit_pump(); });
}

void load_script_bytes(const unsigned char* bytes, int size) {
    size = std::max(0, std::min(size, script_byte_limit));
    cut_cells(
        size, [bytes, size](int offset) { return offset < size ? int(bytes[offset]) : 0xFF; }, [] {});
}

bool load_startup_script() {
    const char* path = "./data/000_0001.txt";
    script_size = kit_file_size(path);
    kit_draw_text(0, 20, white, text_file_size, script_size);
    int handle = kit_file_open(path);
    kit_draw_text(0, 30, white, "%s", opened(handle) ? text_file_open_succeeded : text_file_open_failed);
    if (opened(handle)) load_script(handle, script_size);
    // The reports were drawn on a surface that is never shown; wipe them.
    kit_clear_draw_target();
    kit_file_close(handle);
    return opened(handle);
}

bool load_jump_script(const char* path) {
    int handle = kit_file_open(path);
    if (!opened(handle)) return false;
    set_script_path(path);
    script_size = kit_file_size(path);
    load_script(handle, script_size);
    kit_file_close(handle);
    begin_new_script();
    return true;
}

void load_title_script(int handle) {
    set_script_path(title_script);
    script_size = kit_file_size(title_script);
    load_script(handle, script_size);
    kit_file_close(handle);
    begin_new_script();
}

bool load_restore_script() {
    int size = kit_file_size(script_path);
    int handle = kit_file_open(script_path);
    bool ok = opened(handle);
    if (ok) {
        load_script(handle, size);
        kit_file_close(handle);
    } else {
        kit_draw_text(0, 30, white, text_file_open_failed);
        report_script_open_failed(script_path);
    }
    present_frame();
    return ok;
}

void reset_script_state() {
    std::memset(script_cells, 0, sizeof script_cells);
    script_pos = 1;
    script_size = 0;
    set_script_path(title_script);
    script_end = 0;
}
