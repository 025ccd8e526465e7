// menu.cpp — the side menu: opened by resting the pointer on the left edge,
// shown over a blurred copy of the game screen, with save, load, history,
// hide text, return to the title and quit, and beneath the picture's items
// the program's own: the settings. The keys and a pad move a focus over the
// items as well (Escape or B closes the menu).
#include "system/menu.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/reports.h"
#include "app/shell.h"
#include "app/timing.h"
#include "commands/sound.h"
#include "platform/kit.h"
#include "system/dialog.h"
#include "system/history.h"
#include "system/key_focus.h"
#include "system/load_screen.h"
#include "system/save_screen.h"
#include "system/settings_screen.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/reader_modes.h"
#include "text/script.h"

int menu_snapshot = -1;

namespace {

int system_panel = -1;   // data/system_left.png
int menu_backdrop = -1;  // menu_snapshot blurred
int hide_backup = -1;    // the screen while the text is hidden
int settings_button = -1;  // the settings entry, drawn like the picture's buttons

constexpr KitColor white = kit_color(255, 255, 255);

// The settings entry: below the picture's last button, as wide as it, in the
// picture's button colours; the focus mark in the colour of their edges.
constexpr int settings_x1 = 23, settings_y1 = 498, settings_x2 = 70, settings_y2 = 528;
constexpr KitColor button_edge = kit_color(131, 152, 202);
constexpr KitColor button_face = kit_color(45, 62, 109);
constexpr KitColor focus_color = kit_color(200, 214, 255);

void make_settings_button() {
    const int w = settings_x2 - settings_x1 + 1, h = settings_y2 - settings_y1 + 1;
    settings_button = kit_make_surface(w, h, 1);
    kit_set_draw_target(settings_button);
    kit_set_blend(KIT_BLEND_NONE, 255);
    kit_fill_box(0, 0, w, h, button_edge);
    kit_fill_box(1, 1, w - 1, h - 1, button_face);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_text_font(7, 7, white, slot_text_font, "%s", text_menu_settings);
}

void capture_front_buffer(int image) {
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, image);
}

void make_menu_surfaces() {
    // The game screen comes from the back buffer, not from the last presented
    // frame: characters set with left Shift held (or ruby and characters not
    // presented by themselves) are drawn there but not shown yet, and a
    // snapshot without them would wipe them off the page when the menu closes
    // and leave them out of the save thumbnail. Everywhere else the two
    // buffers hold the same picture when the menu opens.
    menu_snapshot = kit_make_surface(800, 600, 0);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, menu_snapshot);
    system_panel = kit_load_image("data/system_left.png");
    menu_backdrop = kit_make_surface(800, 600, 0);
    kit_set_draw_target(menu_backdrop);
    kit_draw_image(0, 0, menu_snapshot, 0);
    kit_blur_image(menu_backdrop, 32, 1500);
    hide_backup = kit_make_surface(800, 600, 0);
    make_settings_button();
}

void delete_menu_surfaces() {
    for (int* handle : {&menu_snapshot, &system_panel, &menu_backdrop, &hide_backup, &settings_button}) {
        kit_delete_image(*handle);
        *handle = -1;
    }
}

void draw_menu(int alpha) {
    kit_set_blend(KIT_BLEND_ALPHA, alpha);
    kit_draw_image(0, 0, menu_backdrop, 0);
    kit_draw_image(0, 0, system_panel, 1);
    kit_draw_image(settings_x1, settings_y1, settings_button, 1);
}

void fade_menu_in() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (int a = 1; a <= 250; a += 8) {
        draw_menu(a);
        pump_messages();
        present_frame();
    }
    draw_menu(255);
}

// Fades the game screen back over the menu and ends the menu.
void close_menu() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (int a = 0; a < 180; a += 7) {
        kit_set_blend(KIT_BLEND_ALPHA, a);
        kit_draw_image(0, 0, menu_snapshot, 0);
        present_frame();
        pump_messages();
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, menu_snapshot, 1);
    present_frame();
    delete_menu_surfaces();
    pump_messages();
}

// Leaves the menu with whatever is on the screen (a load, the title).
void leave_menu() {
    delete_menu_surfaces();
    pump_messages();
}

// The background alone, undimmed and without frame or text, until any input.
void hide_text() {
    capture_front_buffer(hide_backup);
    kit_set_draw_target(KIT_BACK_BUFFER);
    fade_image_in(bg_layer, 1, 8, 251);
    present_frame();
    kit_wait_any_input();
    fade_image_in(hide_backup, 1, 8, 251);
}

// Until a key, a pad button or a mouse button is pressed (what is held when
// it begins is let go first).
void wait_any_key_or_pad() {
    auto held = [] {
        read_presses();
        return kit_pad_buttons() != 0 || kit_mouse_buttons() != 0;
    };
    while (held()) pump_messages();
    for (;;) {
        pump_messages();
        if (held() || pressed(Press::hide) || pressed(Press::choose) || pressed(Press::back) ||
            pressed(Press::menu) || pressed(Press::mute))
            return;
    }
}

