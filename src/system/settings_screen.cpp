// settings_screen.cpp — the settings screen: the game screen blurred behind a
// panel of rows, each a setting with its value between two arrows. A click on
// the left arrow steps back, anywhere else on the row steps on (cycling);
// ← → do the same for the focused row, Return steps on. Every change acts at
// once; the file is written when the screen closes.
#include "system/settings_screen.h"

#include <cstdio>
#include <initializer_list>

#include "app/layers.h"
#include "app/options.h"
#include "app/program_texts.h"
#include "app/settings.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/key_focus.h"
#include "text/glyph.h"

namespace {

enum class Row { music, effects, text_speed, auto_wait, skip, screen, right_click, back, count };
constexpr int row_count = int(Row::count);

// The panel, in the side menu's colours.
constexpr int panel_x1 = 160, panel_y1 = 70, panel_x2 = 640, panel_y2 = 530;
constexpr int title_y = 92;
constexpr int first_row_y = 160, row_height = 44;
constexpr int row_x1 = 184, row_x2 = 616;
constexpr int label_x = 200;
constexpr int left_arrow_x = 420, right_arrow_x = 590, value_x = 446;
constexpr int arrow_zone = 26;  // the width a click on an arrow may land in
constexpr KitColor panel_face = kit_color(17, 24, 50);
constexpr KitColor panel_edge = kit_color(131, 152, 202);
constexpr KitColor row_face = kit_color(45, 62, 109);
constexpr KitColor text_color = kit_color(240, 240, 255);
constexpr KitColor value_color = kit_color(255, 255, 255);
constexpr KitColor focus_color = kit_color(200, 214, 255);
constexpr int fade_in_step = 16, fade_out_step = 24;

int row_top(int row) { return first_row_y + row * row_height; }

struct Screen {
    int capture = -1;   // the screen the settings opened over
    int backdrop = -1;  // the same, blurred
    int view = -1;      // the screen as built
    int title_font = -1;
    KeyFocus focus;
};

const char* label_of(Row r) {
    switch (r) {
        case Row::music: return text_settings_music;
        case Row::effects: return text_settings_effects;
        case Row::text_speed: return text_settings_text_speed;
        case Row::auto_wait: return text_settings_auto_wait;
        case Row::skip: return text_settings_skip;
        case Row::screen: return text_settings_screen;
        case Row::right_click: return text_settings_right_click;
        default: return text_settings_back;
    }
}

int auto_wait_index() {
    for (int i = 0; i < 4; ++i)
        if (auto_wait_percents[i] == reader_settings.auto_wait_percent) return i;
    return 1;
}

// The value as the row shows it; empty for the back row.
void value_text(Row r, char* out, int size) {
    static constexpr const char* speeds[] = {text_speed_normal, text_speed_fast, text_speed_instant};
    static constexpr const char* waits[] = {text_auto_wait_half, text_auto_wait_one, text_auto_wait_one_half,
                                           text_auto_wait_two};
    const char* text = "";
    switch (r) {
        case Row::music: snprintf(out, size_t(size), text_settings_percent, reader_settings.music_volume); return;
        case Row::effects: snprintf(out, size_t(size), text_settings_percent, reader_settings.effects_volume); return;
        case Row::text_speed: text = speeds[int(app_options.text_speed)]; break;
        case Row::auto_wait: text = waits[auto_wait_index()]; break;
        case Row::skip: text = app_options.skip_unread ? text_skip_all : text_skip_read; break;
        case Row::screen: text = app_options.fullscreen ? text_screen_fullscreen : text_screen_window; break;
        case Row::right_click: text = reader_settings.right_click_menu ? text_right_click_menu : text_right_click_advance; break;
        default: break;
    }
    snprintf(out, size_t(size), "%s", text);
}

// A click goes round (past 100 % to 0 %); the arrow keys stop at the ends.
bool cycling = true;

int step_volume(int v, int by) {
    v += by * volume_step;
    if (cycling) return v < 0 ? 100 : v > 100 ? 0 : v;
    return v < 0 ? 0 : v > 100 ? 100 : v;
}

// One step of a row's value, on (+1) or back (-1); two-valued rows flip.
void change(Row r, int by) {
    switch (r) {
        case Row::music:
            reader_settings.music_volume = step_volume(reader_settings.music_volume, by);
            apply_volumes();
            break;
        case Row::effects:
            reader_settings.effects_volume = step_volume(reader_settings.effects_volume, by);
            apply_volumes();
            break;
        case Row::text_speed:
            app_options.text_speed = reader_settings.text_speed = TextSpeed((int(app_options.text_speed) + 3 + by) % 3);
            break;
        case Row::auto_wait:
            reader_settings.auto_wait_percent = auto_wait_percents[(auto_wait_index() + 4 + by) % 4];
            break;
        case Row::skip:
            app_options.skip_unread = reader_settings.skip_unread = !app_options.skip_unread;
            break;
        case Row::screen:
            app_options.fullscreen = reader_settings.fullscreen = !app_options.fullscreen;
            kit_set_fullscreen(app_options.fullscreen ? 1 : 0);
            break;
        case Row::right_click: reader_settings.right_click_menu = !reader_settings.right_click_menu; break;
        default: break;
    }
}

void draw_triangle(int x, int y, bool pointing_left) {
    constexpr int half = 7;
    for (int i = 0; i <= half; ++i) {
        const int col = pointing_left ? x + i : x + half - i;
        kit_fill_box(col, y + half - i, col + 1, y + half + i + 1, value_color);
    }
}

void build(Screen& s) {
    kit_set_draw_target(s.view);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_brightness(255, 255, 255);
    kit_draw_image(0, 0, s.backdrop, 0);
    kit_fill_box(panel_x1, panel_y1, panel_x2, panel_y2, panel_edge);
    kit_fill_box(panel_x1 + 1, panel_y1 + 1, panel_x2 - 1, panel_y2 - 1, panel_face);
    kit_draw_text_font(label_x, title_y, text_color, s.title_font, "%s", text_settings_title);
    kit_fill_box(label_x, title_y + 38, panel_x2 - 40, title_y + 39, panel_edge);
    for (int i = 0; i < row_count; ++i) {
        const Row r = Row(i);
        const int top = row_top(i);
        kit_fill_box(row_x1, top, row_x2, top + 32, panel_edge);
        kit_fill_box(row_x1 + 1, top + 1, row_x2 - 1, top + 31, row_face);
        kit_draw_text_font(label_x, top + 7, text_color, slot_text_font, "%s", label_of(r));
        if (r == Row::back) continue;
        char value[64];
        value_text(r, value, sizeof value);
        draw_triangle(left_arrow_x, top + 9, true);
        draw_triangle(right_arrow_x, top + 9, false);
        kit_draw_text_font(value_x, top + 7, value_color, slot_text_font, "%s", value);
    }
}

// The built screen on the back buffer, at alpha, with the mark when shown.
void show(const Screen& s, int alpha) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, alpha);
    kit_draw_image(0, 0, s.view, 0);
    if (s.focus.shown && alpha == 255) {
        const int top = row_top(s.focus.index);
        draw_focus_frame(row_x1, top, row_x2 - 1, top + 31, focus_color);
    }
    present_frame();
}

