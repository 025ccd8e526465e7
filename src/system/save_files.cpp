// save_files.cpp — the three save slots on disk: writing, emptying, probing and
// reading them back, and drawing their thumbnails.
//
// A slot is three files beside the program: save_0N.txt (the state, eleven
// lines, or nine "NO DATA" lines when empty), save_list_0N.txt (the recorded
// page starts) and save0N.bmp (the screen when the menu opened). Every line is
// Shift-JIS ending in CR LF. A save replaces the slot's files as one, through
// the commit record save_0N.commit (see the kit's file sets): a kill or a
// full disk leaves the slot wholly old or wholly new.
//
// The slots live in the game folder. When it cannot be written (a game on a
// disc or installed for all users) or a package installed it (the marker file
// beside data/ says so) they live in the reader's own folder instead, decided
// once at the first slot access of a run, so every read and every write of
// that run go to the same place.
//
// These files are the one input that outlives a run and the reader may edit
// them by hand, so every read here is bounded and every value is brought into
// the range the engine can use:
//   - a line is always read whole; what does not fit its field is dropped, so
//     an over-long line never spills into the next field;
//   - no file is read past what a slot can use (64 KiB of state, the lines of
//     a full page record), so a huge or endless file costs nothing;
//   - a slot counts as used only when its state file has all eleven lines and
//     its script path fits the field and opens; anything else shows as empty;
//   - the script, music and background paths are outside input too (a save
//     file may come from another reader): each must keep to the rule of
//     commands/data_paths.h, or the slot shows as empty, is never loaded, and
//     the refused line is told on the terminal;
//   - the page count is kept within page_starts, page starts within the
//     script buffer, the two flags to 0 or 1; restore_slot keeps resume_pos
//     inside the loaded script.
#include "system/save_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/program_texts.h"
#include "app/reports.h"
#include "commands/data_paths.h"
#include "commands/dispatch.h"
#include "commands/sound.h"
#include "platform/kit.h"
#include "system/menu.h"
#include "system/user_folder.h"
#include "text/glyph.h"
#include "text/script.h"

char spare_strings[4][32] = {" ", " ", " ", " "};
std::string slot_folder;
bool slot_folder_chosen = false;
bool slots_in_user_folder = false;
int game_folder_refusal = 0;
std::string slot_failure_told;

namespace {

constexpr int state_lines = 11;
constexpr int path_limit = 20;   // a path field takes at most 19 bytes
constexpr int spare_limit = 32;  // lines 6 and 7 fill their whole field
constexpr int number_limit = 256;
constexpr const char* empty_marker = "NO DATA";

// What a state file can hold is eleven short lines; a page record at most
// page_starts_capacity - 1 numbers of a few digits. Beyond these, nothing is read.
constexpr int state_file_limit = 64 * 1024;
constexpr int list_line_bytes = 32;
constexpr int list_file_limit = page_starts_capacity * list_line_bytes;

// The folder the slots live in this run: the game folder while it can be
// written, else the reader's own, made when a slot is written (writes fail
// and say why when it cannot be). An installed game is never written, not
// even to test it.
const std::string& slots_folder() {
    if (!slot_folder_chosen) {
        slot_folder_chosen = true;
        const bool installed = kit_file_exists(installed_game_marker) != 0;
        game_folder_refusal = installed ? 0 : kit_folder_writable("");
        const int error = game_folder_refusal;
        slots_in_user_folder = installed || error == EACCES || error == EPERM || error == EROFS;
        if (slots_in_user_folder) slot_folder = user_folder_path();
    }
    return slot_folder;
}

// The reader's folder is wanted but its path is unknown (no HOME): the
// slots then have no files at all, rather than falling back on the game.
bool slots_unreachable() { return slots_folder().empty() && slots_in_user_folder; }

struct SlotPaths {
    std::string state, list, thumbnail, record;
};

SlotPaths slot_paths(int slot) {
    const std::string& folder = slots_folder();
    if (slots_unreachable()) return {};  // empty paths open nothing
    const std::string n = std::to_string(slot);
    return {folder + "save_0" + n + ".txt", folder + "save_list_0" + n + ".txt", folder + "save0" + n + ".bmp",
            folder + "save_0" + n + ".commit"};
}

// The slot's files as one set, replaced together.
struct SlotSet {
    SlotPaths paths;
    const char* members[3];
    KitFileSet set;
    explicit SlotSet(int slot)
        : paths(slot_paths(slot)),
          members{paths.thumbnail.c_str(), paths.state.c_str(), paths.list.c_str()},
          set{paths.record.c_str(), members, 3} {}
    SlotSet(const SlotSet&) = delete;
    SlotSet& operator=(const SlotSet&) = delete;
};

void settle_slot(int slot) {
    if (slots_unreachable()) return;
    SlotSet s(slot);
    kit_settle_files(s.set);
}

// Opens a slot file for reading, never further than limit bytes.
int open_limited(const std::string& path, int limit) {
    const int handle = kit_file_open(path.c_str());
    if (handle != 0 && handle != -1) kit_file_set_read_limit(handle, limit);
    return handle;
}

bool valid_slot(int slot) { return slot >= 1 && slot <= 3; }

bool file_opened(int handle) { return handle != 0 && handle != -1; }

// ---------------------------------------------------------------- reading lines

// A slot file opened for reading, with the position of the next line kept
// here so that the rest of an over-long line can be skipped exactly.
struct LineReader {
    int handle;
    int pos = 0;

