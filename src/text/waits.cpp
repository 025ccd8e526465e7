// waits.cpp — the two places where the reader moves the text on: a click
// wait inside a page and the wait at a full page. Both keep the window alive,
// open the side menu from the left strip, end the program on a close request
// and give way at once to a load chosen in the menu.
//
// Beside the ordinary inputs they answer the reader's additions, looked at
// only after the ordinary inputs on each pass, so that a reader who uses none
// of them waits exactly as before: Ctrl held moves on through pages already
// read, A toggles auto mode (and counts as a key), auto mode moves on after a
// rest, and the wheel opens the history (up) or moves on (down). The keys and
// pad buttons of the screens come last: Escape (or Start) opens the side
// menu, F1 (or Back) the settings, H (or Y) hides the text, M mutes, PgUp
// (or LB) opens the history; a pad's A moves on as Return does.
#include "text/waits.h"

#include "app/layers.h"
#include "app/options.h"
#include "app/text_out/text_out.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/history.h"
#include "system/load_screen.h"
#include "system/key_focus.h"
#include "system/menu.h"
#include "system/settings_screen.h"
#include "text/read_record.h"
#include "text/reader_modes.h"

void (*reader_wait_observer)(ReaderWait) = nullptr;

namespace {

constexpr int release_limit_ms = 500;
// Wheel down this soon after the history closed is the end of the flick
// that closed it, not a wish to leave the page the reader came back to.
constexpr int wheel_guard_ms = 150;

bool left_button_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }
bool key_held(int code) { return kit_key_held(code) != 0; }

// Milliseconds since t0 on the 31-bit clock, right across its wrap.
int elapsed_since(int t0) { return (kit_now_ms() - t0) & 0x7FFFFFFF; }

// What one wait keeps for the reader's additions.
struct WaitAids {
    int rest_from = 0;   // clock when the auto-mode rest began
    int rest_ms = 0;     // how long it lasts
};

// The page's text goes out as a wait begins, and speech, once the wait does
// not pass at once, lasts until it ends, however it ends.
class WaitOutputs {
public:
    WaitOutputs() { text_out_at_wait(); }
    ~WaitOutputs() { text_out_wait_ended(); }
    WaitOutputs(const WaitOutputs&) = delete;
    WaitOutputs& operator=(const WaitOutputs&) = delete;

private:
    CopyScopeGuard copying{CopyScope::reading};
};

// Every wait begins here: wheel steps turned before it (during the text,
// a transition, a menu) are dropped, and the auto-mode rest is measured from
// the characters set since the previous wait.
WaitAids begin_wait() {
    kit_take_wheel();
    WaitAids aids{kit_now_ms(), auto_delay_ms(chars_since_wait)};
    chars_since_wait = 0;
    read_record_tick();
    return aids;
}

// After a screen opened inside the wait: nothing done there acts here later.
void after_nested_screen(WaitAids& aids) {
    kit_take_wheel();
    resync_auto_key();
    aids.rest_from = kit_now_ms();
}

// While the window is inactive the additions are not read, and do not act later.
void ignore_aids() {
    kit_take_wheel();
    resync_auto_key();
}

// The history as the side menu's History item opens it: the menu has left
// the alpha blend at 255 and full brightness, which the history's layout
// draws with (the text's own drawing leaves the premultiplied blend), and
// leaves them so, as a visit to the menu does.
void open_history_from_wait() {
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_brightness(255, 255, 255);
    open_history();
}

// Ctrl held passes a wait on a page the reader has passed before (any page
// with --skip-unread), never the empty pages after the end mark.
bool skip_passes() {
    if (!skip_key_held() || current_page_is_end()) return false;
    return app_options.skip_unread || current_page_read();
}

bool history_just_closed() { return history_closed_at >= 0 && elapsed_since(history_closed_at) < wheel_guard_ms; }

