// ruby.cpp — the two small reading characters beside the base text. Each is
// drawn on the back buffer and text_layer in white and on text_shadow_layer
// in black, with the default font sized by the character's class.
#include "text/ruby.h"

#include "app/layers.h"
#include "app/options.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/script.h"

namespace {

constexpr KitColor white = kit_color(255, 255, 255);
constexpr KitColor black = kit_color(0, 0, 0);
constexpr double quarter_turn = static_cast<double>(1.5707964f);

enum class RubyClass { rotated, small_kana, comma, ordinary };

// The classes of the page, except that only 、 counts as a comma and the
// full-width space goes through the ordinary steps.
RubyClass ruby_class(const ScriptCell& c) {
    if (cell_is(c, 0x81, 0x41)) return RubyClass::comma;
    switch (glyph_class(c)) {
        case GlyphClass::rotated: return RubyClass::rotated;
        case GlyphClass::small_kana: return RubyClass::small_kana;
        default: return RubyClass::ordinary;
    }
}

struct Point {
    int x, y;
};

// Draws text at (0, 0) of a fresh 100x100 surface in colour; returns the surface.
int text_surface(const char* text, KitColor colour) {
    int s = kit_make_surface(100, 100, 1);
    kit_set_draw_target(s);
    kit_draw_text(0, 0, colour, "%s", text);
    return s;
}

void draw_part_on(int target, Point p, int image) {
    kit_set_draw_target(target);
    kit_draw_image_part(p.x, p.y, 0, 0, 40, 40, image, 1);
}

// Small kana, comma and ordinary ruby: the 40x40 corner of the drawn text at p.
void draw_upright(const char* text, int size, Point p) {
    int s = kit_make_surface(100, 100, 1);
    kit_set_draw_target(s);
    kit_set_default_font_size(size);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    kit_draw_text(0, 0, black, "%s", text);
    draw_part_on(text_shadow_layer, p, s);
    kit_set_draw_target(s);
    kit_draw_text(0, 0, white, "%s", text);
    draw_part_on(KIT_BACK_BUFFER, p, s);
    kit_delete_image(s);
    int t = text_surface(text, white);
    draw_part_on(text_layer, p, t);
    kit_delete_image(t);
}

// Draws the 29x29 corner of surface s turned a quarter turn, centred at q on target.
void draw_turned_on(int target, Point q, int s) {
    int cell = kit_derive_image(0, 0, 29, 29, s);
    kit_set_draw_target(target);
    kit_draw_image_rotated(q.x, q.y, 1.0, quarter_turn, cell, 1);
    kit_delete_image(cell);
}

// Rotated ruby keep whatever font type is in force; every dash stands alone.
void draw_rotated(const char* text, Point q) {
    kit_set_default_font_size(13);
    int s = text_surface(text, black);
    draw_turned_on(text_shadow_layer, q, s);
    kit_set_draw_target(s);
    kit_draw_text(0, 0, white, "%s", text);
    draw_turned_on(KIT_BACK_BUFFER, q, s);
    kit_delete_image(s);
    int t = text_surface(text, white);
    draw_turned_on(text_layer, q, t);
    kit_delete_image(t);
}

// i is the ruby character's position: 0 or 1, or 0.5 for a single one
// centred on its base.
void draw_ruby_cell(int x, int y, double i, const ScriptCell& c) {
    const char* text = cell_text(c);
    switch (ruby_class(c)) {
        case RubyClass::rotated: draw_rotated(text, {x + 29, y + 15 + int(15 * i)}); break;
        case RubyClass::small_kana: draw_upright(text, 13, {x + 30, y + int(14 * i)}); break;
        case RubyClass::comma: draw_upright(text, 27, {x + 30, y - 8}); break;
        case RubyClass::ordinary: draw_upright(text, 14, {x + 28, y + 2 + int(13 * i)}); break;
    }
}

bool is_blank(const ScriptCell& c) { return cell_is(c, 0x81, 0x40) || cell_is(c, ' ', 0); }

// In the typesetting mode a reading of one character (the other cell blank)
// stands centred beside its base; true when it was drawn so.
bool draw_single_ruby(int x, int y, int first_cell) {
    if (!jlreq_typesetting() || first_cell < 1 || first_cell + 1 > script_end) return false;
    const ScriptCell& first = script_cell(first_cell);
    const ScriptCell& second = script_cell(first_cell + 1);
    if (is_blank(first) == is_blank(second)) return false;
    draw_ruby_cell(x, y, 0.5, is_blank(first) ? second : first);
    return true;
}

}  // namespace

void draw_ruby(int x, int y, int first_cell) {
    if (draw_single_ruby(x, y, first_cell)) return;
    for (int i = 0; i < 2; ++i) {
        // A script that ends inside the annotation has no ruby there: the
        // cells past the load would read as end marks and be drawn as such.
        const int cell = first_cell + i;
        if (cell < 1 || cell > script_end) continue;
        draw_ruby_cell(x, y, i, script_cell(cell));
    }
}
