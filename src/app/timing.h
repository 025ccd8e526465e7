// timing.h — the program's own input and timing primitives.
#pragma once

// 1 when the window is active and the pointer lies in the rectangle, both corners included.
int mouse_in_rect(int x1, int y1, int x2, int y2);
// Busy wait that pumps; returns early when the window is gone. ms <= 0 returns at once.
void wait_ms(int ms);
// Pumps while the left button is held.
void wait_mouse_release();
