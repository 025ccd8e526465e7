// layers.cpp — the layers made at start-up and the operations that show work:
// present_frame, fade_in_scene, clear_layer.
#include "app/layers.h"

#include "app/timing.h"
#include "platform/kit.h"

int bg_layer = -1, scene_layer = -1, frame_layer = -1, text_layer = -1, text_shadow_layer = -1,
    overlay_layer = -1, capture_layer = -1, glyph_surface = -1, glyph_backing = -1,
    fademask_image = -1, fill_black_image = -1, startup_panel_surface = -1;

namespace {

constexpr int screen_w = 800, screen_h = 600;

// Draws a picture file onto a fresh target and lets the picture go. A missing
// file leaves the target as made (cleared).
void draw_picture_into(int target, const char* path, int transparent) {
    int picture = kit_load_image(path);
    kit_set_draw_target(target);
    kit_draw_image(0, 0, picture, transparent);
    kit_delete_image(picture);
}

}  // namespace

void make_layers() {
    text_shadow_layer = kit_make_surface(screen_w, screen_h, 1);
    text_layer = kit_make_surface(screen_w, screen_h, 1);
    glyph_surface = kit_make_surface(100, 100, 1);
    glyph_backing = kit_make_surface(50, 50, 1);
    overlay_layer = kit_make_surface(screen_w, screen_h, 1);
    capture_layer = kit_make_surface(screen_w, screen_h, 1);
    scene_layer = kit_make_surface(screen_w, screen_h, 0);
    bg_layer = kit_make_surface(screen_w, screen_h, 0);

    fademask_image = kit_load_image("data/fademask.png");
    fill_black_image = kit_load_image("data/fill_black.png");

    // No blend mode has been set yet, so this copies the frame's pixels,
    // alpha included, into the layer as they are.
    frame_layer = kit_make_surface(screen_w, screen_h, 1);
    draw_picture_into(frame_layer, "data/frame_nomal.png", 1);

    // The start-up loader reports into this surface, which stays the draw
    // target until the script is read; it is never shown.
    startup_panel_surface = kit_make_surface(300, screen_h, 1);
    draw_picture_into(startup_panel_surface, "data/system_left.png", 0);
}

void reset_layers_state() {
    bg_layer = scene_layer = frame_layer = text_layer = text_shadow_layer = -1;
    overlay_layer = capture_layer = glyph_surface = glyph_backing = -1;
    fademask_image = fill_black_image = startup_panel_surface = -1;
}

void present_frame() {
    pump_messages();  // a close request ends the program here; the result is the loops' business
    kit_flip();
}

void fade_in_scene() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_draw_brightness(255, 255, 255);
    // Each step lays the scene over the previous one, so the old picture decays
    // by (1 - p/255) a step; from p = 256 the scene stands fully (54 presents).
    for (int p = 1; p < 270; p += 5) {
        kit_set_blend(KIT_BLEND_ALPHA, p);
        kit_draw_image(0, 0, scene_layer, 0);
        present_frame();
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
}

void fade_image_in(int image, int first, int step, int bound) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (int a = first; a < bound; a += step) {
        kit_set_blend(KIT_BLEND_ALPHA, a);
        kit_draw_image(0, 0, image, 0);
        present_frame();
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, image, 0);
}

void cross_fade_to_overlay(int step) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (int alpha = 1; alpha <= 255; alpha += step) {
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_draw_image(0, 0, scene_layer, 0);
        kit_set_blend(KIT_BLEND_ALPHA, alpha);
        kit_draw_image(0, 0, overlay_layer, 1);
        present_frame();
        pump_messages();
    }
}

void clear_layer(int target) {
    kit_set_draw_target(target);
    kit_clear_draw_target();
}
