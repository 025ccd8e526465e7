// sdl_desktop.h — the desktop provider's parts that talk to the window system
// and the platform libraries below SDL. Only the sdl_*.cpp files include this.
#pragma once

#include <cstdint>

struct SDL_Window;

// ---------------------------------------------------------------- X11 (sdl_x11.cpp)

// Binds to the X display of the window (nothing on other video drivers) and
// installs the program's X error handlers:
//   - an error naming the window (it was destroyed by another client) marks
//     the window lost; other errors are ignored (shown when verbose) instead
//     of ending the process as Xlib's default handler does;
//   - a broken connection (the window's client killed, the server gone) calls
//     on_connection_lost, which must stop whatever could still run, and then
//     ends the process with status 0 at once: Xlib does not let a program
//     return from a broken connection, and no exit handler may run that could
//     touch the dead display.
void x11_attach(SDL_Window* window, bool verbose, void (*on_connection_lost)());
void x11_detach();
// The pointer in client coordinates and the button bits (kit values) in one
// round trip; false when the window does not live on X11.
bool x11_query_pointer(int* x, int* y, int* buttons);
// True once an X error said that the window no longer exists.
bool x11_window_lost();
// Blocks until the X connection has something to read or timeout_us passes:
// 1 when there is something (or Xlib already holds events), 0 at the timeout,
// -1 when the window does not live on X11. Precise to the microsecond. flush
// sends the requests Xlib still holds first (needed after SDL was called).
int x11_wait_readable(int64_t timeout_us, bool flush);

// ---------------------------------------------------------------- logs (sdl_logs.cpp)

// SDL's log and ALSA's error messages go through one output, which prints
// only when verbose is set. Call before the audio or video subsystems start.
void route_platform_logs(bool verbose);