    // Reads the next line into buffer (limit bytes, NUL-terminated, never a
    // split Shift-JIS pair) and drops whatever of the line did not fit.
    // False at end of file, with the buffer left as it was.
    bool next(char* buffer, int limit) {
        if (!file_opened(handle)) return false;
        kit_file_seek(handle, pos);
        int n = kit_file_read_line(buffer, limit, handle);
        if (n < 0) return false;
        pos += n;
        skip_rest_of_line();
        return true;
    }

private:
    bool at_line_end() {
        kit_file_seek(handle, pos);
        const int first = kit_file_read_byte(handle);
        const int second = kit_file_read_byte(handle);
        return first == 0x0D && second == 0x0A;
    }

    void skip_rest_of_line() {
        char scratch[256];
        while (!at_line_end()) {
            kit_file_seek(handle, pos);
            const int n = kit_file_read_line(scratch, sizeof scratch, handle);
            if (n <= 0) return;  // end of file: the last line had no CR LF
            pos += n;
        }
        pos += 2;
    }
};

void close_file(int handle) {
    if (file_opened(handle)) kit_file_close(handle);
}

// ---------------------------------------------------------------- writing

void append_line(std::string& out, const char* text) {
    out += text;
    out += "\r\n";
}

void append_number(std::string& out, int value) { append_line(out, std::to_string(value).c_str()); }

// The field as a C string, even if something left it unterminated.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string date_line() {
    KitDateTime t{};
    kit_local_time(&t);
    char line[96];
    std::snprintf(line, sizeof line, text_save_date_format, t.year, t.month, t.day, t.hour, t.minute);
    return line;
}

std::string state_text() {
    std::string out;
    append_line(out, date_line().c_str());
    append_line(out, field(script_path, sizeof script_path).c_str());
    append_line(out, field(bgm_path, sizeof bgm_path).c_str());
    append_line(out, field(page_bg_path, sizeof page_bg_path).c_str());
    for (int i = 1; i <= 3; ++i) append_line(out, field(spare_strings[i], sizeof spare_strings[i]).c_str());
    append_number(out, page_count - 1);
    append_number(out, resume_pos);
    append_number(out, frame_visible);
    append_number(out, dim_flag);
    return out;
}

std::string page_list_text() {
    std::string out;
    const int count = std::min(page_count - 1, page_starts_capacity - 1);
    for (int i = 1; i <= count; ++i) append_number(out, page_starts[i]);
    return out;
}

// The thumbnail: menu_snapshot as a 24-bit BMP. Empty when there is no snapshot.
std::vector<uint8_t> thumbnail_bytes() {
    std::vector<uint8_t> bmp;
    int w = 0, h = 0;
    if (kit_image_size(menu_snapshot, &w, &h) != 0 || w != 800 || h != 600) return bmp;
    const int size = kit_bmp_size(800, 600);
    if (size <= 0) return bmp;
    bmp.resize(size);
    kit_set_draw_target(menu_snapshot);
    const int written = kit_encode_bmp(0, 0, 800, 600, bmp.data());
    kit_set_draw_target(KIT_BACK_BUFFER);
    if (written != size) bmp.clear();
    return bmp;
}

// ---------------------------------------------------------------- reading state

// Keeps a value from a hand-edited file inside [low, high].
int clamp_value(int value, int low, int high) { return std::clamp(value, low, high); }

int read_number(LineReader& reader, int current) {
    char line[number_limit] = "";
    if (!reader.next(line, number_limit)) return current;
    return kit_parse_int(line);
}

int read_flag(LineReader& reader, int current) { return read_number(reader, current) == 1 ? 1 : 0; }

