// glyph.h — setting one cell as vertical text, the fonts and the page-start record.
#pragma once

#include "text/script.h"

extern int glyph_font;         // 27, thickness 5, type 35
extern int small_kana_font;    // 25, thickness 5, type 35
extern int delete_label_font;  // 13, thickness 6, type 34
extern int slot_text_font;     // 17, thickness 6, type 34

// Entry 0 is never a page, so the record holds page_starts_capacity - 1 pages.
// Once it is full, each new page start shifts the oldest one out: page_count
// stays at page_starts_capacity and the last entry is always the current page.
constexpr int page_starts_capacity = 29999;
extern int resume_pos;                          // first cell of the current page
extern int page_starts[page_starts_capacity];   // 1..page_count-1: first cell of each page
extern int page_count;                          // next free entry, 1 when none recorded
extern char page_bg_path[32];                   // bg_path when the page began

enum class GlyphClass { rotated, small_kana, comma, ideographic_space, ordinary };
GlyphClass glyph_class(const ScriptCell& cell);
bool is_dash(const ScriptCell& cell);  // ― 815C

void create_fonts();        // the four fonts, in their order
void reset_page_history();  // every entry of page_starts to 0
// Records pos as the start of a new page (resume_pos, page_starts, page_bg_path).
void record_page_start(int pos);
// Draws the cell at script_pos with its place's top-left at (x, y); the page
// loop keeps column_x and row_y at the same place.
void draw_glyph(int x, int y);
void reset_glyph_state();

// The steps every way of setting a character shares. begin_glyph counts the
// character, clears the scratch surfaces and records a page start at the
// page's first place; finish_glyph looks for the A key and the menu strip.
void begin_glyph();
void finish_glyph();
// Presents the frame unless the left button is held.
void present_glyph();
// Fades the w x h corner of image in at (x + 2, y + 2) on the back buffer over
// what lies there, kept in backing ((w + 10) x (h + 10)), and presents.
void fade_in_glyph_image(int x, int y, int image, int w, int h, int backing);
