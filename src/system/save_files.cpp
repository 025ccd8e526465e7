#include "system/save_files.h"

#include <cstring>

char spare_strings[4][32];

void write_slot_files(int) {}
void write_empty_slot(int) {}
SlotProbe probe_slot(int, int) { return SlotProbe{SlotState::missing, ""}; }
void read_slot_state(int) {}
void read_slot_pages(int) {}
void draw_slot_thumbnail(int, int, int) {}
void reset_save_files_state() {
    for (auto& s : spare_strings) std::strcpy(s, " ");
}