// False when the title script cannot be opened (reported on the screen).
bool return_to_title() {
    const int handle = kit_file_open("data/000_0001.txt");
    if (handle == 0 || handle == -1) {
        kit_draw_text(0, 30, white, text_file_open_failed);
        report_script_open_failed("data/000_0001.txt");
        return false;
    }
    fade_sound_out(bgm_sound, 5);
    clear_text_transition();
    load_title_script(handle);
    reset_page_history();
    page_count = 1;
    resume_pos = 1;
    restart_flag = 1;
    return true;
}

enum class MenuItem { close, save, load, history, hide_text, title, quit, settings, none };

// The items as the focus goes through them, top to bottom, and where each lies.
struct ItemPlace {
    MenuItem item;
    int x1, y1, x2, y2;
};
constexpr ItemPlace item_places[] = {
    {MenuItem::load, 23, 96, 93, 126},      {MenuItem::save, 23, 140, 93, 161},
    {MenuItem::history, 23, 175, 144, 196}, {MenuItem::hide_text, 23, 209, 155, 240},
    {MenuItem::title, 23, 415, 85, 442},    {MenuItem::quit, 23, 455, 70, 485},
    {MenuItem::settings, settings_x1, settings_y1, settings_x2, settings_y2},
};
constexpr int item_count = int(sizeof item_places / sizeof item_places[0]);

KeyFocus focus;

// The menu as it stands, with the focus mark when the keys have shown it.
void show_menu_with_focus() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    draw_menu(255);
    if (focus.shown) {
        const ItemPlace& p = item_places[focus.index];
        draw_focus_frame(p.x1, p.y1, p.x2, p.y2, focus_color);
    }
    present_frame();
}

MenuItem item_under_pointer() {
    if (mouse_in_rect(230, 0, 800, 600)) return MenuItem::close;
    if (mouse_in_rect(23, 140, 93, 161)) return MenuItem::save;
    if (mouse_in_rect(23, 96, 93, 126)) return MenuItem::load;
    if (mouse_in_rect(23, 175, 144, 196)) return MenuItem::history;
    if (mouse_in_rect(23, 209, 155, 240)) return MenuItem::hide_text;
    if (mouse_in_rect(23, 415, 85, 442)) return MenuItem::title;
    if (mouse_in_rect(23, 455, 70, 485)) return MenuItem::quit;
    if (mouse_in_rect(settings_x1, settings_y1, settings_x2, settings_y2)) return MenuItem::settings;
    return MenuItem::none;
}

void draw_menu_again() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    draw_menu(255);
}

// The keys' part of a pass: an item chosen or the menu closed, or none.
MenuItem item_by_keys() {
    read_presses();
    if (pressed(Press::back)) return MenuItem::close;
    if (pressed(Press::settings)) return MenuItem::settings;
    if (focus_chosen(focus)) return item_places[focus.index].item;
    if (update_focus(focus, FocusAxis::vertical)) show_menu_with_focus();
    return MenuItem::none;
}

// Waits for a press on one of the items; presses elsewhere are ignored.
MenuItem wait_for_item() {
    for (;;) {
        pump_messages();
        if ((kit_mouse_buttons() & KIT_MOUSE_LEFT) == 0) {
            const MenuItem item = item_by_keys();
            if (item != MenuItem::none) return item;
            continue;
        }
        const MenuItem item = item_under_pointer();
        if (item != MenuItem::none) return item;
    }
}

}  // namespace

void hide_text_at_wait() {
    const int backup = kit_make_surface(800, 600, 0);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_brightness(255, 255, 255);
    capture_front_buffer(backup);
    kit_set_draw_target(KIT_BACK_BUFFER);
    fade_image_in(bg_layer, 1, 8, 251);
    present_frame();
    wait_any_key_or_pad();
    fade_image_in(backup, 1, 8, 251);
    present_frame();
    kit_delete_image(backup);
}

void open_system_menu() {
    set_auto_mode(false);  // the reader has stopped to do something else
    make_menu_surfaces();
    fade_menu_in();
    focus = KeyFocus{};
    focus.count = item_count;
    bool show = true;
    for (;;) {
        // Back from a screen the keys went to, the menu shows again with its mark.
        if (focus.shown) show_menu_with_focus();
        else if (show) present_frame();
        show = false;
        switch (wait_for_item()) {
            case MenuItem::close:
                close_menu();
                return;
            case MenuItem::save:
                open_save_screen();
                close_menu();
                return;
            case MenuItem::load:
                open_load_screen();
                if (load_request != 0) {
                    clear_text_transition();
                    leave_menu();
                    return;
                }
                // The load screen stays up until the next press, unless the
                // keys left it: they see the menu again at once.
                if (load_screen_left_by_keys) {
                    if (!focus.shown) draw_menu_again();
                    show = true;
                }
                break;
            case MenuItem::history:
                open_history();
                break;
            case MenuItem::hide_text:
                hide_text();
                show = true;
                break;
            case MenuItem::title:
                if (confirm(text_title_question)) {
                    if (return_to_title()) {
                        leave_menu();
                    } else {
                        delete_menu_surfaces();
                    }
                    return;
                }
                break;
            case MenuItem::quit:
                if (confirm(text_quit_question)) end_program();
                break;
            case MenuItem::settings:
                open_settings_screen();
                break;
            case MenuItem::none:
                break;
        }
    }
}

void reset_menu_state() {
    menu_snapshot = system_panel = menu_backdrop = hide_backup = settings_button = -1;
    focus = KeyFocus{};
}
