// data_paths.h — which paths to the game's files the player opens.
//
// A command builds its path itself, "data/" + name + "." + extension, so only
// its name can stray. A save file names its script, background and music by
// whole paths, and save files pass from reader to reader: a path read from a
// file is outside input. One rule serves both: the path is relative, begins
// with the folder data/, and has no ".." step. A path read from a file must
// also lead, every symbolic link followed, to a place inside the game folder
// (the working directory).
#pragma once

// Empty when path keeps to the rule above, else what is wrong with it, for
// a report line ("absolute", "not under data/", "a .. step"). A step ends at
// '/' or '\', as in a script written on another system; leading "./" steps are
// the game folder itself.
const char* data_path_fault(const char* path);
inline bool path_within_data(const char* path) { return *data_path_fault(path) == '\0'; }

enum class PathVerdict {
    blank,    // "" or " ": names no file (a save made without music or background)
    inside,   // a file inside the game folder: it may be opened
    missing,  // nothing there: it is not found, like any missing file
    refused,  // never to be opened; why says what is wrong
};

struct PathCheck {
    PathVerdict verdict;
    const char* why;  // for refused, a few words for the report line; else ""
};

// The rule for a path read from a file. Opens nothing.
PathCheck check_path_from_file(const char* path);
