// page_steps.h — what the page loop does at each cell of a script: the one
// statement of its stepping rules. The page loop acts on them as it sets a
// page (drawing, waiting, running commands); the author tools follow them to
// walk a script without drawing it, so the two cannot tell different stories.
#pragma once

#include "text/script.h"

enum class StepKind {
    end_mark,    // ■: never taken; the loop stays on it for good
    command,     // "[" and the 13 cells after it
    click_wait,  // ▲
    line_break,  // CR LF: the next column
    no_op,       // ●
    pause,       // ★
    ruby,        // "{" and the 3 cells after it
    character,   // set in a place (also the full-width space)
};

constexpr int ruby_cells = 4;  // "{", the two of the reading, the closing cell

// The kind of step the cell begins.
StepKind step_kind(const ScriptCell& c);
inline bool is_end_mark(const ScriptCell& c) { return step_kind(c) == StepKind::end_mark; }

// The cells a step of this kind takes once it is taken: a command's 14, a
// ruby's 4, one for every other kind, none for the end mark.
int step_cells(StepKind kind);

// Marks and commands that take no place on the page: right after a full page
// they run before the page changes.
bool takes_no_place(StepKind kind);

// Closing brackets and punctuation may stand in the lowest place of a column.
bool may_hang(const ScriptCell& c);

// Where the loop goes once a step is done.
enum class StepThen {
    same_place,   // the next cell goes where this one would have
    next_place,   // one place down (past the lowest: the next column)
    next_column,
};

struct PageStep {
    StepKind kind;
    // False when the cell is left where it is: the end mark, and a ruby or a
    // character that may not stand at the column's end (it begins the next
    // column, a ruby together with its base).
    bool taken;
    int cells;  // the cells the step takes: step_cells(kind) when taken, else 0
    StepThen then;
};

// The step at cell c with the loop at a place; at_column_end is true where
// the column has room only for what may hang: its lowest place, or where the
// typesetting mode breaks it.
PageStep page_step(const ScriptCell& c, bool at_column_end);
