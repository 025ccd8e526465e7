// jlreq_layout.h — how the Japanese typesetting mode fills a column: the units
// a column is made of (a character, two or three digits set across, a run of
// Latin text turned sideways) and where the column breaks so that no
// character stands where the line-breaking rules forbid it.
#pragma once

#include "text/script.h"

// Places of a column that take any character; the one below takes only 、 。.
constexpr int jlreq_column_places = 19;
constexpr int jlreq_place_pixels = 28;

enum class JlreqUnitKind {
    character,      // one cell in one place
    tate_chu_yoko,  // two or three half-width digits, or !! !? ?!, across one place
    latin,          // half-width Latin text turned sideways over as many places as it needs
};

struct JlreqUnit {
    JlreqUnitKind kind = JlreqUnitKind::character;
    int first = 0, end = 0;  // cells [first, end)
    int places = 1;
};

// The unit that begins at pos, a cell that is set (not a command or mark).
// room is the places left in the column; a Latin run longer than that is cut
// after the last word that fits (inside a word only when none fits and the
// column is empty, room == jlreq_column_places), and at limit when limit > pos.
// A cut that leaves nothing gives places 0.
JlreqUnit jlreq_unit(int pos, int room, int limit = 0);

// The first cell of the next column when the column beginning at pos is
// broken by the rules; 0 when it ends by itself (a line break, the end mark)
// before it is full.
int jlreq_column_break(int pos);
