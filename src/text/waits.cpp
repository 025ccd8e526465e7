// waits.cpp — the two places where the reader moves the text on: a click
// wait inside a page and the wait at a full page. Both keep the window alive,
// open the side menu from the left strip, end the program on a close request
// and give way at once to a load chosen in the menu.
#include "text/waits.h"

#include "app/layers.h"
#include "app/shell.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/load_screen.h"
#include "system/menu.h"

void (*reader_wait_observer)(ReaderWait) = nullptr;

namespace {

constexpr int release_limit_ms = 500;

bool left_button_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }
bool key_held(int code) { return kit_key_held(code) != 0; }

// Milliseconds since t0 on the 31-bit clock, right across its wrap.
int elapsed_since(int t0) { return (kit_now_ms() - t0) & 0x7FFFFFFF; }

// Opens the menu when the pointer rests on the left strip; true when the
// menu left a load request behind.
bool menu_left_load_request() {
    if (!mouse_in_rect(0, 0, 60, 650)) return false;
    open_system_menu();
    return load_request >= 1;
}

// Advance inputs held at this moment, 0 to 4.
int input_count() {
    return key_held(KIT_KEY_NUMPAD_ENTER) + key_held(KIT_KEY_RETURN) + key_held(KIT_KEY_SPACE) +
           left_button_held();
}

// Polls until the input count differs from reference. False when the menu
// left a load request (the wait is to end at once); count receives the new value.
bool wait_count_change(int reference, int& count) {
    count = reference;
    while (count == reference) {
        kit_pump();
        if (!kit_window_active()) continue;  // the count keeps its last value
        if (menu_left_load_request()) return false;
        count = input_count();
        if (kit_close_requested()) end_program();
    }
    return true;
}

// After a mouse advance: up to 500 ms for the button to come up.
void wait_release() {
    int t0 = kit_now_ms();
    while (left_button_held()) {
        kit_pump();
        if (elapsed_since(t0) > release_limit_ms) return;
        if (kit_close_requested()) end_program();
    }
}

}  // namespace

void wait_click() {
    present_frame();
    if (reader_wait_observer) reader_wait_observer(ReaderWait::click);
    if (key_held(KIT_KEY_LSHIFT) && kit_window_active()) return;
    bool advance = false;
    while (!advance) {
        kit_pump();
        if (!kit_window_active()) continue;
        if (key_held(KIT_KEY_NUMPAD_ENTER) || key_held(KIT_KEY_RETURN)) return;
        if (key_held(KIT_KEY_SPACE) || left_button_held()) advance = true;
        if (menu_left_load_request()) return;
        if (kit_close_requested()) end_program();
    }
    wait_release();
}

void wait_page() {
    kit_flip();
    if (reader_wait_observer) reader_wait_observer(ReaderWait::page);
    int first = 0, second = 0;
    if (!wait_count_change(input_count(), first)) return;
    wait_count_change(first, second);
}
