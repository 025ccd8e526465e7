// read_record.h — which pages the reader has already passed, per script file,
// kept between runs in read.dat in the reader's own folder, so that Ctrl can
// skip what was read and stop at the first page that was not.
//
// A page is known by its key cell: the cell the page loop began laying it out
// at, moved over the cells that take no place there (commands, ▲ ● ★ and a
// ruby annotation). For a page whose first character stands at its first
// place this is the cell draw_glyph records as the page's start; a page that
// records no start (it begins with a line break) is known by that line break,
// the same cell on every reading. A page is passed when the reader moves on
// from its full-page wait; a page whose key cell is the end mark is never
// recorded, so skipping always stops at the end of the story.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One script's pages: bit n set when the page keyed by cell n was passed.
struct ReadScript {
    std::string path;            // script_path of the script, 1 to 31 bytes
    int cells = 0;               // cells the script loaded as; another count means another text
    std::vector<uint8_t> bits;   // bit n of the record is bit n%8 of byte n/8
};

struct ReadRecord {
    std::vector<ReadScript> scripts;
};

// Larger files are refused as damaged, and the record never grows past it.
constexpr size_t read_record_cap = size_t(4) << 20;

// The file read.dat, little-endian:
//   "VRD1", u32 script count,
//   per script: u8 path length, the path, u32 cells, u32 bitmap bytes, the bitmap,
//   u32 CRC-32 of every byte before it.
// Parsing is a pure function of the bytes: false (and an empty record) for
// anything that is not exactly such a file within the cap.
bool parse_read_record(const uint8_t* data, size_t size, ReadRecord& out);
std::vector<uint8_t> serialize_read_record(const ReadRecord& record);
size_t serialized_read_record_size(const ReadRecord& record);

bool read_record_has(const ReadRecord& record, const char* path, int cells, int cell);
// Sets the bit; false when it cannot be kept (a cell outside the script, or
// the file would pass the cap).
bool read_record_add(ReadRecord& record, const char* path, int cells, int cell);

// ---------------------------------------------------------------- the engine's record

extern ReadRecord read_record;      // pages passed, loaded from read.dat on first use
extern bool read_record_loaded;     // read.dat has been looked at this run
extern bool read_record_dirty;      // changes not yet written
extern int read_record_written_at;  // clock of the last write attempt, -1 for none

// The key cell of the page whose layout began at top (see above).
int page_key_cell(int top);
// The page being read, by the page loop's page_top_pos.
bool current_page_read();
bool current_page_is_end();  // its key cell is the end mark
void mark_current_page_read();
// Writes read.dat when it changed and a second has passed since the last write.
void read_record_tick();
// Writes read.dat now if it changed (on the way out of the program).
void read_record_flush();
std::string read_record_path();  // "" when the reader's folder cannot be made
void reset_read_record_state();
