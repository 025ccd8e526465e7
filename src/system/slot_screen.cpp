// slot_screen.cpp — the parts the save and load screens have in common.
#include "system/slot_screen.h"

#include "app/layers.h"
#include "app/timing.h"
#include "platform/kit.h"

// Lets two screens share one surface, one set of hit boxes and one key focus, all carried in
// SlotScreen and SlotKeys. capture_entry comes first, since the first fade draws its image under
// every step. A build then clears the repair marks, paints the picture, probes the slots and is
// shown; after that the mouse tests and read_slot_keys tell the caller what was chosen.
// close_slot_screen ends the sequence by deleting both images.
int mouse_in_slot_row(int slot) {
    static constexpr int top[4] = {0, 70, 230, 370};
    return mouse_in_rect(230, top[slot], 750, top[slot] + 120);
}

// The label lies inside its slot's row (slot 1: y 134 to 144 within 70 to 190), so a press here
// passes both tests.
int mouse_in_delete_area(int slot) {
    return mouse_in_rect(514, slot_text_y[slot], 544, slot_text_y[slot] + 10);
}

int mouse_in_back_button() { return mouse_in_rect(565, 530, 713, 573); }

bool left_button_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }

void capture_entry(SlotScreen& s) {
    begin_slot_reports();  // a failure to write is told once each time a screen opens
    s.entry_capture = kit_make_image(800, 600);
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, s.entry_capture);
    kit_set_draw_target(KIT_BACK_BUFFER);
    pump_messages();
}

void begin_build(SlotScreen& s) {
    // Clearing these when a build merely restarts would let a slot that still probes as missing
    // restart it endlessly.
    for (bool& r : s.repaired) r = false;
}

bool probe_for_build(SlotScreen& s, int n, int limit, SlotProbe& probe) {
    probe = probe_slot(n, limit);
    if (probe.state != SlotState::missing || s.repaired[n]) return false;
    s.repaired[n] = true;
    return write_empty_slot(n) == 0;
}

void start_build(SlotScreen& s, const char* picture_path) {
    kit_delete_image(s.screen);
    s.screen = kit_make_surface(800, 600, 0);
    const int picture = kit_load_image(picture_path);
    // The surface stays the draw target on return, so what the caller draws next lands on it.
    kit_set_draw_target(s.screen);
    kit_draw_image(0, 0, picture, 0);
    kit_delete_image(picture);
}

void show_built_screen(SlotScreen& s) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    // A later build fades in over what the back buffer holds: the previous
    // screen as the dialog restored it.
    for (int a = 0; a <= 199; a += 16) {
        // Redrawing the capture keeps each step at its own alpha instead of piling up on the last.
        if (!s.shown) {
            kit_set_blend(KIT_BLEND_ALPHA, 255);
            kit_draw_image(0, 0, s.entry_capture, 0);
        }
        kit_set_blend(KIT_BLEND_ALPHA, a);
        kit_draw_image(0, 0, s.screen, 0);
        present_frame();
    }
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, s.screen, 0);
    present_frame();
    s.shown = true;
    wait_mouse_release();
}

void close_slot_screen(SlotScreen& s) {
    kit_delete_image(s.entry_capture);
    kit_delete_image(s.screen);
    s.entry_capture = s.screen = -1;
}

namespace {

// Entry 0 is a filler, as slots count from 1; the values must match those in mouse_in_slot_row.
constexpr int slot_row_top[4] = {0, 70, 230, 370};

}  // namespace

SlotKeys slot_keys(KitColor mark) {
    SlotKeys k;
    k.focus.count = 4;
    k.mark = mark;
    return k;
}

void show_slot_focus(const SlotScreen& s, const SlotKeys& k) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    // Redrawing the whole screen wipes the frame from its previous place.
    kit_draw_image(0, 0, s.screen, 0);
    if (k.focus.shown) {
        if (k.focus.index < 3) {
            const int top = slot_row_top[k.focus.index + 1];
            draw_focus_frame(230, top, 750, top + 120, k.mark);
        } else {
            draw_focus_frame(565, 530, 713, 573, k.mark);
        }
    }
    present_frame();
}

void read_slot_keys(SlotScreen& s, SlotKeys& k) {
    k.action = SlotKeyAction::none;
    k.slot = 0;
    read_presses();
    if (pressed(Press::back)) {
        k.action = SlotKeyAction::back;
        return;
    }
    // Focus 0 to 2 become slots 1 to 3; focus 3, the back button, becomes 0.
    const int slot = k.focus.index < 3 ? k.focus.index + 1 : 0;
    if (k.focus.shown && pressed(Press::erase) && slot != 0) {
        k.action = SlotKeyAction::erase;
        k.slot = slot;
        return;
    }
    if (focus_chosen(k.focus)) {
        k.action = slot != 0 ? SlotKeyAction::choose : SlotKeyAction::back;
        k.slot = slot;
        return;
    }
    if (update_focus(k.focus, FocusAxis::vertical)) show_slot_focus(s, k);
}