// Lines 2 to 4 of a state file: the script, the music and the background.
constexpr int first_path_line = 2;
constexpr int path_lines = 3;
using PathLines = char[path_lines][256];

// The rule for a path line of a state file, with the format's own bound; a
// refusal is told on the terminal with the file and the line.
PathVerdict judge_saved_path(const std::string& file, int line, const char* path) {
    PathCheck check = std::strlen(path) < size_t(path_limit)
                          ? check_path_from_file(path)
                          : PathCheck{PathVerdict::refused, "longer than a saved path can be"};
    if (check.verdict == PathVerdict::refused) report_refused_path(file.c_str(), line, path, check.why);
    return check.verdict;
}

// False when any of the first count path lines of a state file is refused
// (each refusal is told). verdicts receives the verdict on each line judged.
bool saved_paths_allowed(const std::string& file, const PathLines& paths, int count,
                         PathVerdict (&verdicts)[path_lines]) {
    bool allowed = true;
    for (int i = 0; i < count; ++i) {
        verdicts[i] = judge_saved_path(file, first_path_line + i, paths[i]);
        if (verdicts[i] == PathVerdict::refused) allowed = false;
    }
    return allowed;
}

// Why the slots are not in the game folder, for a failure's line.
std::string game_folder_note() {
    if (game_folder_refusal == 0) return " (the game folder is an installed game, never written)";
    return std::string(" (the game folder refuses writes too: ") + std::strerror(game_folder_refusal) + ")";
}

// What stopped a write, from " could not be written" on: where, and why.
std::string failure_cause(int error, bool folder_made) {
    if (!slots_in_user_folder) return std::string(" in the game folder: ") + std::strerror(error);
    if (slots_unreachable())
        return ": no reader's folder (neither XDG_DATA_HOME nor HOME is an absolute path)" + game_folder_note();
    const std::string folder = kit_shown_path(slot_folder.c_str()).text;
    if (!folder_made)
        return ": the reader's folder " + folder + " cannot be made: " + std::strerror(error) + game_folder_note();
    return " in the reader's folder " + folder + ": " + std::strerror(error) + game_folder_note();
}

// One line on stderr, unless the same cause was told since the screen opened.
void tell_write_failure(int slot, int error, bool folder_made) {
    const std::string cause = failure_cause(error, folder_made);
    if (cause == slot_failure_told) return;
    slot_failure_told = cause;
    report_line("slot %d could not be written%s", slot, cause.c_str());
}

// The reader's folder, made again when it went away since the last save.
int make_slots_folder() {
    if (!slots_in_user_folder) return 0;
    return slots_unreachable() ? ENOENT : make_user_folder(slots_folder());
}

// Replaces the slot's state and page list, and its thumbnail when one is
// given, as one. 0, or the errno of the failure, which is also told on stderr.
int commit_slot(int slot, const std::vector<uint8_t>& thumbnail, const std::string& state, const std::string& list) {
    int error = make_slots_folder();
    const bool folder_made = error == 0;
    if (folder_made) {
        SlotSet s(slot);
        std::vector<KitFileWrite> files;
        if (!thumbnail.empty()) files.push_back({s.paths.thumbnail.c_str(), thumbnail.data(), int(thumbnail.size())});
        files.push_back({s.paths.state.c_str(), state.data(), int(state.size())});
        files.push_back({s.paths.list.c_str(), list.data(), int(list.size())});
        error = kit_commit_files(s.set, files.data(), int(files.size()));
    }
    if (error != 0) tell_write_failure(slot, error, folder_made);
    return error;
}

}  // namespace