// The additions, on one pass of an active wait; true when the wait is to end.
bool aids_advance(WaitAids& aids) {
    text_out_look_at_keys();
    if (take_auto_key_press()) return true;  // the press counts as a key for this wait
    if (skip_passes()) return true;
    const int steps = kit_take_wheel();
    if (steps > 0) {
        text_out_wait_ended();  // no speech over another screen
        open_history_from_wait();
        after_nested_screen(aids);
        return false;
    }
    if (steps < 0 && !history_just_closed()) return true;
    // Auto mode rests only once the page has been spoken.
    if (auto_mode && text_out_speaking()) aids.rest_from = kit_now_ms();
    else if (auto_mode && elapsed_since(aids.rest_from) >= aids.rest_ms) return true;
    read_record_tick();
    return false;
}

// Opens the menu; true when it left a load request behind. The menu stops
// the speech.
bool menu_leaves_load_request(WaitAids& aids) {
    text_out_wait_ended();
    open_system_menu();
    after_nested_screen(aids);
    return load_request >= 1;
}

// Opens the menu when the pointer rests on the left strip; true when the
// menu left a load request behind.
bool menu_left_load_request(WaitAids& aids) {
    if (!mouse_in_rect(0, 0, 60, 650)) return false;
    return menu_leaves_load_request(aids);
}

// The keys and pad buttons that open something from a wait; true when the
// menu opened so left a load request behind.
bool keys_left_load_request(WaitAids& aids) {
    read_presses();
    if (pressed(Press::menu)) return menu_leaves_load_request(aids);
    if (pressed(Press::mute)) toggle_mute();
    if (pressed(Press::settings)) {
        open_settings_screen();
        after_nested_screen(aids);
    } else if (pressed(Press::hide)) {
        hide_text_at_wait();
        after_nested_screen(aids);
    } else if (pressed(Press::page_back)) {
        open_history_from_wait();
        after_nested_screen(aids);
    }
    return false;
}

bool pad_a_held() { return (kit_pad_buttons() & KIT_PAD_A) != 0; }

// Advance inputs held at this moment, 0 to 5.
int input_count() {
    return key_held(KIT_KEY_NUMPAD_ENTER) + key_held(KIT_KEY_RETURN) + key_held(KIT_KEY_SPACE) +
           left_button_held() + pad_a_held();
}

enum class CountWait { changed, load, advanced };

// Polls until the input count differs from reference; count receives the
// new value. Ends early for a load chosen in the menu, or when an addition
// moved the text on.
CountWait wait_count_change(int reference, int& count, WaitAids& aids) {
    count = reference;
    while (count == reference) {
        pump_messages();
        if (!kit_window_active()) {  // the count keeps its last value
            ignore_aids();
            continue;
        }
        if (menu_left_load_request(aids)) return CountWait::load;
        count = input_count();
        if (count == reference && aids_advance(aids)) return CountWait::advanced;
        if (count == reference && keys_left_load_request(aids)) return CountWait::load;
    }
    return CountWait::changed;
}

// After a mouse advance: up to 500 ms for the button to come up.
void wait_release() {
    int t0 = kit_now_ms();
    while (left_button_held()) {
        pump_messages();
        if (elapsed_since(t0) > release_limit_ms) return;
    }
}

}  // namespace

void wait_click() {
    present_frame();
    if (reader_wait_observer) reader_wait_observer(ReaderWait::click);
    WaitOutputs outputs;
    WaitAids aids = begin_wait();
    if (key_held(KIT_KEY_LSHIFT) && kit_window_active()) return;
    if (skip_passes()) return;
    text_out_wait_settled();
    bool advance = false;
    while (!advance) {
        pump_messages();
        if (!kit_window_active()) {
            ignore_aids();
            continue;
        }
        if (key_held(KIT_KEY_NUMPAD_ENTER) || key_held(KIT_KEY_RETURN) || pad_a_held()) return;
        if (key_held(KIT_KEY_SPACE) || left_button_held()) advance = true;
        if (menu_left_load_request(aids)) return;
        if (!advance && aids_advance(aids)) return;
        if (!advance && keys_left_load_request(aids)) return;
    }
    wait_release();
}

void wait_page() {
    kit_flip();
    if (reader_wait_observer) reader_wait_observer(ReaderWait::page);
    WaitOutputs outputs;
    WaitAids aids = begin_wait();
    if (skip_passes()) return;
    text_out_wait_settled();
    int first = 0, second = 0;
    if (wait_count_change(input_count(), first, aids) != CountWait::changed) return;
    wait_count_change(first, second, aids);
}
