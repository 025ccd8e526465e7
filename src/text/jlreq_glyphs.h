// jlreq_glyphs.h — drawing the units of the Japanese typesetting mode.
#pragma once

#include "text/jlreq_layout.h"

// Sets the unit at script_pos on the page with its place's top-left at
// (x, y), as draw_glyph sets a character: on the back buffer 2 pixels right
// and down, on text_layer at (x, y), faded in (a Latin run appears at once).
void draw_jlreq_unit(int x, int y, const JlreqUnit& unit);

// Draws the unit on target with its first place's em square at (x, y), at
// once (the history viewer).
void draw_jlreq_unit_on(int target, int x, int y, const JlreqUnit& unit);
