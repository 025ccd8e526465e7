// history.cpp — paging back through the text already read. A page is laid out
// again from its recorded start on a picture of its own, on the reading
// page's grid moved up by 20 pixels.
#include "system/history.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/layers.h"
#include "app/options.h"
#include "app/shell.h"
#include "app/text_out/text_out.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/key_focus.h"
#include "text/glyph.h"
#include "text/jlreq_glyphs.h"
#include "text/kinsoku.h"
#include "text/script.h"

int history_page = 0, history_pos = 0;
int history_closed_at = -1;

namespace {

int history_picture = -1;  // data/history.jpg, the background and the buttons
int history_view = -1;     // the page is composed here
int history_restore = -1;  // the screen the viewer covers

constexpr KitColor white = kit_color(255, 255, 255);
constexpr double quarter_turn = double(float(M_PI / 2));
constexpr int last_row_y = 542;

// Cell 0 holds nothing: it is where the layout begins before any page was
// recorded, and it takes a row as a blank character.
const ScriptCell& history_cell(int index) {
    static const ScriptCell nothing{0, 0, 0};
    return index == 0 ? nothing : script_cell(index);
}

// The start of page i, 0 for an entry page_starts does not hold.
int page_start(int page) {
    return page >= 0 && page < page_starts_capacity ? page_starts[page] : 0;
}

void choose_page(int page) {
    history_page = page;
    history_pos = page_start(page);
}

bool is_mark(const ScriptCell& c, unsigned char trail) { return c.lead == 0x81 && c.trail == trail; }

bool is_click_mark(const ScriptCell& c) {
    return is_mark(c, 0xA3) || is_mark(c, 0x9C) || is_mark(c, 0x9A);  // ▲ ● ★
}

// 、 。 ） 」 』 may hang in the last row.
bool may_take_last_row(const ScriptCell& c) {
    return is_mark(c, 0x41) || is_mark(c, 0x42) || is_mark(c, 0x6A) || is_mark(c, 0x76) ||
           is_mark(c, 0x78);
}

void draw_rotated_part(int sx, int cx, int cy) {
    const int part = kit_derive_image(sx, 0, 29, 29, glyph_surface);
    kit_draw_image_rotated(cx, cy, 1.0, quarter_turn, part, 1);
    kit_delete_image(part);
}

void check_window() {
    if (pump_messages() == -1) end_program();
}

enum class CellFate { skipped, next_column, set };

// What the layout does with the cell at history_pos in row y.
CellFate lay_out_cell(int x, int y) {
    const ScriptCell& c = history_cell(history_pos);
    if (c.lead == '[') {
        history_pos += 14;
        return CellFate::skipped;
    }
    if (c.lead == 0x0D && c.trail == 0x0A) {
        history_pos += 1;
        return CellFate::next_column;
    }
    if (is_click_mark(c)) {
        history_pos += 1;
        return CellFate::skipped;
    }
    if (c.lead == '{') {
        if (y == last_row_y) return CellFate::next_column;
        history_pos += 4;  // the reading is not shown
        return CellFate::skipped;
    }
    if (y == last_row_y && !may_take_last_row(c)) return CellFate::next_column;
    draw_history_glyph(x, y);
    history_pos += 1;
    return CellFate::set;
}

// One column in the typesetting mode, with the page's breaks and units.
// False once the reading position is reached.
bool lay_out_jlreq_column(int x) {
    const int column_break = jlreq_column_break(history_pos);
    for (int row = 0; row <= jlreq_column_places;) {
        if (history_pos > script_pos) return false;
        check_window();
        const ScriptCell& c = history_cell(history_pos);
        if (column_break > 0 && history_pos == column_break) return true;
        if (c.lead == '[') {
            history_pos += 14;
        } else if (c.lead == 0x0D && c.trail == 0x0A) {
            history_pos += 1;
            return true;
        } else if (is_click_mark(c)) {
            history_pos += 1;
        } else if (c.lead == '{') {
            history_pos += 4;  // the reading is not shown
        } else if (row == jlreq_column_places) {
            if (hangs_below_column(c)) {
                draw_jlreq_unit_on(history_view, x, 10 + 28 * row, {JlreqUnitKind::character, history_pos, history_pos + 1, 1});
                history_pos += 1;
            }
            return true;
        } else {
            const JlreqUnit unit = jlreq_unit(history_pos, jlreq_column_places - row, column_break);
            if (unit.places == 0 || row + unit.places > jlreq_column_places) return true;
            draw_jlreq_unit_on(history_view, x, 10 + 28 * row, unit);
            history_pos = unit.end;
            row += unit.places;
        }
    }
    return true;
}

void lay_out_page() {
    pump_messages();
    kit_set_draw_target(history_view);
    kit_draw_image(0, 0, history_picture, 0);
    if (jlreq_typesetting()) {
        for (int x = 740; x >= 80 && lay_out_jlreq_column(x); x -= 44) {
        }
        return;
    }
    for (int x = 740; x >= 80; x -= 44) {
        for (int y = 10; y <= last_row_y; y += 28) {
            // The page being read is shown only up to the reading position.
            if (history_pos > script_pos) return;
            CellFate fate;
            do {
                check_window();
                fate = lay_out_cell(x, y);
            } while (fate == CellFate::skipped);
            if (fate == CellFate::next_column) break;
        }
    }
}

// The wheel pages as the one-page buttons do: up is back, down is on, and
// down on the newest page closes the viewer (false then).
bool turn_by_wheel(int steps) {
    const int last = page_count - 1;
    if (steps > 0) {
        choose_page(std::max(history_page - steps, 1));
        return true;
    }
    if (history_page >= last) return false;
    choose_page(std::min(history_page - steps, last));
    return true;
}

// Waits for a press on a button, or a turn of the wheel; false for closing.
bool wait_for_page_button() {
    const int last = page_count - 1;
    kit_take_wheel();  // steps turned while the page was laid out and faded in do not act
    for (;;) {
        pump_messages();
        text_out_look_at_keys();
        const int steps = kit_take_wheel();
        if (steps != 0 && kit_window_active()) return turn_by_wheel(steps);
        // The keys page as the wheel does; Escape (or B) closes.
        read_presses();
        if (pressed(Press::back)) return false;
        if (pressed(Press::up) || pressed(Press::page_back)) return turn_by_wheel(1);
        if (pressed(Press::down) || pressed(Press::page_on)) return turn_by_wheel(-1);
        if ((kit_mouse_buttons() & KIT_MOUSE_LEFT) == 0) continue;
        if (mouse_in_rect(236, 570, 254, 593)) {
            choose_page(std::min(history_page + 5, last));
        } else if (mouse_in_rect(270, 568, 365, 588)) {
            choose_page(std::min(history_page + 1, last));
        } else if (mouse_in_rect(385, 568, 441, 591)) {
            choose_page(std::max(history_page - 1, 1));
        } else if (mouse_in_rect(462, 572, 483, 595)) {
            choose_page(std::max(history_page - 5, 1));
        } else if (mouse_in_rect(532, 568, 620, 595)) {
            return false;
        } else {
            continue;
        }
        return true;
    }
}

}  // namespace

