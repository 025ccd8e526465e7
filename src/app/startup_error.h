// startup_error.h — what the reader sees when the game is not where the
// player looked: started from the wrong folder, or given a folder without data/.
#pragma once

#include <string>
#include <vector>

// Where the first script was looked for: the working directory's absolute
// path followed by /data/000_0001.txt.
std::string startup_script_absolute_path();

// Why that file cannot be opened, in the operating system's words
// ("No such file or directory", "Permission denied", "Is a directory").
std::string startup_script_failure_reason();

// Draws where the player looked and what to do (start it with a game folder,
// or open the installed demo game) onto scene_layer, so the message comes
// back with every page change, shows it, and writes one line with the
// absolute path, the reason and the same advice to stderr. The run then goes on as
// with an empty script: the reader closes the window or quits from the menu.
void show_startup_error();

// The folder of the installed demo game: beside the running player when it
// runs from an installation, else where this build installs it.
std::string installed_demo_folder();

// A file path (UTF-8, as the file system spells it) in Shift-JIS for the
// screen; what Shift-JIS cannot spell becomes '?'.
std::string path_for_screen(const std::string& utf8);
// Cuts Shift-JIS text into lines of at most max_bytes bytes (one byte is one
// half-width place), never between the two bytes of a character.
std::vector<std::string> wrap_sjis(const std::string& sjis, size_t max_bytes);
