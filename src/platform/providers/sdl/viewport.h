// viewport.h — where the game's fixed-size screen lies in a window of any size,
// and how a pointer position in the window maps back to game pixels. Plain
// arithmetic, shared by the desktop provider and its tests.
#pragma once

// A rectangle of the drawable (output pixels) that shows the whole game screen.
struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the game screen's shape that fits an output of
// out_w x out_h pixels, centred: the rest of the output is bars, on the long
// sides. Empty when the output is.
Viewport fit_viewport(int game_w, int game_h, int out_w, int out_h);

// True when every game pixel covers a whole square of output pixels (1x, 2x, ...),
// where nearest-pixel scaling shows the picture exactly.
bool viewport_whole_multiple(const Viewport& view, int game_w, int game_h);

// The render scale for a game screen of game_w x game_h on a screen of
// screen_w x screen_h pixels: the smallest whole k (1..max_k) whose k-times
// screen covers the game's fullscreen view there, so that the picture is only
// ever reduced (or shown 1:1) on that screen, windowed or fullscreen.
int render_scale_for(int game_w, int game_h, int screen_w, int screen_h, int max_k);

// How many times a frame of frame_w x frame_h is reduced (r x r blocks
// averaged) before it is scaled into a view: the largest r, at most max_r and
// dividing both sides, whose reduced frame still covers the view (so what
// remains is a reduction by less than two, or none). 1 while the view is
// more than half the frame's size. Scaling a frame down by more than
// two with a linear filter only samples some of its pixels, and thin strokes
// break up; reduced first, every pixel counts.
int frame_reduction_for(const Viewport& view, int frame_w, int frame_h, int max_r);

// What the pointer mapping needs to know about the window.
struct PointerMap {
    int game_w = 0, game_h = 0;      // the game screen in its own pixels
    int window_w = 0, window_h = 0;  // the client area in pointer units
    int out_w = 0, out_h = 0;        // the drawable in pixels (larger on HiDPI)
    Viewport view;                   // in drawable pixels
};

// The game pixel under a pointer at (wx, wy) of the client area. Inside the
// client area a point on a bar reads as the nearest edge of the game screen;
// outside it the mapping runs on past the edges (below 0, beyond the size).
void map_pointer(const PointerMap& map, int wx, int wy, int* gx, int* gy);
