// layers.h — the surfaces and pictures that live for the whole run, and the
// three small operations every screen uses to show its work.
#pragma once

extern int bg_layer;           // 800x600 no alpha: the background as loaded
extern int scene_layer;        // 800x600 no alpha: the scene the page is shown over
extern int frame_layer;        // 800x600 alpha: the message frame, straight alpha
extern int text_layer;         // 800x600 alpha: the page's white characters, premultiplied
extern int text_shadow_layer;  // 800x600 alpha: dark copies of the page's ruby
extern int overlay_layer;      // 800x600 alpha: scratch for fades and the halo
extern int capture_layer;      // 800x600 alpha: the screen captured by the halo
extern int glyph_surface;      // 100x100 alpha: one character at its top-left
extern int glyph_backing;      // 50x50 alpha: the picture under one character
extern int fademask_image;     // data/fademask.png
extern int fill_black_image;   // data/fill_black.png
extern int startup_panel_surface;  // 300x600 alpha: draw target left by start-up, never shown

// Start-up steps 13 to 16: the surfaces, the fixed pictures, the frame.
void make_layers();
void reset_layers_state();

void present_frame();           // pump once, then flip
void fade_in_scene();           // 54 steps of scene_layer over the back buffer
void clear_layer(int target);   // target becomes (and stays) the draw target, cleared

// Lays an opaque picture over the back buffer a step at a time: alpha from
// first while below bound, one present a step, each step over the last; then
// draws it once at full strength without presenting (callers present when
// their screen is complete).
void fade_image_in(int image, int first, int step, int bound);
// Cross-fades from the screen captured in scene_layer to overlay_layer: each
// step redraws the capture and lays the overlay over it at alpha 1, 1+step,
// ... up to 255, then presents and pumps. The blend is left at the last alpha.
void cross_fade_to_overlay(int step);
