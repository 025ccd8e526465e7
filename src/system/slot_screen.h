// slot_screen.h — what the save and load screens share: the slot layout, the
// capture of the screen they open over, and their fade in.
#pragma once

#include "platform/kit.h"
#include "system/key_focus.h"
#include "system/save_files.h"

constexpr int slot_text_y[4] = {0, 134, 291, 439};   // slot text and "Delete" label
constexpr int thumbnail_y[4] = {0, 84, 237, 380};

// Slot N's row, where a press saves or loads.
int mouse_in_slot_row(int slot);
// Slot N's "Delete" label.
int mouse_in_delete_area(int slot);
int mouse_in_back_button();
bool left_button_held();

struct SlotScreen {
    int entry_capture = -1;  // the front buffer when the screen opened
    int screen = -1;         // the screen being shown, built afresh each time
    bool used[4] = {};
    bool repaired[4] = {};   // this build wrote the slot's empty form already
    bool shown = false;      // the first build has faded in
    bool back = false;       // the back button was pressed
    bool write_failed = false;  // the last save or deletion could not be written
};

// Probes slot n while a screen is built. A missing slot is written in its
// empty form, once a build: true then, and the build starts again. When that
// write fails the slot shows as empty, so a folder that cannot be written never
// keeps the build going round.
bool probe_for_build(SlotScreen& s, int n, int limit, SlotProbe& probe);

// Takes the entry capture from the front buffer; the back buffer is the target after.
void capture_entry(SlotScreen& s);
// A new build: every slot may be repaired once again.
void begin_build(SlotScreen& s);
// A new screen surface with the picture drawn on it (the old surface deleted).
void start_build(SlotScreen& s, const char* picture_path);
// Fades the built screen in (over the entry capture the first time), shows it,
// and waits for a held button to be released.
void show_built_screen(SlotScreen& s);
void close_slot_screen(SlotScreen& s);

// What the keys chose on a slot screen: the focus goes through the three
// slots and the back button; Return chooses, Delete empties the focused
// slot, Escape goes back.
enum class SlotKeyAction { none, choose, erase, back };
struct SlotKeys {
    KeyFocus focus;
    KitColor mark = 0;  // the mark's colour, the screen's own
    SlotKeyAction action = SlotKeyAction::none;
    int slot = 0;  // for choose and erase; 0 for the back button
};
SlotKeys slot_keys(KitColor mark);
// Reads the presses of one pass into k (redrawing the mark when it moved).
void read_slot_keys(SlotScreen& s, SlotKeys& k);
// The built screen again, with the mark where the keys have it (after a dialog).
void show_slot_focus(const SlotScreen& s, const SlotKeys& k);
