// jlreq_layout.cpp — units and column breaks of the Japanese typesetting mode.
//
// A column is measured once at its top: the units are walked until one no
// longer fits; the break then moves back while the unit after it may not
// begin a column or the one before it may not end one (oidashi). 、 and 。
// instead hang in the place below the column (burasage).
#include "text/jlreq_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "text/glyph.h"
#include "text/kinsoku.h"
#include "text/page_steps.h"

namespace {

bool is_latin(const ScriptCell& c) {
    return c.trail == 0 && c.lead >= 0x20 && c.lead <= 0x7E && step_kind(c) == StepKind::character;
}
bool is_space(const ScriptCell& c) { return c.trail == 0 && c.lead == ' '; }
bool is_digit(const ScriptCell& c) { return c.trail == 0 && c.lead >= '0' && c.lead <= '9'; }

// The cells of a step that takes no place (a command, a wait or pause
// mark), else 0.
int no_place_cells(const ScriptCell& c) {
    const StepKind kind = step_kind(c);
    return takes_no_place(kind) ? step_cells(kind) : 0;
}
bool ends_column(const ScriptCell& c) {
    const StepKind kind = step_kind(c);
    return kind == StepKind::end_mark || kind == StepKind::line_break;
}
bool is_ruby(const ScriptCell& c) { return step_kind(c) == StepKind::ruby; }

// The end of the Latin run at pos: its last non-space cell + 1.
int latin_run_end(int pos) {
    int end = pos, p = pos;
    while (p <= script_end && is_latin(script_cell(p))) {
        if (!is_space(script_cell(p))) end = p + 1;
        ++p;
    }
    return end;
}

std::string run_text(int first, int end) {
    std::string text;
    for (int p = first; p < end; ++p) text += char(script_cell(p).lead);
    return text;
}

// Places a piece of a run takes, its trailing spaces left out.
int latin_places(int first, int end) {
    while (end > first && is_space(script_cell(end - 1))) --end;
    const int width = kit_text_width(glyph_font, run_text(first, end).c_str());
    return std::max(1, (width + jlreq_place_pixels - 1) / jlreq_place_pixels);
}

bool is_tate_chu_yoko(int first, int end) {
    const int length = end - first;
    if (length < 2 || length > 3) return false;
    bool digits = true;
    for (int p = first; p < end; ++p) digits = digits && is_digit(script_cell(p));
    if (digits) return true;
    const std::string text = run_text(first, end);
    return text == "!!" || text == "!?" || text == "?!";
}

// The longest piece of the run [first, end) that fits in room places: up to
// a word's end, or inside a word when cut_words. Its end, first when none.
int fitting_piece(int first, int end, int room, bool cut_words) {
    int best = first;
    for (int p = first + 1; p <= end; ++p) {
        const bool word_end = p == end || is_space(script_cell(p));
        if (!word_end && !cut_words) continue;
        if (latin_places(first, p) > room) break;
        best = p;
    }
    // The next piece begins at its next word, not at the spaces between.
    while (best > first && best < end && is_space(script_cell(best))) ++best;
    return best;
}

JlreqUnit latin_unit(int pos, int room, int limit) {
    int end = latin_run_end(pos);
    if (limit > pos && limit < end) end = limit;
    if (end - pos == 1 && is_digit(script_cell(pos))) return {JlreqUnitKind::character, pos, pos + 1, 1};
    if (is_tate_chu_yoko(pos, latin_run_end(pos)) && end == latin_run_end(pos))
        return {JlreqUnitKind::tate_chu_yoko, pos, end, 1};
    if (latin_places(pos, end) <= room) return {JlreqUnitKind::latin, pos, end, latin_places(pos, end)};
    int piece = fitting_piece(pos, end, room, false);
    if (piece == pos && room >= jlreq_column_places) piece = std::max(pos + 1, fitting_piece(pos, end, room, true));
    if (piece == pos) return {JlreqUnitKind::latin, pos, pos, 0};
    return {JlreqUnitKind::latin, pos, piece, latin_places(pos, piece)};
}

// A unit as the column sees it: where it begins (a ruby's "{") and the cell
// whose class decides the rules.
struct Placed {
    int first;
    JlreqUnit unit;
    int base;
};

bool may_not_start(const std::vector<Placed>& units, size_t i, const Placed& overflow) {
    const Placed& u = i < units.size() ? units[i] : overflow;
    if (u.unit.kind == JlreqUnitKind::latin) return false;
    const ScriptCell& c = script_cell(u.base);
    if (u.unit.kind == JlreqUnitKind::tate_chu_yoko) return !is_digit(c);  // !! !? ?!
    if (never_starts_column(c)) return true;
    return i > 0 && units[i - 1].unit.kind == JlreqUnitKind::character &&
           inseparable(script_cell(units[i - 1].base), c);
}

bool may_not_end(const Placed& u) {
    return u.unit.kind == JlreqUnitKind::character && never_ends_column(script_cell(u.base));
}

// The next unit's cell after end, past cells that take no place; null at the
// column's end.
const ScriptCell* next_set_cell(int p) {
    for (int guard = 0; guard < script_capacity; ++guard) {
        const ScriptCell& c = script_cell(p);
        if (ends_column(c)) return nullptr;
        if (int skip = no_place_cells(c)) {
            p += skip;
            continue;
        }
        return is_ruby(c) ? &script_cell(p + ruby_cells) : &c;
    }
    return nullptr;
}

}  // namespace

JlreqUnit jlreq_unit(int pos, int room, int limit) {
    const ScriptCell& c = script_cell(pos);
    if (is_latin(c) && !is_space(c)) return latin_unit(pos, room, limit);
    return {JlreqUnitKind::character, pos, pos + 1, 1};
}

int jlreq_column_break(int pos) {
    std::vector<Placed> units;
    int row = 0, p = pos;
    for (int guard = 0; guard < script_capacity; ++guard) {
        const ScriptCell& c = script_cell(p);
        if (ends_column(c)) return 0;
        if (int skip = no_place_cells(c)) {
            p += skip;
            continue;
        }
        const int base = is_ruby(c) ? p + ruby_cells : p;
        Placed u{p, jlreq_unit(base, jlreq_column_places - row), base};
        const bool fits = u.unit.places > 0 && row + u.unit.places <= jlreq_column_places;
        if (fits && u.unit.end < latin_run_end(base) && u.unit.kind == JlreqUnitKind::latin) return u.unit.end;
        if (fits) {
            units.push_back(u);
            row += u.unit.places;
            p = u.unit.end;
            continue;
        }
        // The column is full at u.
        if (u.unit.kind == JlreqUnitKind::character && hangs_below_column(c) && row == jlreq_column_places) {
            const ScriptCell* after = next_set_cell(p + 1);
            if (!after || !never_starts_column(*after)) return p + 1;
        }
        size_t b = units.size();
        while (b > 0 && (may_not_start(units, b, u) || may_not_end(units[b - 1]))) --b;
        // Nothing allowed (a column of closing brackets): it breaks where it is full.
        return b == 0 || b == units.size() ? u.first : units[b].first;
    }
    return 0;
}
