#include "system/load_screen.h"

int load_request = 0;

void open_load_screen() {}
void restore_slot(int) {}
void clear_text_transition() {}
void reset_load_state() { load_request = 0; }
