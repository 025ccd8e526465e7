// save_slot.cpp — a slot's two text files (state and page list) through the
// slot screen's probe and restore's reading, as real files in the scratch
// folder (on tmpfs, a write costs microseconds). The input is a 16-bit
// little-endian length of the state file's bytes, then those bytes, then the
// page list's bytes. Afterwards every value restore handed the engine must be
// in the range the engine can use, and every path it took must keep inside
// the game: relative, under data/, no ".." step, and not leading out through
// a link (data/ holds links out of the game and links that stay inside).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/reports.h"
#include "engine_setup.h"
#include "system/save_files.h"

namespace {

namespace fs = std::filesystem;

// A small script that saves may name, so that restore's loading runs too, and
// links in data/: out of the game to a file and to a folder, and within it.
void write_named_script() {
    static bool written = false;
    if (written) return;
    static const uint8_t script[] = "\x82\xa0\x82\xa2\x81\xa3\r\n\x82\xa4\x81\xa1";
    written = fuzz_write("data/000_0001.txt", script, sizeof script - 1);
    std::error_code ec;
    fs::create_symlink("/etc/passwd", "data/lnk.txt", ec);
    fs::create_directory_symlink("/etc", "data/out", ec);
    fs::create_symlink("000_0001.txt", "data/in_lnk.txt", ec);
    fs::create_directory_symlink("..", "data/up", ec);
}

// The path rule, written out apart from the player's: blank, or shorter than
// the field, relative, under data/, no ".." step, and where it leads to
// something, that is inside the game folder.
bool path_keeps_inside(const char* path) {
    const std::string text = path;
    if (text.empty() || text == " ") return true;
    if (text.size() >= 20 || text[0] == '/') return false;
    const fs::path p(text);
    for (const fs::path& step : p)
        if (step == "..") return false;
    const fs::path normal = p.lexically_normal();
    if (normal.begin() == normal.end() || *normal.begin() != "data") return false;
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    if (ec) return true;  // nothing there to open
    const std::string game = fs::canonical(".").string() + "/";
    return real.string().compare(0, game.size(), game) == 0;
}

bool terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz_engine_started();
    write_named_script();
    // A refused path is told on the terminal; thousands of inputs a second need not be.
    static std::FILE* const quiet = std::fopen("/dev/null", "w");
    set_report_stream(quiet);
    fuzz_reading_reset(false);  // restore does not look at the read record
    size_t state_size = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2, size -= 2;
    state_size = std::min(state_size, size);
    if (!fuzz_write("save_01.txt", data, state_size) ||
        !fuzz_write("save_list_01.txt", data + state_size, size - state_size))
        std::abort();

    const SlotProbe probe = probe_slot(1, 256);
    if (!terminated(probe.line1, sizeof probe.line1)) std::abort();
    const SlotProbe short_probe = probe_slot(1, 30);  // the width the slot screen shows
    if (std::strlen(short_probe.line1) >= 30) std::abort();

    fuzz_run([] { read_restored_slot(1); });
    if (!terminated(script_path, sizeof script_path) || !terminated(bgm_path, sizeof bgm_path) ||
        !terminated(bg_path, sizeof bg_path))
        std::abort();
    for (const auto& s : spare_strings)
        if (!terminated(s, sizeof s)) std::abort();
    for (const char* path : {script_path, bgm_path, bg_path})
        if (!path_keeps_inside(path)) std::abort();
    if (page_count < 0 || page_count > page_starts_capacity - 1) std::abort();
    // Entries past the count are the reset's zeros.
    for (int i = 0; i <= page_count; ++i)
        if (page_starts[i] < 0 || page_starts[i] > script_capacity) std::abort();
    if (resume_pos < 1 || resume_pos > std::max(1, script_end) || script_pos != resume_pos) std::abort();
    if ((frame_visible != 0 && frame_visible != 1) || (dim_flag != 0 && dim_flag != 1)) std::abort();
    return 0;
}
