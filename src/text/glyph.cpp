#include "text/glyph.h"

#include <cstring>

int glyph_font = -1, small_kana_font = -1, delete_label_font = -1, slot_text_font = -1;
int resume_pos = 1;
int page_starts[page_starts_capacity];
int page_count = 1;
char page_bg_path[32] = " ";

GlyphClass glyph_class(const ScriptCell&) { return GlyphClass::ordinary; }
bool is_dash(const ScriptCell& c) { return c.lead == 0x81 && c.trail == 0x5C; }
void create_fonts() {}
void reset_page_history() { std::memset(page_starts, 0, sizeof page_starts); }
void draw_glyph(int, int) {}
void reset_glyph_state() {
    glyph_font = small_kana_font = delete_label_font = slot_text_font = -1;
    resume_pos = 1;
    page_count = 1;
    reset_page_history();
    std::strcpy(page_bg_path, " ");
}
