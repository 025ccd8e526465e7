// effects.cpp — the screen effects: the text halo and the transitions to black
// or white. The transitions start from a copy of what the reader sees and
// leave that colour in scene_layer for the next page to fade in.
#include "commands/effects.h"

#include "app/layers.h"
#include "app/timing.h"
#include "platform/kit.h"

namespace {

constexpr KitColor black = kit_color(0, 0, 0);
constexpr KitColor white = kit_color(255, 255, 255);

void capture_screen() {
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, scene_layer);
}

void fill_screen(KitColor colour) { kit_fill_box(0, 0, 800, 600, colour); }

// scene_layer emptied and filled under the blend state in force.
void fill_scene(KitColor colour) {
    clear_layer(scene_layer);
    fill_screen(colour);
}

}  // namespace

void text_halo() {
    clear_layer(overlay_layer);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_set_draw_target(overlay_layer);
    kit_draw_image(0, 0, text_shadow_layer, 1);
    kit_blur_image(overlay_layer, 8, 100);
    kit_draw_image(0, 0, text_layer, 1);  // the text itself stays sharp

    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, capture_layer);
    kit_set_draw_target(KIT_BACK_BUFFER);

    for (int alpha = 10; alpha <= 75; alpha += 15) {
        kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
        kit_draw_image(0, 0, capture_layer, 1);
        kit_set_blend(KIT_BLEND_PREMULTIPLIED, alpha);
        kit_draw_image(0, 0, overlay_layer, 1);
        present_frame();
    }
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_draw_image(0, 0, text_layer, 1);
    present_frame();
}

void fill_black_wipe() {
    capture_screen();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, scene_layer, 0);
    // The back buffer is not redrawn between steps, so the strips accumulate.
    for (int offset = 0; offset <= 100; ++offset) {
        for (int x = 0; x < 800; x += 50) {
            kit_draw_image_part(x, 0, offset, 0, 50, 600, fill_black_image, 1);
            pump_messages();
        }
        present_frame();
        wait_ms(20);
    }
    kit_set_draw_target(scene_layer);
    fill_scene(black);
    wait_ms(500);
}

void curtain_from_right() {
    capture_screen();
    wait_ms(500);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, scene_layer, 0);
    for (int x = 800; x >= -150; x -= 10) {
        kit_draw_image(x, 0, fill_black_image, 1);
        present_frame();
        pump_messages();
    }
    fill_scene(black);
    clear_layer(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, scene_layer, 0);
    present_frame();
    wait_ms(500);
}

void fade_through_colour(FadeThrough which) {
    const bool to_white = which == FadeThrough::white_01 || which == FadeThrough::white_02;
    const KitColor colour = to_white ? white : black;
    int step = 1;
    switch (which) {
        case FadeThrough::white_01: step = 1; break;
        case FadeThrough::white_02: step = 10; break;
        case FadeThrough::black_01: step = 5; break;
        case FadeThrough::black_02: step = 15; break;
    }

    capture_screen();
    kit_set_draw_target(overlay_layer);
    fill_screen(colour);  // under the blend state the command found
    if (which == FadeThrough::white_01) clear_layer(KIT_BACK_BUFFER);

    // Each step redraws the captured screen: a true cross-fade to the colour.
    cross_fade_to_overlay(step);
    // Still at the loop's last alpha: "white_02" leaves scene_layer at 251.
    fill_scene(colour);

    if (which == FadeThrough::white_01) {
        wait_ms(500);
    } else if (!to_white) {
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_draw_image(0, 0, scene_layer, 0);
        present_frame();
    }
}
