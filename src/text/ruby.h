// ruby.h — the small readings beside a word.
#pragma once

// Draws the two ruby cells at script_pos and script_pos+1 beside place (x, y);
// a cell past the loaded script draws nothing.
void draw_ruby(int x, int y);
