// page_loop.cpp — the page loop: walks the script over a grid of 16 columns
// (x 740 down to 80) of 20 places (y 30 down to 562), acts on the control
// marks and commands, waits for the reader at every full page and changes page.
#include "text/page_loop.h"

#include "app/layers.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/timing.h"
#include "commands/dispatch.h"
#include "platform/kit.h"
#include "system/load_screen.h"
#include "text/glyph.h"
#include "text/jlreq_glyphs.h"
#include "text/kinsoku.h"
#include "text/read_record.h"
#include "text/ruby.h"
#include "text/script.h"
#include "text/waits.h"

int column_x = 740, row_y = 30, restart_flag = 0;
int page_top_pos = 1;
int page_layouts = 0;

namespace {

constexpr int first_column = 740, last_column = 80, column_step = 44;
constexpr int first_place = 30, hanging_place = 562, place_step = 28;
constexpr int command_cells = 14;
constexpr int pause_ms = 500;

// The places the loop moves between; window_gone ends it.
enum class Label { page_top, load_check, column_top, place, step, next_place, next_column, end_of_page, window_gone };

bool is_end_mark(const ScriptCell& c) { return cell_is(c, 0x81, 0xA1); }     // ■
bool is_command(const ScriptCell& c) { return c.lead == '['; }
bool is_click_wait(const ScriptCell& c) { return cell_is(c, 0x81, 0xA3); }   // ▲
bool is_line_break(const ScriptCell& c) { return cell_is(c, 0x0D, 0x0A); }   // CR LF
bool is_no_op(const ScriptCell& c) { return cell_is(c, 0x81, 0x9C); }        // ●
bool is_pause(const ScriptCell& c) { return cell_is(c, 0x81, 0x9A); }        // ★
bool is_ruby(const ScriptCell& c) { return c.lead == '{'; }

// Closing brackets and punctuation may hang in the lowest place of a column.
bool may_hang(const ScriptCell& c) {
    return c.lead == 0x81 && (c.trail == 0x6A || c.trail == 0x76 || c.trail == 0x78 ||
                              c.trail == 0x41 || c.trail == 0x42);
}

// In the Japanese typesetting mode: the cell that begins the next column, as
// measured at the column's top; 0 when the column ends by itself.
int jlreq_break = 0;

bool at_jlreq_break() { return jlreq_typesetting() && jlreq_break > 0 && script_pos == jlreq_break; }

// A unit of the typesetting mode: the column's break, the hanging place
// (、 。 only) and runs that take more than one place.
Label set_jlreq_unit(const ScriptCell& cell) {
    if (at_jlreq_break()) return Label::next_column;
    const int row = (row_y - first_place) / place_step;
    if (row == jlreq_column_places) {
        if (!hangs_below_column(cell)) return Label::next_column;
        draw_jlreq_unit(column_x, row_y, {JlreqUnitKind::character, script_pos, script_pos + 1, 1});
        ++script_pos;
        return Label::next_place;
    }
    const JlreqUnit unit = jlreq_unit(script_pos, jlreq_column_places - row, jlreq_break);
    if (unit.places == 0 || row + unit.places > jlreq_column_places) return Label::next_column;
    draw_jlreq_unit(column_x, row_y, unit);
    script_pos = unit.end;
    row_y += place_step * (unit.places - 1);
    return Label::next_place;
}

bool load_requested() { return load_request >= 1 && load_request <= 3; }

Label load_check() {
    if (load_requested()) {
        restore_slot(load_request);
        load_request = 0;
    }
    take_chosen_typesetting();  // a page begins here
    column_x = first_column;
    page_top_pos = script_pos;
    ++page_layouts;
    return Label::column_top;
}

Label place() {
    if (pump_messages() == -1) {
        read_record_flush();
        kit_end();
        return Label::window_gone;
    }
    return Label::step;
}

// A character, or a cell that cannot stand in the hanging place and so
// begins the next column.
Label set_character(const ScriptCell& cell) {
    if (jlreq_typesetting()) return set_jlreq_unit(cell);
    if (row_y != hanging_place || may_hang(cell)) {
        draw_glyph(column_x, row_y);
        ++script_pos;
    }
    return Label::next_place;
}

Label step() {
    if (load_requested()) return Label::load_check;
    serve_close_request();  // one raised while a command waited in the kit
    if (restart_flag == 1) {
        restart_flag = 0;
        script_pos = 1;
        return Label::load_check;
    }
    const ScriptCell& cell = script_cell(script_pos);
    if (is_end_mark(cell)) return Label::next_place;  // never consumed
    if (is_command(cell)) {
        run_command();
        script_pos += command_cells;
        return Label::step;
    }
    if (is_click_wait(cell)) {
        wait_click();
        if (load_requested()) return Label::load_check;
        ++script_pos;
        return Label::step;
    }
    if (is_line_break(cell)) {
        ++script_pos;
        return Label::next_column;
    }
    if (is_no_op(cell)) {
        ++script_pos;
        return Label::step;
    }
    if (is_pause(cell)) {
        wait_ms(pause_ms);
        ++script_pos;
        return Label::step;
    }
    if (is_ruby(cell)) {
        // Ruby and base move on together.
        if (row_y == hanging_place || at_jlreq_break()) return Label::next_column;
        ++script_pos;
        draw_ruby(column_x, row_y);
        script_pos += 3;
        return Label::step;
    }
    return set_character(cell);
}

Label next_place() {
    row_y += place_step;
    return row_y <= hanging_place ? Label::place : Label::next_column;
}

Label next_column() {
    column_x -= column_step;
    return column_x >= last_column ? Label::column_top : Label::end_of_page;
}

// The cells right after a full page: commands and marks that take no place
// run after the reader advanced, before the old text fades. False when a
// command restarted the script (no fade, no clearing then).
bool run_boundary() {
    for (;;) {
        const ScriptCell& cell = script_cell(script_pos);
        if (is_command(cell)) {
            run_command();
            script_pos += command_cells;
            if (restart_flag == 1) {
                restart_flag = 0;
                script_pos = 1;
                return false;
            }
        } else if (is_click_wait(cell)) {
            wait_page();
            ++script_pos;
        } else if (is_no_op(cell)) {
            ++script_pos;
        } else if (is_pause(cell)) {
            wait_ms(pause_ms);
            ++script_pos;
        } else {
            return true;
        }
    }
}

// END OF PAGE, BOUNDARY and PAGE CHANGE. The page counts as read once the
// reader moved on from it, not when the menu took the wait away for a load
// or a return to the title (the script may be another one by then).
Label end_of_page() {
    wait_page();
    if (!load_requested() && restart_flag == 0) mark_current_page_read();
    if (!run_boundary()) return Label::load_check;
    fade_in_scene();
    clear_layer(text_shadow_layer);
    clear_layer(text_layer);
    return Label::page_top;
}

}  // namespace

int page_loop() {
    Label at = Label::page_top;
    for (;;) {
        switch (at) {
            case Label::page_top:
                pump_messages();
                at = Label::load_check;
                break;
            case Label::load_check: at = load_check(); break;
            case Label::column_top:
                row_y = first_place;
                if (jlreq_typesetting()) jlreq_break = jlreq_column_break(script_pos);
                at = Label::place;
                break;
            case Label::place: at = place(); break;
            case Label::step: at = step(); break;
            case Label::next_place: at = next_place(); break;
            case Label::next_column: at = next_column(); break;
            case Label::end_of_page: at = end_of_page(); break;
            case Label::window_gone: return 0;
        }
    }
}

void reset_page_loop_state() {
    column_x = first_column;
    row_y = first_place;
    restart_flag = 0;
    page_top_pos = 1;
    page_layouts = 0;
    jlreq_break = 0;
}
