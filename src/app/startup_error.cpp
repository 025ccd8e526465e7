// startup_error.cpp — the screen and the terminal line for a game folder
// without its first script.
#include "app/startup_error.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/reports.h"
#include "platform/kit.h"
#include "system/save_files.h"

namespace {

const char first_script[] = "data/000_0001.txt";

constexpr KitColor text_colour = kit_color(255, 255, 255);
constexpr KitColor path_colour = kit_color(255, 224, 140);  // the path stands out from the prose
constexpr int left = 20;
constexpr int top = 30;
constexpr int line_step = 24;       // the default font is 16 pixels high
constexpr int paragraph_step = 40;  // a blank half line between the two messages
constexpr int half_width_place = 8; // one Shift-JIS byte of the default font
constexpr int screen_width = 800;
constexpr size_t path_line_bytes = (screen_width - 2 * left) / half_width_place;
// A path of more lines would push the advice off the screen: its middle is
// left out, keeping the start and the end, where the game folder is named.
constexpr size_t max_path_lines = 12;
constexpr size_t path_head_lines = 3;
// The command that opens the installed demo takes at most this many lines
// below the advice; a longer one is cut (the terminal line has it whole).
constexpr size_t max_demo_lines = 2;

// Where this build installs the demo game, as an absolute path and as seen
// from the folder the player is installed in (set by desktop/install.cmake).
#ifndef VELMORA_DEMO_GAME
#define VELMORA_DEMO_GAME "/usr/local/share/velmora/game"
#endif
#ifndef VELMORA_DEMO_FROM_BIN
#define VELMORA_DEMO_FROM_BIN "../share/velmora/game"
#endif

bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::string startup_script_absolute_path() {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE || cwd.size() > (1u << 20)) return first_script;  // the folder is gone
        cwd.resize(cwd.size() * 2);
    }
    std::string path = cwd.data();
    if (path.empty() || path.back() != '/') path += '/';
    return path + first_script;
}

std::string startup_script_failure_reason() {
    struct stat st {};
    if (stat(first_script, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // The kit reads only regular files and never blocks on the open.
    int fd = open(first_script, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "cannot be read";
}

std::string installed_demo_folder() {
    // A package may install under another prefix than the one configured
    // (cpack packs for /usr): an installed demo beside the running player wins.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string demo(exe);
        demo = demo.substr(0, demo.rfind('/') + 1) + VELMORA_DEMO_FROM_BIN;
        char resolved[4096];
        if (kit_file_exists((demo + "/" + installed_game_marker).c_str()) && realpath(demo.c_str(), resolved))
            return resolved;
    }
    return VELMORA_DEMO_GAME;
}

std::string path_for_screen(const std::string& utf8) {
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) {
        for (unsigned char c : utf8) out += c < 0x80 ? char(c) : '?';
        return out;
    }
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char buffer[256];
    while (in_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buffer, size_t(dst - buffer));
        if (r != size_t(-1) || errno == E2BIG) continue;
        // A byte that starts nothing Shift-JIS can spell: mark it and step over
        // the rest of its UTF-8 sequence.
        out += '?';
        ++in, --in_left;
        while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --in_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // Control bytes would draw as nothing; show where they are.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

std::vector<std::string> wrap_sjis(const std::string& sjis, size_t max_bytes) {
    std::vector<std::string> lines;
    if (max_bytes < 2) max_bytes = 2;
    std::string line;
    for (size_t i = 0; i < sjis.size();) {
        const bool pair = is_sjis_lead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size();
        const size_t n = pair ? 2 : 1;
        if (line.size() + n > max_bytes) lines.push_back(std::move(line)), line.clear();
        line.append(sjis, i, n);
        i += n;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

void show_startup_error() {
    const std::string path = startup_script_absolute_path();
    const std::string reason = startup_script_failure_reason();
    const std::string demo_command = "velmora " + installed_demo_folder();
    report_line("cannot open %s: %s (start velmora with the game folder: velmora PATH; the installed demo game: %s)",
                kit_shown_path(path.c_str()).text, reason.c_str(), kit_shown_path(demo_command.c_str()).text);

    // On scene_layer, which every page change fades in, so the message stays.
    const int previous_target = kit_draw_target();
    kit_set_draw_target(scene_layer);
    kit_clear_draw_target();
    int y = top;
    kit_draw_text(left, y, text_colour, "%s", text_startup_script_missing);
    y += line_step;
    kit_draw_text(left, y, text_colour, "Cannot open the first scenario file (%s):", reason.c_str());
    std::vector<std::string> path_lines = wrap_sjis(path_for_screen(path), path_line_bytes);
    if (path_lines.size() > max_path_lines) {
        const size_t tail = max_path_lines - path_head_lines - 1;
        path_lines.erase(path_lines.begin() + path_head_lines, path_lines.end() - tail);
        path_lines.insert(path_lines.begin() + path_head_lines, "...");
    }
    for (const std::string& line : path_lines) {
        y += line_step;
        kit_draw_text(left, y, path_colour, "%s", line.c_str());
    }
    y += paragraph_step;
    kit_draw_text(left, y, text_colour, "%s", text_startup_give_game_folder);
    y += line_step;
    kit_draw_text(left, y, text_colour, "%s", "Start velmora with the game folder:  velmora PATH");
    y += paragraph_step;
    kit_draw_text(left, y, text_colour, "%s", text_startup_installed_demo);
    y += line_step;
    kit_draw_text(left, y, text_colour, "%s", "To play the installed demo game:");
    std::vector<std::string> demo_lines = wrap_sjis(path_for_screen(demo_command), path_line_bytes);
    if (demo_lines.size() > max_demo_lines) {
        demo_lines.resize(max_demo_lines);
        demo_lines.back() = wrap_sjis(demo_lines.back(), path_line_bytes - 3).front() + "...";
    }
    for (const std::string& line : demo_lines) {
        y += line_step;
        kit_draw_text(left, y, path_colour, "%s", line.c_str());
    }

    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image(0, 0, scene_layer, 0);
    present_frame();
    kit_set_draw_target(previous_target);
}