// The row under the pointer, or -1.
int row_under_pointer() {
    for (int i = 0; i < row_count; ++i)
        if (mouse_in_rect(row_x1, row_top(i), row_x2 - 1, row_top(i) + 31)) return i;
    return -1;
}

bool left_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }

// A press of the left button: false when it closes the screen.
bool take_click(Screen& s) {
    const int row = row_under_pointer();
    if (row < 0) return true;
    if (Row(row) == Row::back) return false;
    const bool on_left_arrow = mouse_in_rect(left_arrow_x - 6, row_top(row), left_arrow_x + arrow_zone, row_top(row) + 31);
    change(Row(row), on_left_arrow ? -1 : 1);
    build(s);
    show(s, 255);
    wait_mouse_release();
    return true;
}

// The keys' part of a pass: false when they close the screen.
bool take_keys(Screen& s) {
    read_presses();
    if (pressed(Press::back) || pressed(Press::settings)) return false;
    const Row r = Row(s.focus.index);
    if (s.focus.shown && r != Row::back && (pressed(Press::left) || pressed(Press::right))) {
        cycling = false;
        change(r, pressed(Press::left) ? -1 : 1);
        cycling = true;
        build(s);
        show(s, 255);
        return true;
    }
    if (focus_chosen(s.focus)) {
        if (r == Row::back) return false;
        change(r, 1);
        build(s);
        show(s, 255);
        return true;
    }
    // Only up and down move between the rows; left and right change them.
    const bool sideways = pressed(Press::left) || pressed(Press::right);
    if ((!sideways || !s.focus.shown) && update_focus(s.focus, FocusAxis::vertical)) show(s, 255);
    return true;
}

}  // namespace

void open_settings_screen() {
    Screen s;
    s.focus.count = row_count;
    s.capture = kit_make_image(800, 600);
    s.backdrop = kit_make_surface(800, 600, 0);
    s.view = kit_make_surface(800, 600, 0);
    s.title_font = kit_create_font(text_font_face, 24, 5, KIT_FONT_AA);
    present_frame();  // the front buffer shows the latest frame
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, s.capture);
    kit_set_draw_target(s.backdrop);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, s.capture, 0);
    kit_blur_image(s.backdrop, 32, 1500);
    build(s);
    for (int a = 1; a < 255; a += fade_in_step) show(s, a);
    show(s, 255);
    wait_mouse_release();
    for (bool open = true; open;) {
        pump_messages();
        open = left_held() ? take_click(s) : take_keys(s);
    }
    save_settings();
    kit_set_draw_target(KIT_BACK_BUFFER);
    for (int a = 0; a < 200; a += fade_out_step) {
        kit_set_blend(KIT_BLEND_ALPHA, a);
        kit_draw_image(0, 0, s.capture, 0);
        present_frame();
        pump_messages();
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, s.capture, 0);
    present_frame();
    wait_mouse_release();
    kit_delete_font(s.title_font);
    for (int handle : {s.capture, s.backdrop, s.view}) kit_delete_image(handle);
}
