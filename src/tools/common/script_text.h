// script_text.h — a script file as the player's loader cuts it, with the
// line and column where each cell stands, and cells written out for an
// author to read in a message.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/script.h"

// Lines are counted from 1 at each line break (a CR LF cell, or an LF the
// loader takes alone, so that a file saved with LF lines still lines up with
// the editor), columns from 1 in cells (characters).
struct TextPos {
    int line = 1;
    int column = 1;
};

// The most bytes of a script the player reads: no cell takes more than two,
// and the one byte over shows that the file goes on.
constexpr int script_read_limit = 2 * script_capacity + 1;

struct ScriptText {
    std::string path;                  // as the player names it, e.g. "data/000_0001.txt"
    std::vector<unsigned char> bytes;  // the bytes the player reads: the file, up to script_read_limit
    std::vector<ScriptCell> cells;     // cells[1..count()]: what the player keeps, and the first cell it drops
    std::vector<int> offsets;          // offsets[i]: byte offset of cell i
    std::vector<TextPos> positions;    // positions[i]: where cell i stands; [count() + 1] is just past the end
    int64_t file_bytes = 0;            // the file's size on disk
    // The file is too large for the player to measure (2 GiB or more): it
    // reads none of it, and the script shows as empty.
    bool unmeasurable = false;

    int count() const { return int(cells.size()) - 1; }
    // The cells the player loads: the first script_capacity.
    int kept() const { return std::min(count(), script_capacity); }
    // Cell i as the page loop reads it: past what the player keeps, the end mark.
    const ScriptCell& cell(int i) const;
    TextPos where(int i) const { return positions[size_t(std::clamp(i, 1, count() + 1))]; }
};

// The bytes cut into cells by the player's own loader rule, as many as the
// player keeps and one more.
ScriptText cut_script_text(std::string path, std::vector<unsigned char> bytes);
// Reads the file at path (relative to the game folder) through the kit's file
// reading, as the player opens and measures it, and never more of it than
// the player reads. False when it cannot be opened.
bool read_script_text(const std::string& path, ScriptText& out);

bool ends_line(const ScriptCell& c);  // CR LF, or an LF on its own

// Text for messages, always valid UTF-8. A cell shows as its character when
// code page 932 has one, else as its byte values ("\x82\x0D"); line breaks
// and other control bytes show escaped ("\r\n", "\t", "\x01").
std::string display_cell(const ScriptCell& c);
std::string display_cells(const ScriptText& script, int first, int count);
// Bytes that are not a Shift-JIS text on their own (a command's name, a
// path): printable ASCII as it is, every other byte as "\xNN".
std::string display_bytes(const char* bytes, size_t size);
inline std::string display_bytes(const std::string& s) { return display_bytes(s.data(), s.size()); }
// True when code page 932 has a character for the cell.
bool has_character(const ScriptCell& c);

// Length of the UTF-8 sequence at the start of text (left bytes readable), or
// 0 when none starts there (overlong forms, surrogates and values past
// U+10FFFF included).
size_t utf8_length(const char* text, size_t left);

// Starts the kit on the headless provider, without a window or a sound
// device, so that a tool can decode pictures and sounds and run the engine.
// False when it cannot start.
bool start_tool_kit();
