// sdl_pads.h — the gamepads of the desktop provider: opened when SDL says one
// was added (before or after start-up), closed when it goes, read as one pad.
#pragma once

#include <SDL.h>

// Opens every pad already connected (SDL also sends an add event for those:
// opening twice is harmless). Needs SDL_INIT_GAMECONTROLLER.
void pads_start();
void pads_stop();
// Add and remove events; true when the event was a pad's.
bool pads_handle_event(const SDL_Event& e);
// How many pads are open (SDL polls them: the provider's idle wait must not
// rely on the X connection alone while any is).
int pads_open();
// KitPadButton bits held on any pad, with presses seen since the last
// pads_forget_taps (a tap between two pumps reads as held once).
int pads_buttons();
int pads_axis(int axis);
void pads_forget_taps();
