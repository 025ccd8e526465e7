// key_focus.h — the keyboard and the gamepad on the program's screens: which
// keys and buttons were pressed since the last look, and the focus they move
// over a screen's items, shown by a mark only once they are used.
#pragma once

// What a press asks for. One key or button may mean several (Escape is both
// "menu" at a wait and "back" on a screen); each loop asks for what it knows.
enum class Press {
    menu,       // Escape, pad Start, a right click when the reader chose so
    back,       // Escape, pad B, a right click when the reader chose so
    choose,     // Return, keypad Enter, Space, pad A
    up,         // arrow keys, D-pad and left stick (held ones repeat)
    down,
    left,
    right,
    erase,      // Delete
    page_back,  // PgUp, pad LB
    page_on,    // PgDn, pad RB
    hide,       // H, pad Y
    mute,       // M
    settings,   // F1, pad Back
    count
};

// Reads the keys and pads once, after a pump: from now on pressed() answers
// for the presses since the previous read. Inputs read while the window is
// inactive count as not held.
void read_presses();
bool pressed(Press p);
// Whether any of the focus-moving presses (directions, choose, erase) came.
bool focus_keys_pressed();

// The focus over a screen's items, as the keys move it.
struct KeyFocus {
    int index = 0;
    int count = 1;
    bool shown = false;
    int pointer_x = -1, pointer_y = -1;  // where the pointer was when the mark appeared
};

enum class FocusAxis { vertical, horizontal };
// Moves the focus by the directions pressed; the first press on a screen
// only shows the mark. A pointer moved since the mark appeared hides it.
// True when the mark must be drawn again (shown, moved or hidden).
bool update_focus(KeyFocus& f, FocusAxis axis);
// True when choose was pressed with the mark shown (the first press of all
// only shows it).
bool focus_chosen(const KeyFocus& f);

// A two-pixel frame just outside the rectangle (right and bottom included),
// drawn on the current target at full alpha.
void draw_focus_frame(int x1, int y1, int x2, int y2, unsigned color);

void reset_key_focus_state();
