// history.h — paging back through the text already read.
#pragma once

extern int history_page;  // page shown, 1 .. page_count-1
extern int history_pos;   // next cell to lay out

void open_history();
void draw_history_glyph(int x, int y);
