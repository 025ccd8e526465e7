// history.h — paging back through the text already read.
#pragma once

extern int history_page;  // page shown, 1 .. page_count-1
extern int history_pos;   // next cell to lay out
extern int history_closed_at;  // clock when the viewer last closed, -1 before it first did

void open_history();
void draw_history_glyph(int x, int y);
void reset_history_state();
