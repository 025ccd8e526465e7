// page_loop.h — the page loop: the grid, the control marks, page changes.
#pragma once

extern int column_x;      // left edge of the current column: 740 down to 80
extern int row_y;         // top of the current place: 30 to 562
extern int restart_flag;  // 1: begin again at cell 1 of a freshly loaded script
extern int page_top_pos;  // the cell the page being laid out began at
extern int page_layouts;  // pages begun (each page top, load and restart counts one)

// Runs for the rest of the program. Returns 0 only when the window is gone
// (the kit has been ended then).
int page_loop();
void reset_page_loop_state();
