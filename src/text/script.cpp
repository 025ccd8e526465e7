// script.cpp — the script buffer and the four ways a script file is read into it.
#include "text/script.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/timing.h"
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

int cut_script(const unsigned char* bytes, int size, ScriptCell* cells, int* offsets, int capacity,
               void (*after_cell)()) {
    int offset = 0;
    int cell = 1;
    while (offset < size && cell <= capacity) {
        const int b = bytes[offset];
        ScriptCell& c = cells[cell];
        if (offsets) offsets[cell] = offset;
        c.lead = static_cast<unsigned char>(b);
        if (takes_two_bytes(b)) {
            c.trail = offset + 1 < size ? bytes[offset + 1] : 0xFF;
            offset += 2;
        } else {
            c.trail = 0;
            offset += 1;
        }
        ++cell;
        if (after_cell && offset < size) after_cell();
    }
    return cell - 1;
}

void load_script(int handle, int size) {
    // No cell takes more than two bytes, so the buffer's cells never need
    // more than this; the one byte over lets the last of them see that bytes
    // remain, as it does in a file that goes on.
    const int wanted = std::clamp(size, 0, 2 * script_capacity + 1);
    // What lies past those bytes is never read.
    kit_file_set_read_limit(handle, wanted);
    std::vector<unsigned char> bytes(static_cast<size_t>(wanted));
    kit_file_seek(handle, 0);
    // Past the end of the file the kit reads 0xFF, which a last lead byte
    // takes as its trail.
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(kit_file_read_byte(handle) & 0xFF);
    // A script longer than the buffer keeps its first script_capacity cells;
    // the window stays responsive through a long load.
    script_end = cut_script(bytes.data(), wanted, script_cells, nullptr, script_capacity, [] { pump_messages(); });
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