void open_history() {
    CopyScopeGuard copying(CopyScope::history);  // Ctrl+C copies the page shown
    history_picture = kit_load_image("data/history.jpg");
    choose_page(page_count - 1);
    history_view = kit_make_surface(800, 600, 1);
    history_restore = kit_make_image(800, 600);
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, history_restore);
    bool more = true;
    while (more) {
        lay_out_page();
        fade_image_in(history_view, 0, 30, 200);
        present_frame();
        more = wait_for_page_button();
        wait_mouse_release();
    }
    fade_image_in(history_restore, 0, 5, 200);
    present_frame();
    history_closed_at = kit_now_ms();
    for (int* handle : {&history_picture, &history_restore, &history_view}) {
        kit_delete_image(*handle);
        *handle = -1;
    }
}

void draw_history_glyph(int x, int y) {
    const ScriptCell& c = history_cell(history_pos);
    const char text[3] = {char(c.lead), char(c.trail), '\0'};
    clear_layer(glyph_surface);
    switch (glyph_class(c)) {
        case GlyphClass::rotated:
            kit_draw_text_font(0, 0, white, glyph_font, "%s", text);
            kit_set_draw_target(history_view);
            if (is_dash(c) && is_dash(history_cell(history_pos - 1))) {
                draw_rotated_part(5, x + 17, y + 10);
                draw_rotated_part(5, x + 17, y + 18);
            } else if (is_dash(c)) {
                draw_rotated_part(0, x + 17, y + 16);
            } else {
                kit_draw_image_rotated(x - 21, y + 50, 1.0, quarter_turn, glyph_surface, 1);
            }
            break;
        case GlyphClass::small_kana:
            kit_set_draw_target(history_view);
            kit_draw_text_font(x + 6, y - 3, white, small_kana_font, "%s", text);
            break;
        case GlyphClass::comma:
            kit_set_draw_target(history_view);
            kit_draw_text_font(x + 15, y - 15, white, glyph_font, "%s", text);
            break;
        default:
            kit_set_draw_target(history_view);
            kit_draw_text_font(x, y, white, glyph_font, "%s", text);
            break;
    }
}

void reset_history_state() {
    history_page = history_pos = 0;
    history_closed_at = -1;
}
