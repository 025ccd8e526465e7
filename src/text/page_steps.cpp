// page_steps.cpp — the page loop's stepping rules.
#include "text/page_steps.h"

#include "commands/dispatch.h"

StepKind step_kind(const ScriptCell& c) {
    if (cell_is(c, 0x81, 0xA1)) return StepKind::end_mark;    // ■
    if (c.lead == '[') return StepKind::command;
    if (cell_is(c, 0x81, 0xA3)) return StepKind::click_wait;  // ▲
    // Both bytes share one cell, so a line break advances the script by 1.
    if (cell_is(c, 0x0D, 0x0A)) return StepKind::line_break;  // CR LF
    if (cell_is(c, 0x81, 0x9C)) return StepKind::no_op;       // ●
    if (cell_is(c, 0x81, 0x9A)) return StepKind::pause;       // ★
    if (c.lead == '{') return StepKind::ruby;
    return StepKind::character;
}

int step_cells(StepKind kind) {
    switch (kind) {
        // Zero keeps the position on the mark, so a walk that has to finish must test for it, as
        // page_text does.
        case StepKind::end_mark: return 0;
        case StepKind::command: return command_width;
        case StepKind::ruby: return ruby_cells;
        default: return 1;
    }
}

bool takes_no_place(StepKind kind) {
    return kind == StepKind::command || kind == StepKind::click_wait || kind == StepKind::no_op ||
           kind == StepKind::pause;
}

bool may_hang(const ScriptCell& c) {
    return c.lead == 0x81 && (c.trail == 0x6A || c.trail == 0x76 || c.trail == 0x78 ||
                              c.trail == 0x41 || c.trail == 0x42);
}

PageStep page_step(const ScriptCell& c, bool at_column_end) {
    const StepKind kind = step_kind(c);
    auto taken = [kind](StepThen then) { return PageStep{kind, true, step_cells(kind), then}; };
    auto left = [kind](StepThen then) { return PageStep{kind, false, 0, then}; };
    switch (kind) {
        // The page loop then moves down over empty places with the script standing still, until
        // the page is full and waits for the reader.
        case StepKind::end_mark: return left(StepThen::next_place);
        case StepKind::line_break: return taken(StepThen::next_column);
        case StepKind::ruby:
            // A taken ruby keeps the place because its base character is set there next.
            return at_column_end ? left(StepThen::next_column) : taken(StepThen::same_place);
        case StepKind::character:
            // A refused character needs no next_column: from the lowest place, 562 + 28 = 590 lies
            // past the grid, so next_place already leads to the next column.
            return !at_column_end || may_hang(c) ? taken(StepThen::next_place) : left(StepThen::next_place);
        default: return taken(StepThen::same_place);
    }
}
