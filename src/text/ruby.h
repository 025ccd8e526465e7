// ruby.h — the small readings beside a word.
#pragma once

// Draws the two reading cells first_cell and first_cell+1 beside place
// (x, y); a cell past the loaded script draws nothing.
void draw_ruby(int x, int y, int first_cell);
