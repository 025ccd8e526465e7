#include "text/script.h"

#include <cstring>

ScriptCell script_cells[script_capacity + 1];
int script_pos = 1;
int script_size = 0;
char script_path[32] = "data/000_0001.txt";
int script_end = 0;

const ScriptCell& script_cell(int index) {
    static const ScriptCell end_mark{0x81, 0xA1, 0};
    if (index < 1 || index > script_end) return end_mark;
    return script_cells[index];
}
void load_script(int, int) {}
void load_startup_script() {}
bool load_jump_script(const char*) { return false; }
void load_title_script(int) {}
void load_restore_script() {}
void reset_script_state() {
    std::memset(script_cells, 0, sizeof script_cells);
    script_pos = 1;
    script_size = 0;
    std::strcpy(script_path, "data/000_0001.txt");
    script_end = 0;
}