int write_slot_files(int slot) {
    if (!valid_slot(slot)) return EINVAL;
    try {
        // Without a snapshot to show, the old thumbnail stays.
        return commit_slot(slot, thumbnail_bytes(), state_text(), page_list_text());
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int write_empty_slot(int slot) {
    if (!valid_slot(slot)) return EINVAL;
    try {
        std::string state;
        for (int i = 0; i < 9; ++i) append_line(state, empty_marker);
        std::string list;
        append_line(list, "1");
        return commit_slot(slot, {}, state, list);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

SlotProbe probe_slot(int slot, int limit) {
    SlotProbe probe{SlotState::empty, ""};
    if (!valid_slot(slot)) return probe;
    limit = clamp_value(limit, 2, int(sizeof probe.line1));
    settle_slot(slot);
    const SlotPaths p = slot_paths(slot);
    const int state_file = open_limited(p.state, state_file_limit);
    // Nothing is read from the page list: it only has to be there.
    if (state_file == 0 || !kit_file_exists(p.list.c_str())) {
        close_file(state_file);
        probe.state = SlotState::missing;
        return probe;
    }
    LineReader reader{state_file};
    // The paths are judged as restore reads them: a path longer than its field
    // could not be loaded back, so such a slot is not offered.
    PathLines paths = {};
    int lines = 0;
    if (reader.next(probe.line1, limit)) ++lines;
    for (auto& path : paths)
        if (reader.next(path, sizeof path)) ++lines;
    char scratch[number_limit];
    while (lines < state_lines && reader.next(scratch, sizeof scratch)) ++lines;
    close_file(state_file);
    if (lines != state_lines || std::strcmp(probe.line1, empty_marker) == 0) return probe;

    PathVerdict verdicts[path_lines];
    const bool allowed = saved_paths_allowed(p.state, paths, path_lines, verdicts);
    // Whether the script opens is asked without reading it. Music and a
    // background may be blank or gone: restore then goes without them.
    const bool script_opens = verdicts[0] == PathVerdict::inside && kit_file_size(paths[0]) >= 0;
    if (allowed && script_opens) probe.state = SlotState::used;
    return probe;
}

bool read_slot_state(int slot) {
    if (!valid_slot(slot)) return false;
    settle_slot(slot);
    const std::string file = slot_paths(slot).state;
    const int handle = open_limited(file, state_file_limit);
    LineReader reader{handle};
    // Everything is read before anything is taken, so a refused path leaves
    // the engine as it was. A line missing at the end leaves its value as it was.
    char* const path_fields[path_lines] = {script_path, bgm_path, bg_path};
    PathLines paths;
    int paths_read = 0;
    char spares[4][32];
    std::memcpy(spares, spare_strings, sizeof spares);
    char date[30];
    reader.next(date, sizeof date);
    while (paths_read < path_lines && reader.next(paths[paths_read], sizeof paths[paths_read])) ++paths_read;
    reader.next(spares[1], path_limit);
    reader.next(spares[2], spare_limit);
    reader.next(spares[3], spare_limit);
    const int count = read_number(reader, page_count);
    const int resume = read_number(reader, resume_pos);
    const int frame = read_flag(reader, frame_visible);
    const int dim = read_flag(reader, dim_flag);
    close_file(handle);

    PathVerdict verdicts[path_lines];
    if (!saved_paths_allowed(file, paths, paths_read, verdicts)) return false;
    // An allowed path is shorter than path_limit, so it fits its field.
    for (int i = 0; i < paths_read; ++i) std::memcpy(path_fields[i], paths[i], std::strlen(paths[i]) + 1);
    std::memcpy(spare_strings, spares, sizeof spares);
    // page_count is the saved count: the restored page's first character
    // records its start as entry count and moves page_count to count + 1.
    page_count = clamp_value(count, 0, page_starts_capacity - 1);
    resume_pos = resume;
    frame_visible = frame;
    dim_flag = dim;
    return true;
}

void read_slot_pages(int slot) {
    if (!valid_slot(slot)) return;
    settle_slot(slot);
    const int handle = open_limited(slot_paths(slot).list, list_file_limit);
    LineReader reader{handle};
    const int count = clamp_value(page_count, 0, page_starts_capacity - 1);
    for (int i = 1; i <= count; ++i) {
        char line[30];
        if (!reader.next(line, sizeof line)) break;  // missing lines stay 0
        page_starts[i] = clamp_value(kit_parse_int(line), 0, script_capacity);
    }
    close_file(handle);
}

void draw_slot_thumbnail(int slot, int y, int target) {
    if (!valid_slot(slot)) return;
    settle_slot(slot);
    const int picture = kit_load_image(slot_paths(slot).thumbnail.c_str());
    if (picture == -1) return;  // a missing or broken thumbnail draws nothing
    const int surface = kit_make_surface(266, 200, 0);
    kit_set_draw_target(surface);
    kit_draw_image_stretched(0, 0, 266, 200, picture, 0);
    kit_halve_image(surface);
    kit_set_draw_target(target);
    kit_draw_image_part(569, y, 0, 0, 133, 100, surface, 0);
    kit_delete_image(surface);
    kit_delete_image(picture);
}

void settle_slots() {
    for (int slot = 1; slot <= 3; ++slot) settle_slot(slot);
}

void begin_slot_reports() { slot_failure_told.clear(); }

void reset_save_files_state() {
    for (auto& s : spare_strings) std::strcpy(s, " ");
    slot_folder.clear();
    slot_folder_chosen = false;
    slots_in_user_folder = false;
    game_folder_refusal = 0;
    slot_failure_told.clear();
}
