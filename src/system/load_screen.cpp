// load_screen.cpp — choosing a slot to load, the fade to black, and bringing
// the saved state back.
#include "system/load_screen.h"

#include <algorithm>
#include <cstring>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/timing.h"
#include "commands/dispatch.h"
#include "commands/sound.h"
#include "platform/kit.h"
#include "system/dialog.h"
#include "system/save_files.h"
#include "system/slot_screen.h"
#include "text/glyph.h"
#include "text/script.h"

int load_request = 0;
bool load_screen_left_by_keys = false;

namespace {

constexpr KitColor slot_text_color = kit_color(255, 210, 210);
constexpr KitColor slot_text_under_color = kit_color(255, 240, 240);
constexpr KitColor delete_label_color = kit_color(200, 200, 250);

constexpr const char* load_question[4] = {"", text_load_question_1, text_load_question_2,
                                         text_load_question_3};
constexpr const char* delete_question[4] = {"", text_load_delete_question_1, text_load_delete_question_2,
                                           text_load_delete_question_3};

// Probes the three slots and draws their texts; false when a missing slot
// was written in its empty form and the build has to start again.
bool draw_slot_texts(SlotScreen& s) {
    for (int n = 1; n <= 3; ++n) {
        SlotProbe probe;
        if (probe_for_build(s, n, 256, probe)) return false;
        s.used[n] = probe.state == SlotState::used;
        const char* text = s.used[n] ? probe.line1 : "NO DATA";
        // Slot 3's date stands on a lighter copy of itself in the default font.
        if (n == 3 && s.used[n]) kit_draw_text(265, slot_text_y[n], slot_text_under_color, "%s", text);
        kit_draw_text_font(265, slot_text_y[n], slot_text_color, slot_text_font, "%s", text);
        pump_messages();
    }
    return true;
}

void build(SlotScreen& s) {
    begin_build(s);
    do {
        start_build(s, "data/load_menu.png");
        kit_set_default_font_size(17);
        kit_set_default_font_type(KIT_FONT_AA);
    } while (!draw_slot_texts(s));
    for (int n = 1; n <= 3; ++n)
        if (s.used[n]) draw_slot_thumbnail(n, thumbnail_y[n], s.screen);
    kit_set_default_font_size(10);
    kit_set_draw_target(s.screen);
    for (int n = 1; n <= 3; ++n)
        if (s.used[n])
            kit_draw_text_font(514, slot_text_y[n], delete_label_color, delete_label_font, "Delete");
    show_built_screen(s);
}

constexpr KitColor focus_color = kit_color(255, 214, 214);

// A press on slot N's row: empty it (on its label) or load it; an empty slot
// does nothing. From the keys, erase says which of the two.
void press_on_slot(SlotScreen& s, int n, bool by_keys = false, bool erase = false) {
    if (!s.used[n]) return;
    if (by_keys ? erase : mouse_in_delete_area(n) != 0) {
        if (confirm(delete_question[n])) {
            write_empty_slot(n);
            wait_mouse_release();
            build(s);
        }
    } else if (confirm(load_question[n])) {
        load_request = n;
        wait_mouse_release();
    }
}

// Draws the slot's picture as bg_layer and composes it, dimmed and framed as
// saved, into scene_layer.
void restore_scene() {
    const int picture = kit_load_image(bg_path);
    kit_set_draw_brightness(255, 255, 255);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(bg_layer);
    kit_draw_image(0, 0, picture, 0);
    kit_set_draw_target(scene_layer);
    const int level = dim_flag == 1 ? 150 : 255;
    kit_set_draw_brightness(level, level, level);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, picture, 0);
    if (frame_visible == 1) {
        kit_set_draw_brightness(255, 255, 255);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_draw_image(0, 0, frame_layer, 1);
    }
    kit_set_draw_brightness(255, 255, 255);
    kit_delete_image(picture);
}

void restore_music() {
    kit_delete_sound(bgm_sound);
    bgm_sound = kit_load_sound(bgm_path);
    kit_set_sound_channel(bgm_sound, KIT_CHANNEL_MUSIC);
    kit_set_sound_volume(bgm_sound, 0);
    kit_play_sound(bgm_sound, KIT_PLAY_LOOP);
    fade_sound_in(bgm_sound, 3);
}

}  // namespace

void open_load_screen() {
    SlotScreen s;
    capture_entry(s);
    build(s);
    SlotKeys keys = slot_keys(focus_color);
    load_screen_left_by_keys = false;
    for (;;) {
        pump_messages();
        if (!left_button_held()) {
            if (s.back) break;
            read_slot_keys(s, keys);
            if (keys.action == SlotKeyAction::back) {
                s.back = load_screen_left_by_keys = true;
                break;
            }
            if (keys.action == SlotKeyAction::choose || keys.action == SlotKeyAction::erase) {
                press_on_slot(s, keys.slot, true, keys.action == SlotKeyAction::erase);
                if (load_request != 0) break;
                show_slot_focus(s, keys);
            }
            continue;
        }
        int row = 0;
        for (int n = 1; n <= 3 && row == 0; ++n)
            if (mouse_in_slot_row(n)) row = n;
        if (row != 0) {
            press_on_slot(s, row);
            if (load_request != 0) break;
        } else if (mouse_in_back_button()) {
            s.back = true;
            wait_mouse_release();
        }
    }
    if (s.back) pump_messages();
    // No fade out: the load screen stays on the screen until the caller draws.
    close_slot_screen(s);
}

void clear_text_transition() {
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, scene_layer);
    kit_set_draw_target(overlay_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 0, 0));
    cross_fade_to_overlay(5);
    clear_layer(scene_layer);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 0, 0));
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 0, 0));
    present_frame();
}

namespace {

// A slot refused on reading (changed since the load screen offered it) takes
// nothing from its files: the page being read begins again, as it would after
// saving and loading it at once.
void replay_current_page() {
    std::memcpy(bg_path, page_bg_path, sizeof bg_path);
    page_count = std::max(page_count - 1, 0);
    script_pos = resume_pos;
}

}  // namespace

void read_restored_slot(int slot) {
    if (!read_slot_state(slot)) {
        replay_current_page();
        return;
    }
    reset_page_history();
    load_restore_script();
    // A hand-edited position outside the loaded script is brought inside it,
    // so the page replayed is one the script holds.
    resume_pos = std::clamp(resume_pos, 1, std::max(1, script_end));
    script_pos = resume_pos;
    read_slot_pages(slot);
}

void restore_slot(int slot) {
    if (slot < 1 || slot > 3) return;
    fade_sound_out(bgm_sound, 5);
    clear_text_transition();
    read_restored_slot(slot);
    restore_scene();
    clear_layer(text_shadow_layer);
    clear_layer(text_layer);
    restore_music();
    fade_in_scene();
}

void reset_load_state() {
    load_request = 0;
    load_screen_left_by_keys = false;
}
