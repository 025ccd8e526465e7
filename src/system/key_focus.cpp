// key_focus.cpp — presses of keys and pad buttons, taken as edges (held now,
// not at the last read), with the repeat of a held direction.
#include "system/key_focus.h"

#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "platform/kit.h"

namespace {

constexpr int press_count = int(Press::count);
// A held direction repeats after this long, then this often.
constexpr int repeat_delay_ms = 400;
constexpr int repeat_interval_ms = 110;
// The left stick counts as a direction this far from its rest.
constexpr int stick_dead_zone = 16000;
constexpr int frame_width = 2;

struct PressState {
    bool held[press_count] = {};
    bool now[press_count] = {};
    int held_since[press_count] = {};
    int repeated_at[press_count] = {};
};

PressState state;

bool key(int code) { return kit_key_held(code) != 0; }

bool is_direction(Press p) { return p == Press::up || p == Press::down || p == Press::left || p == Press::right; }

// Whether the input behind each press is held at this moment.
void read_held(bool (&held)[press_count]) {
    const int pad = kit_pad_buttons();
    const bool right_click = reader_settings.right_click_menu && (kit_mouse_buttons() & KIT_MOUSE_RIGHT) != 0;
    const int stick_x = kit_pad_axis(KIT_PAD_LEFT_X), stick_y = kit_pad_axis(KIT_PAD_LEFT_Y);
    auto set = [&held](Press p, bool on) { held[int(p)] = on; };
    set(Press::menu, key(KIT_KEY_ESCAPE) || (pad & KIT_PAD_START) || right_click);
    set(Press::back, key(KIT_KEY_ESCAPE) || (pad & KIT_PAD_B) || right_click);
    set(Press::choose, key(KIT_KEY_RETURN) || key(KIT_KEY_NUMPAD_ENTER) || key(KIT_KEY_SPACE) || (pad & KIT_PAD_A));
    set(Press::up, key(KIT_KEY_UP) || (pad & KIT_PAD_UP) || stick_y < -stick_dead_zone);
    set(Press::down, key(KIT_KEY_DOWN) || (pad & KIT_PAD_DOWN) || stick_y > stick_dead_zone);
    set(Press::left, key(KIT_KEY_LEFT) || (pad & KIT_PAD_LEFT) || stick_x < -stick_dead_zone);
    set(Press::right, key(KIT_KEY_RIGHT) || (pad & KIT_PAD_RIGHT) || stick_x > stick_dead_zone);
    set(Press::erase, key(KIT_KEY_DELETE));
    set(Press::page_back, key(KIT_KEY_PGUP) || (pad & KIT_PAD_LB));
    set(Press::page_on, key(KIT_KEY_PGDN) || (pad & KIT_PAD_RB));
    set(Press::hide, key(KIT_KEY_H) || (pad & KIT_PAD_Y));
    set(Press::mute, key(KIT_KEY_M));
    set(Press::settings, key(KIT_KEY_F1) || (pad & KIT_PAD_BACK));
}

// A direction held on: pressed again once it was held long enough. The clock
// is read only while one is held, so a screen that waits is left in peace.
bool repeats(int i) {
    const int now = kit_now_ms();
    const int since = (now - state.held_since[i]) & 0x7FFFFFFF;
    const int last = (now - state.repeated_at[i]) & 0x7FFFFFFF;
    if (since < repeat_delay_ms || last < repeat_interval_ms) return false;
    state.repeated_at[i] = now;
    return true;
}

}  // namespace

void read_presses() {
    bool held[press_count] = {};
    if (kit_window_active()) read_held(held);
    for (int i = 0; i < press_count; ++i) {
        state.now[i] = held[i] && !state.held[i];
        if (state.now[i] && is_direction(Press(i))) state.held_since[i] = state.repeated_at[i] = kit_now_ms();
        else if (held[i] && is_direction(Press(i))) state.now[i] = repeats(i);
        state.held[i] = held[i];
    }
}

bool pressed(Press p) { return state.now[int(p)]; }

bool focus_keys_pressed() {
    return pressed(Press::up) || pressed(Press::down) || pressed(Press::left) || pressed(Press::right) ||
           pressed(Press::choose) || pressed(Press::erase);
}

bool update_focus(KeyFocus& f, FocusAxis axis) {
    if (f.shown) {
        int x = 0, y = 0;
        kit_mouse_position(&x, &y);
        if (x != f.pointer_x || y != f.pointer_y) {
            f.shown = false;
            return true;
        }
    }
    if (!focus_keys_pressed()) return false;
    if (!f.shown) {
        f.shown = true;
        kit_mouse_position(&f.pointer_x, &f.pointer_y);
        return true;
    }
    const bool vertical = axis == FocusAxis::vertical;
    const Press back_key = vertical ? Press::up : Press::left;
    const Press on_key = vertical ? Press::down : Press::right;
    const int before = f.index;
    if (pressed(back_key)) f.index = (f.index + f.count - 1) % f.count;
    if (pressed(on_key)) f.index = (f.index + 1) % f.count;
    return f.index != before;
}

bool focus_chosen(const KeyFocus& f) { return f.shown && pressed(Press::choose); }

void draw_focus_frame(int x1, int y1, int x2, int y2, unsigned color) {
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_brightness(255, 255, 255);
    const int w = frame_width;
    kit_fill_box(x1 - w, y1 - w, x2 + 1 + w, y1, color);      // top
    kit_fill_box(x1 - w, y2 + 1, x2 + 1 + w, y2 + 1 + w, color);  // bottom
    kit_fill_box(x1 - w, y1, x1, y2 + 1, color);              // left
    kit_fill_box(x2 + 1, y1, x2 + 1 + w, y2 + 1, color);      // right
}

void reset_key_focus_state() { state = PressState{}; }
