// shell.h — the program's frame: start-up, the main loop and the one way out.
#pragma once

extern bool startup_script_opened;  // start-up could open data/000_0001.txt
// The run keeps what it learns of the reader: the pages read go to read.dat,
// and start-up settles the save slots. The author tools turn it off, as they
// look at a game without changing it or the reader's own folder.
extern bool keep_reader_state;

// The entry: start-up, then the page loop. When the first script cannot be
// opened, the screen says where it looked and what to do before the loop
// starts. -1 when the kit cannot start; when the window is gone, 0, or 1 when
// the first script could not be opened.
int main_loop();
// Start-up steps 1 to 18: window, kit, fonts, layers, fixed pictures, first script.
// 0, or -1 when the kit cannot be initialised (nothing else is done then).
int start_up();
// Ends the kit and the process: status 0, or 1 when the first script could
// not be opened (the game never started). Does not return.
[[noreturn]] void end_program();
// Every engine global back to its start value, so one process can run many scenarios.
void engine_reset();
