// menu.cpp — the side menu: opened by resting the pointer on the left edge,
// shown over a blurred copy of the game screen, with save, load, history,
// hide text, return to the title and quit.
#include "system/menu.h"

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
#include "system/load_screen.h"
#include "system/save_screen.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/reader_modes.h"
#include "text/script.h"

int menu_snapshot = -1;

namespace {

int system_panel = -1;   // data/system_left.png
int menu_backdrop = -1;  // menu_snapshot blurred
int hide_backup = -1;    // the screen while the text is hidden

constexpr KitColor white = kit_color(255, 255, 255);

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
}

void delete_menu_surfaces() {
    for (int* handle : {&menu_snapshot, &system_panel, &menu_backdrop, &hide_backup}) {
        kit_delete_image(*handle);
        *handle = -1;
    }
}

void draw_menu(int alpha) {
    kit_set_blend(KIT_BLEND_ALPHA, alpha);
    kit_draw_image(0, 0, menu_backdrop, 0);
    kit_draw_image(0, 0, system_panel, 1);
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

enum class MenuItem { close, save, load, history, hide_text, title, quit, none };

MenuItem item_under_pointer() {
    if (mouse_in_rect(230, 0, 800, 600)) return MenuItem::close;
    if (mouse_in_rect(23, 140, 93, 161)) return MenuItem::save;
    if (mouse_in_rect(23, 96, 93, 126)) return MenuItem::load;
    if (mouse_in_rect(23, 175, 144, 196)) return MenuItem::history;
    if (mouse_in_rect(23, 209, 155, 240)) return MenuItem::hide_text;
    if (mouse_in_rect(23, 415, 85, 442)) return MenuItem::title;
    if (mouse_in_rect(23, 455, 70, 485)) return MenuItem::quit;
    return MenuItem::none;
}

// Waits for a press on one of the items; presses elsewhere are ignored.
MenuItem wait_for_item() {
    for (;;) {
        pump_messages();
        if ((kit_mouse_buttons() & KIT_MOUSE_LEFT) == 0) continue;
        const MenuItem item = item_under_pointer();
        if (item != MenuItem::none) return item;
    }
}

}  // namespace

void open_system_menu() {
    set_auto_mode(false);  // the reader has stopped to do something else
    make_menu_surfaces();
    fade_menu_in();
    bool show = true;
    for (;;) {
        if (show) present_frame();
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
                break;  // the load screen stays up until the next press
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
            case MenuItem::none:
                break;
        }
    }
}

void reset_menu_state() {
    menu_snapshot = system_panel = menu_backdrop = hide_backup = -1;
}
