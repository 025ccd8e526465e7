// data_paths.cpp — the rule for paths to the game's files (see data_paths.h).
#include "commands/data_paths.h"

#include <cstring>

#include "platform/kit.h"

namespace {

// Judges a path by its text first and by the file system only afterwards. The text check looks for
// a leading slash, then for a parent step, then for the data/ prefix, and the first fault found is
// the one reported. A path from a file goes through that check before the kit is asked where it
// really leads.
bool ends_step(char c) { return c == '\0' || c == '/' || c == '\\'; }

bool has_parent_step(const char* path) {
    const char* step = path;
    for (const char* p = path;; ++p) {
        if (!ends_step(*p)) continue;
        if (p - step == 2 && step[0] == '.' && step[1] == '.') return true;
        if (*p == '\0') return false;
        step = p + 1;
    }
}

}  // namespace

const char* data_path_fault(const char* path) {
    if (!path) return "not under data/";
    if (path[0] == '/') return "absolute";
    if (has_parent_step(path)) return "a .. step";
    const char* rest = path;
    while (rest[0] == '.' && rest[1] == '/') rest += 2;
    // The sixth byte is read only once five have matched; "data/" alone names no file and is
    // refused.
    if (std::strncmp(rest, "data/", 5) != 0 || rest[5] == '\0') return "not under data/";
    return "";
}

PathCheck check_path_from_file(const char* path) {
    // Tested first, since the text check would refuse both forms.
    if (path[0] == '\0' || std::strcmp(path, " ") == 0) return {PathVerdict::blank, ""};
    const char* fault = data_path_fault(path);
    if (*fault != '\0') return {PathVerdict::refused, fault};
    // A link inside data/ may still lead out of the game.
    switch (kit_file_within_working_folder(path)) {
        case 1: return {PathVerdict::inside, ""};
        case -1: return {PathVerdict::missing, ""};
        default: return {PathVerdict::refused, "leads outside the game folder"};
    }
}
