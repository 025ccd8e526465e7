// save_files.h — the three save slots on disk.
#pragma once

extern char spare_strings[4][32];  // [1]..[3] carried through save and restore

enum class SlotState { missing, empty, used };
struct SlotProbe {
    SlotState state;
    char line1[256];  // the date line of a used slot
};

void write_slot_files(int slot);
void write_empty_slot(int slot);
SlotProbe probe_slot(int slot, int limit);
void read_slot_state(int slot);
void read_slot_pages(int slot);
void draw_slot_thumbnail(int slot, int y, int target);
void reset_save_files_state();
