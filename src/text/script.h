// script.h — the script buffer, its cursor and the loader.
#pragma once

struct ScriptCell {
    unsigned char lead;        // the character's first (or only) byte
    unsigned char trail;       // the second byte of a two-byte cell, else 0
    unsigned char terminator;  // always 0, so a cell reads as a C string
};

constexpr int script_capacity = 100000;
extern ScriptCell script_cells[script_capacity + 1];  // 1-based; cell 0 stays zero
extern int script_pos;       // current cell
extern int script_size;      // bytes of the file last measured, -1 when it could not be
extern char script_path[32]; // the current script
extern int script_end;       // last cell written by the latest load (0: none)

// Cell i as the engine reads it: past the latest load, or outside the buffer,
// every cell reads as the end mark, so a script without one ends quietly.
const ScriptCell& script_cell(int index);
// The cell's text: its lead and trail byte, up to the first zero byte.
inline const char* cell_text(const ScriptCell& cell) {
    return reinterpret_cast<const char*>(&cell.lead);
}
// True when the cell is the two-byte character lead, trail (a one-byte cell
// is named with trail 0).
inline bool cell_is(const ScriptCell& cell, int lead, int trail) {
    return cell.lead == lead && cell.trail == trail;
}

// Fills script_cells from cell 1 out of an open file of size bytes: one
// character per cell, CR LF as one cell; at most script_capacity cells.
void load_script(int handle, int size);

// The loader's rule, for every load and for the author tools: size bytes cut
// into cells[1], cells[2], ... A Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC)
// or a CR takes the byte after it as its trail, 0xFF (the end-of-file value)
// when there is none; every other byte is a one-byte cell with trail 0. Stops
// after capacity cells. offsets, when given, receives the byte offset of cell
// i at offsets[i]. after_cell, when given, runs after each cell while bytes
// remain. Returns the number of cells written.
int cut_script(const unsigned char* bytes, int size, ScriptCell* cells, int* offsets, int capacity,
               void (*after_cell)());

// The four ways a script is loaded.
bool load_startup_script();                     // start-up, with its two report lines; false when it cannot be opened
bool load_jump_script(const char* path);        // false when it cannot be opened (nothing changes)
void load_title_script(int handle);             // the file already opened by the menu; closes it
// The script_path read from a save. When it cannot be opened it draws
// "ファイルオープン失敗" at (0, 30) itself and loads nothing; either way it
// presents the frame. False when the open failed.
bool load_restore_script();
void reset_script_state();
