// user_folder.h — the reader's own folder for a game, used where the game
// folder cannot be written (a game on a disc or installed system-wide) and for
// what the player remembers between runs.
#pragma once

#include <string>

// $XDG_DATA_HOME/velmora/<game>/ (by default ~/.local/share/velmora/<game>/),
// where <game> is the working directory's name followed by a hash of its
// absolute path, so two games never share a folder. Made with its parents when
// asked for; the path ends in '/'. Empty when it cannot be made.
std::string user_folder();

// The same path without making anything; empty when neither XDG_DATA_HOME
// nor HOME is an absolute path (or the working directory is gone).
std::string user_folder_path();
// Makes that folder with its parents (again, if it was removed meanwhile):
// 0, or the errno of the step that failed.
int make_user_folder(const std::string& folder);

// The <game> part for a game folder's absolute path (for tests and tools).
std::string user_folder_game_name(const std::string& absolute_game_dir);
