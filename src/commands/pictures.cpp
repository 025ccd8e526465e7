// pictures.cpp — the four ways a new background picture reaches the screen.
#include "commands/pictures.h"

#include <cstring>
#include <string_view>

#include "app/layers.h"
#include "app/timing.h"
#include "commands/dispatch.h"
#include "platform/kit.h"

void load_background(const char* path) {
    std::strncpy(bg_path, path, sizeof bg_path - 1);
    bg_path[sizeof bg_path - 1] = '\0';
    const int picture = kit_load_image(path);
    // Drawn under whatever blend is in force; the layers are not cleared, so a
    // smaller picture leaves the rest of the old one in place.
    kit_set_draw_target(bg_layer);
    kit_draw_image(0, 0, picture, 0);
    kit_set_draw_target(scene_layer);
    kit_draw_image(0, 0, picture, 0);
    kit_delete_image(picture);
    kit_set_draw_target(KIT_BACK_BUFFER);
}

void cross_fade(int step, int pause_ms) {
    for (int alpha = 1; alpha < 256; alpha += step) {
        kit_set_blend(KIT_BLEND_ALPHA, alpha);
        kit_draw_image(0, 0, bg_layer, 0);
        present_frame();
        wait_ms(pause_ms);
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, bg_layer, 0);
    present_frame();
}

namespace {

// The new picture under 16 strips of the mask; the 50-pixel window of the
// mask slides from its column 100 to its column 1.
void strip_wipe() {
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    for (int offset = 100; offset >= 0; offset -= 3) {
        kit_draw_image(0, 0, scene_layer, 0);
        for (int x = 0; x < 800; x += 50) kit_draw_image_part(x, 0, offset, 0, 50, 600, fademask_image, 1);
        pump_messages();
        wait_ms(10);
        present_frame();
    }
}

void report_and_wait(const char* path) {
    report_missing(path, path);
    present_frame();
    kit_wait_any_input();
}

// The frame and the dimming are switched off; the picture is drawn with the
// blend as the last drawing left it.
void cut() {
    dim_flag = 0;
    frame_visible = 0;
    kit_draw_image(0, 0, scene_layer, 0);
    present_frame();
}

}  // namespace

void run_picture_command(const char* type, const char* path, bool found) {
    const std::string_view code(type);
    if (code == "jp1") kit_set_draw_target(KIT_BACK_BUFFER);  // where its report would go
    if (!found) {
        // A cross-fade passes over a missing picture in silence; the wipe and
        // the cut report it and wait for the reader.
        if (code == "jp1" || code == "jp2") report_and_wait(path);
        return;
    }
    load_background(path);
    if (code == "jpg") {
        cross_fade(quick_cross_fade_step, 0);
        compose_scene();
    } else if (code == "jp1") {
        strip_wipe();
        compose_scene();
    } else if (code == "jp2") {
        cut();  // scene_layer already holds the plain picture the cleared flags describe
    } else if (code == "jp3") {
        cross_fade(slow_cross_fade_step, slow_cross_fade_pause_ms);
        compose_scene();
    }
}
