// run_app.h — the program as a command: the command line, the game folder,
// the desktop settings, then the player.
#pragma once

// Reads the command line; --help and --version print and return 0; a misuse
// prints one line naming the problem and the usage line on stderr and returns
// 2 without opening a window; otherwise changes into GAME_DIR (if given),
// hands the desktop settings and the window icon to the kit and runs
// main_loop, whose status it returns.
int run_app(int argc, const char* const* argv);
