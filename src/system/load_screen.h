// load_screen.h — choosing a slot to load, and bringing it back.
#pragma once

extern int load_request;  // 0, or the slot 1..3 the page loop is to restore

void open_load_screen();
// The last load screen was left by a key (the menu then shows again at once;
// after the back button it stays up until the next press).
extern bool load_screen_left_by_keys;
void restore_slot(int slot);
// Restore's reading of the slot's files: the state, its script (loaded, the
// frame presented), the resume position brought inside it, the page record.
// A slot whose paths are refused gives nothing: the page being read is
// replayed from its start instead.
void read_restored_slot(int slot);
void clear_text_transition();  // fades the screen to black
void reset_load_state();
