#include "app/layers.h"

int bg_layer = -1, scene_layer = -1, frame_layer = -1, text_layer = -1, text_shadow_layer = -1,
    overlay_layer = -1, capture_layer = -1, glyph_surface = -1, glyph_backing = -1,
    fademask_image = -1, fill_black_image = -1;

void make_layers() {}
void reset_layers_state() {
    bg_layer = scene_layer = frame_layer = text_layer = text_shadow_layer = -1;
    overlay_layer = capture_layer = glyph_surface = glyph_backing = -1;
    fademask_image = fill_black_image = -1;
}
void present_frame() {}
void fade_in_scene() {}
void clear_layer(int) {}
