// save_screen.cpp — choosing a slot to save the reading position into, or to empty.
#include "system/save_screen.h"

#include "app/program_texts.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/dialog.h"
#include "system/save_files.h"
#include "system/slot_screen.h"
#include "text/glyph.h"

namespace {

constexpr KitColor slot_text_color = kit_color(240, 240, 255);
constexpr KitColor delete_label_color = kit_color(210, 210, 255);
// The note that a save could not be written: beside the back button, in line
// with the slot texts, in a warmer colour than they have.
constexpr int failure_note_x = 265, failure_note_y = 543;
constexpr KitColor failure_note_color = kit_color(255, 190, 150);

// Probes the three slots and draws their texts; false when a missing slot
// was written in its empty form and the build has to start again.
bool draw_slot_texts(SlotScreen& s) {
    for (int n = 1; n <= 3; ++n) {
        SlotProbe probe;
        if (probe_for_build(s, n, 30, probe)) return false;
        s.used[n] = probe.state == SlotState::used;
        kit_draw_text_font(265, slot_text_y[n], slot_text_color, slot_text_font, "%s",
                           s.used[n] ? probe.line1 : "NO DATA");
    }
    return true;
}

void build(SlotScreen& s) {
    begin_build(s);
    do {
        start_build(s, "data/save_menu.png");
    } while (!draw_slot_texts(s));
    for (int n = 1; n <= 3; ++n)
        if (s.used[n]) draw_slot_thumbnail(n, thumbnail_y[n], s.screen);
    kit_set_draw_target(s.screen);
    for (int n = 1; n <= 3; ++n)
        if (s.used[n])
            kit_draw_text_font(514, slot_text_y[n], delete_label_color, delete_label_font, "Delete");
    if (s.write_failed)
        kit_draw_text_font(failure_note_x, failure_note_y, failure_note_color, slot_text_font, "%s",
                           text_save_failed);
    show_built_screen(s);
}

constexpr const char* save_question[4] = {"", text_save_question_1, text_save_question_2,
                                         text_save_question_3};
constexpr const char* delete_question[4] = {"", text_save_delete_question_1, text_save_delete_question_2,
                                           text_save_delete_question_3};

constexpr KitColor focus_color = kit_color(200, 214, 255);

// A press on slot N's row: empty it (on its label, when used) or save into it.
// From the keys, erase says which of the two.
void press_on_slot(SlotScreen& s, int n, bool by_keys = false, bool erase = false) {
    const bool on_label = by_keys ? erase : mouse_in_delete_area(n) != 0;
    if (by_keys && erase && !s.used[n]) return;
    if (on_label && s.used[n]) {
        if (confirm(delete_question[n])) {
            s.write_failed = write_empty_slot(n) != 0;
            build(s);
        }
    } else if (confirm(save_question[n])) {
        // A save that cannot be written leaves the slot as it was; the
        // screen says so and goes on.
        s.write_failed = write_slot_files(n) != 0;
        build(s);
    }
}

}  // namespace

void open_save_screen() {
    SlotScreen s;
    capture_entry(s);
    build(s);
    SlotKeys keys = slot_keys(focus_color);
    while (!s.back) {
        pump_messages();
        if (!left_button_held()) {
            read_slot_keys(s, keys);
            if (keys.action == SlotKeyAction::back) s.back = true;
            if (keys.action == SlotKeyAction::choose || keys.action == SlotKeyAction::erase) {
                press_on_slot(s, keys.slot, true, keys.action == SlotKeyAction::erase);
                show_slot_focus(s, keys);
            }
            continue;
        }
        int row = 0;
        for (int n = 1; n <= 3 && row == 0; ++n)
            if (mouse_in_slot_row(n)) row = n;
        if (row != 0) {
            press_on_slot(s, row);
        } else if (mouse_in_back_button()) {
            s.back = true;
        }
    }
    close_slot_screen(s);
}
