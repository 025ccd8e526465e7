// jlreq_glyphs.cpp — a character in the face's vertical form, digits set
// across one place, Latin text turned a quarter turn clockwise.
#include "text/jlreq_glyphs.h"

#include <string>

#include "app/layers.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/script.h"

namespace {

constexpr KitColor white = kit_color(255, 255, 255);
constexpr double quarter_turn = static_cast<double>(1.5707964f);
constexpr int em = 27;             // glyph_font's square
constexpr int dash_overlap = 6;    // a dash after a dash reaches up into its place
constexpr int latin_margin = 1;    // around a Latin run's text before it is turned

std::string unit_text(const JlreqUnit& unit) {
    std::string text;
    for (int p = unit.first; p < unit.end; ++p) text += cell_text(script_cell(p));
    return text;
}

bool is_joined_dash(int pos) { return is_dash(script_cell(pos)) && is_dash(script_cell(pos - 1)); }

// One character in its vertical form. A dash after a dash reaches up into
// the place above with a stretch of its own stroke (without the edge across
// its end), so that the two make one unbroken line.
void draw_character(int target, int x, int y, const JlreqUnit& unit) {
    const char* text = cell_text(script_cell(unit.first));
    if (!is_joined_dash(unit.first)) {
        kit_set_draw_target(target);
        kit_draw_char_vertical(x, y, white, glyph_font, text);
        return;
    }
    const int scratch = kit_make_surface(40, 40 + dash_overlap, 1);
    kit_set_draw_target(scratch);
    kit_draw_char_vertical(0, dash_overlap, white, glyph_font, text);
    const int stroke = kit_derive_image(0, dash_overlap + 4, 40, 2 * dash_overlap, scratch);
    kit_draw_image(0, 0, stroke, 1);
    kit_set_draw_target(target);
    kit_draw_image(x, y - dash_overlap, scratch, 1);
    kit_delete_image(stroke);
    kit_delete_image(scratch);
}

// Digits side by side in one place, squeezed to its width when wider.
void draw_across(int target, int x, int y, const JlreqUnit& unit) {
    const std::string text = unit_text(unit);
    const int width = kit_text_width(glyph_font, text.c_str());
    if (width <= em) {
        kit_set_draw_target(target);
        kit_draw_text_font(x + (em - width) / 2, y, white, glyph_font, "%s", text.c_str());
        return;
    }
    const int scratch = kit_make_surface(width + 2, em + 4, 1);
    kit_set_draw_target(scratch);
    kit_draw_text_font(1, 0, white, glyph_font, "%s", text.c_str());
    kit_set_draw_target(target);
    kit_draw_image_stretched(x, y, x + em, y + em + 4, scratch, 1);
    kit_delete_image(scratch);
}

// Latin text drawn along a strip, then turned a quarter turn clockwise so
// that it runs down the column from the top of the place, centred across it.
void draw_sideways(int target, int x, int y, const JlreqUnit& unit) {
    const std::string text = unit_text(unit);
    const int width = kit_text_width(glyph_font, text.c_str()) + 2 * latin_margin;
    const int height = em + 2 * latin_margin;
    const int strip = kit_make_surface(width, height, 1);
    kit_set_draw_target(strip);
    kit_draw_text_font(latin_margin, latin_margin, white, glyph_font, "%s", text.c_str());
    kit_set_draw_target(target);
    kit_draw_image_rotated(x + height / 2, y - latin_margin + width / 2, 1.0, quarter_turn, strip, 1);
    kit_delete_image(strip);
}

}  // namespace

void draw_jlreq_unit_on(int target, int x, int y, const JlreqUnit& unit) {
    switch (unit.kind) {
        case JlreqUnitKind::character: draw_character(target, x, y, unit); break;
        case JlreqUnitKind::tate_chu_yoko: draw_across(target, x, y, unit); break;
        case JlreqUnitKind::latin: draw_sideways(target, x, y, unit); break;
    }
}

void draw_jlreq_unit(int x, int y, const JlreqUnit& unit) {
    begin_glyph();
    if (unit.kind == JlreqUnitKind::character && glyph_class(script_cell(unit.first)) == GlyphClass::ideographic_space)
        return;  // draws nothing, presents nothing
    if (unit.kind == JlreqUnitKind::latin) {
        draw_jlreq_unit_on(text_layer, x, y, unit);
        draw_jlreq_unit_on(KIT_BACK_BUFFER, x + 2, y + 2, unit);
        present_glyph();
    } else {
        draw_jlreq_unit_on(text_layer, x, y, unit);
        // The glyph's square begins at the scratch surface's corner, so that a
        // dash drawn higher than its place still lands on it.
        draw_jlreq_unit_on(glyph_surface, 0, dash_overlap, unit);
        fade_in_glyph_image(x, y - dash_overlap, glyph_surface, 40, 40, glyph_backing);
    }
    finish_glyph();
}
