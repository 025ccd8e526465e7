// timing.h — the program's own input and timing primitives.
#pragma once

// Handles the window's pending messages, the one way the engine pumps: a close
// request (the window's close button) pending afterwards ends the program
// here, whichever loop is waiting. 0, or -1 once the window is gone.
int pump_messages();
// The same for a wait with an end of its own: the pump never blocks past
// deadline_ms on the kit's clock.
int pump_messages_until(int deadline_ms);
// Ends the program when a close request is pending; for the places that take
// over after a wait of the kit's own (which returns on a close request).
void serve_close_request();
// 1 when the window is active and the pointer lies in the rectangle, both corners included.
int mouse_in_rect(int x1, int y1, int x2, int y2);
// Busy wait that pumps; returns early when the window is gone. ms <= 0 returns at once.
void wait_ms(int ms);
// Pumps while the left button is held.
void wait_mouse_release();
