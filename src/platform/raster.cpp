// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"

// Every function here ignores its arguments and keeps no state, so call order has no effect: the
// int functions return -1, the pointer ones null, and the void ones do nothing.
int kit_make_surface(int w, int h, int with_alpha) { return -1; }
int kit_make_image(int w, int h) { return -1; }
int kit_load_image(const char* path) { return -1; }
int kit_derive_image(int x, int y, int w, int h, int source) { return -1; }
void kit_delete_image(int handle) {}
// Neither w nor h is written, so a caller that skips the -1 check reads whatever it held before.
int kit_image_size(int handle, int* w, int* h) { return -1; }
// The -1 counts as true in a plain truth test.
int kit_image_has_alpha(int handle) { return -1; }
void kit_set_color_key(int r, int g, int b) {}
void kit_set_draw_target(int handle) {}
int kit_draw_target() { return -1; }
void kit_clear_draw_target() {}
void kit_copy_target_to_image(int x1, int y1, int x2, int y2, int image) {}
void kit_set_blend(int mode, int alpha) {}
void kit_set_draw_brightness(int r, int g, int b) {}
void kit_draw_image(int x, int y, int handle, int transparent) {}
void kit_draw_image_part(int dx, int dy, int sx, int sy, int w, int h, int handle, int transparent) {}
void kit_draw_image_rotated(int cx, int cy, double scale, double angle, int handle, int transparent) {}
void kit_draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {}
void kit_fill_box(int x1, int y1, int x2, int y2, KitColor color) {}
void kit_blur_image(int handle, int width, int strength) {}
void kit_halve_image(int handle) {}
Surface* kit_surface(int handle) { return nullptr; }
// Null for every handle, with both int outputs left untouched.
const uint32_t* kit_image_pixels(int, int*, int*) { return nullptr; }
void raster_init(int, int) {}
void raster_shutdown() {}
void raster_blit(const Surface&, int, int, int, int, int, int, bool) {}
// provider_present swaps this value-initialised rectangle for the whole back buffer while
// screen.full_upload is set, and paces the flip either way.
DirtyRect raster_take_back_buffer_dirty() { return {}; }
