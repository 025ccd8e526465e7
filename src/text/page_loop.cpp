// page_loop.cpp — the page loop: walks the script over a grid of 16 columns
// (x 740 down to 80) of 20 places (y 30 down to 562), acts on the control
// marks and commands as page_steps.h decides, waits for the reader at every
// full page and changes page.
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
#include "text/page_steps.h"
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
constexpr int pause_ms = 500;

// The places the loop moves between; window_gone ends it.
enum class Label { page_top, load_check, column_top, place, step, next_place, next_column, end_of_page, window_gone };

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

Label label_after(StepThen then) {
    switch (then) {
        case StepThen::same_place: return Label::step;
        case StepThen::next_place: return Label::next_place;
        case StepThen::next_column: return Label::next_column;
    }
    return Label::step;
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
    // The typesetting mode sets characters by units of its own.
    if (jlreq_typesetting() && step_kind(cell) == StepKind::character) return set_jlreq_unit(cell);
    // Where the typesetting mode breaks the column, a ruby moves on with its
    // base as it does at the foot of a column.
    const PageStep s = page_step(cell, row_y == hanging_place || at_jlreq_break());
    if (!s.taken) return label_after(s.then);
    switch (s.kind) {
        case StepKind::command: run_command(); break;
        case StepKind::click_wait:
            wait_click();
            if (load_requested()) return Label::load_check;
            break;
        case StepKind::pause: wait_ms(pause_ms); break;
        case StepKind::ruby: draw_ruby(column_x, row_y, script_pos + 1); break;
        case StepKind::character: draw_glyph(column_x, row_y); break;
        case StepKind::end_mark:
        case StepKind::line_break:
        case StepKind::no_op: break;
    }
    script_pos += s.cells;
    return label_after(s.then);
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
        const StepKind kind = step_kind(script_cell(script_pos));
        if (!takes_no_place(kind)) return true;
        if (kind == StepKind::command) run_command();
        else if (kind == StepKind::click_wait) wait_page();
        else if (kind == StepKind::pause) wait_ms(pause_ms);
        script_pos += step_cells(kind);
        if (kind == StepKind::command && restart_flag == 1) {
            restart_flag = 0;
            script_pos = 1;
            return false;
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
