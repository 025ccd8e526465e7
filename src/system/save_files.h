// save_files.h — the three save slots on disk.
#pragma once

#include <string>

extern char spare_strings[4][32];  // [1]..[3] carried through save and restore
// Where the slot files live: "" for the game folder (the working directory),
// or the reader's own folder (ending in '/') when the game folder cannot be
// written or is an installed game. Chosen once a run, at the first slot access.
extern std::string slot_folder;
extern bool slot_folder_chosen;  // the choice above has been made this run
extern bool slots_in_user_folder;  // the choice is the reader's folder (slot_folder "" when no path is known)
extern int game_folder_refusal;    // why not the game folder: the write test's errno, 0 when installed
// The cause of the last failed write told on stderr since a slot screen
// opened: the same cause is told once, not once a slot.
extern std::string slot_failure_told;

// Beside data/ in a game that a package installed: the player then never
// writes in the game folder, whoever runs it, and keeps the slots in the
// reader's own folder.
inline constexpr char installed_game_marker[] = "velmora-installed.txt";

enum class SlotState { missing, empty, used };
struct SlotProbe {
    SlotState state;
    char line1[256];  // the date line of a used slot
};

// The two writes give 0, or the errno of the failure (the slot then stays
// wholly as it was, and the reason is on stderr).
int write_slot_files(int slot);
int write_empty_slot(int slot);
SlotProbe probe_slot(int slot, int limit);
// False when a path in the slot was refused (see save_files.cpp); the engine
// then keeps its own state, nothing of the slot taken.
bool read_slot_state(int slot);
void read_slot_pages(int slot);
void draw_slot_thumbnail(int slot, int y, int target);
// Finishes or discards a save that a kill or a crash cut short, in every slot,
// and removes stray temporaries. Start-up runs it; every slot read runs it
// for its own slot first.
void settle_slots();
// A slot screen opens: the next failure to write a slot is told again.
void begin_slot_reports();
void reset_save_files_state();
