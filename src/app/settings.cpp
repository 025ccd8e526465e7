// settings.cpp — the reader's settings: the INI file (parsed by inih), its
// place, and how the values reach the run.
#include "app/settings.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/kit.h"
#include "system/user_folder.h"

ReaderSettings reader_settings;
bool sound_muted = false;

namespace {

constexpr const char* file_name = "settings.ini";

bool parse_percent(std::string_view v, int step, int min, int max, int& out) {
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < min || n > max || n % step != 0) return false;
    out = n;
    return true;
}

bool parse_choice(std::string_view v, const char* no, const char* yes, bool& out) {
    if (v == no) out = false;
    else if (v == yes) out = true;
    else return false;
    return true;
}

bool parse_speed(std::string_view v, TextSpeed& out) {
    if (v == "normal") out = TextSpeed::normal;
    else if (v == "fast") out = TextSpeed::fast;
    else if (v == "instant") out = TextSpeed::instant;
    else return false;
    return true;
}

const char* speed_name(TextSpeed s) {
    switch (s) {
        case TextSpeed::fast: return "fast";
        case TextSpeed::instant: return "instant";
        default: return "normal";
    }
}

// One entry; false when its value cannot be used (it keeps its default).
// Entries this version does not know are passed over, so a newer file still reads.
bool take_entry(ReaderSettings& s, std::string_view section, std::string_view key, std::string_view v) {
    if (section == "sound") {
        if (key == "music") return parse_percent(v, volume_step, 0, 100, s.music_volume);
        if (key == "effects") return parse_percent(v, volume_step, 0, 100, s.effects_volume);
    } else if (section == "reading") {
        if (key == "text_speed") return parse_speed(v, s.text_speed);
        if (key == "auto_wait") return parse_percent(v, 50, 50, 200, s.auto_wait_percent);
        if (key == "skip") return parse_choice(v, "read", "all", s.skip_unread);
        if (key == "right_click") return parse_choice(v, "advance", "menu", s.right_click_menu);
    } else if (section == "screen") {
        if (key == "mode") return parse_choice(v, "window", "fullscreen", s.fullscreen);
    }
    return true;
}

// The text is fed to the parser a line at a time, so the line of an entry
// is known when the parser hands it over.
struct ParseState {
    ReaderSettings* settings;
    std::string_view rest;  // the text not yet given to the parser
    int line = 0;           // the line given last
    int bad_line = 0;
};

// fgets for the text: at most size-1 bytes up to and with the next newline.
char* next_line(char* out, int size, void* stream) {
    auto* p = static_cast<ParseState*>(stream);
    if (p->rest.empty() || size < 2) return nullptr;
    size_t n = 0;
    const size_t room = size_t(size) - 1;
    while (n < room && n < p->rest.size()) {
        out[n] = p->rest[n];
        if (p->rest[n++] == '\n') break;
    }
    out[n] = '\0';
    // A line longer than the parser's buffer goes on in the next read, as
    // with fgets; it is still one line.
    if (out[n - 1] == '\n' || n == p->rest.size()) ++p->line;
    p->rest.remove_prefix(n);
    return out;
}

int on_entry(void* user, const char* section, const char* key, const char* value) {
    auto* p = static_cast<ParseState*>(user);
    const int line = p->line;
    ReaderSettings before = *p->settings;
    if (!take_entry(*p->settings, section, key, value)) {
        *p->settings = before;
        if (p->bad_line == 0) p->bad_line = line;
    }
    return 1;  // the parse goes on: every good entry counts
}

std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return "";
}

void report(const std::string& path, const char* problem) {
    std::fprintf(stderr, "%s: %s: %s; the settings it holds are not used\n", kit_program_name(),
                 kit_shown_path(path.c_str()).text, problem);
}

}  // namespace

int parse_settings(const char* text, size_t size, ReaderSettings& out) {
    ParseState state{&out, std::string_view(text, strnlen(text, size)), 0, 0};
    const int syntax_line = ini_parse_stream(next_line, &state, on_entry, &state);
    if (syntax_line > 0 && (state.bad_line == 0 || syntax_line < state.bad_line)) state.bad_line = syntax_line;
    return state.bad_line;
}

std::string format_settings(const ReaderSettings& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "# The reader's settings of velmora, written by its settings screen.\n"
                  "[sound]\n"
                  "music = %d\n"
                  "effects = %d\n"
                  "\n"
                  "[reading]\n"
                  "text_speed = %s\n"
                  "auto_wait = %d\n"
                  "skip = %s\n"
                  "right_click = %s\n"
                  "\n"
                  "[screen]\n"
                  "mode = %s\n",
                  s.music_volume, s.effects_volume, speed_name(s.text_speed), s.auto_wait_percent,
                  s.skip_unread ? "all" : "read", s.right_click_menu ? "menu" : "advance",
                  s.fullscreen ? "fullscreen" : "window");
    return text;
}

std::string settings_path() {
    const std::string home = config_home();
    return home.empty() ? "" : home + "/velmora/" + file_name;
}

void load_settings() {
    reader_settings = ReaderSettings{};
    const std::string path = settings_path();
    if (path.empty() || kit_file_problem(path.c_str()) == KIT_FILE_MISSING) return;
    const int size = kit_file_size(path.c_str());
    if (size > settings_file_limit) {
        report(path, "too large for a settings file");
        return;
    }
    // The kit's files never block: a FIFO or a device fails to open at once.
    const int handle = kit_file_open(path.c_str());
    if (handle == 0 || handle == -1) {
        report(path, "cannot be read");
        return;
    }
    kit_file_set_read_limit(handle, settings_file_limit);
    std::vector<char> bytes;
    for (int i = 0; i < settings_file_limit && i < size; ++i) bytes.push_back(char(kit_file_read_byte(handle)));
    kit_file_close(handle);
    ReaderSettings read = reader_settings;
    const int bad_line = parse_settings(bytes.data(), bytes.size(), read);
    reader_settings = read;
    if (bad_line > 0)
        std::fprintf(stderr, "%s: %s:%d: a setting that cannot be used; its default stands\n",
                     kit_program_name(), kit_shown_path(path.c_str()).text, bad_line);
}

int save_settings() {
    const std::string path = settings_path();
    if (path.empty()) return -1;
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string text = format_settings(reader_settings);
    int error = make_user_folder(folder);
    if (error == 0 && kit_write_file(path.c_str(), text.data(), int(text.size())) != 0) error = errno ? errno : EIO;
    if (error == 0) return 0;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kit_program_name(), kit_shown_path(path.c_str()).text,
                 std::strerror(error));
    return -1;
}

void apply_settings_to_options(const ReaderSettings& s, AppOptions& o) {
    if (!o.text_speed_given) o.text_speed = s.text_speed;
    if (!o.skip_unread_given) o.skip_unread = s.skip_unread;
    if (!o.fullscreen_given) o.fullscreen = s.fullscreen;
}

void apply_volumes() {
    kit_set_channel_gain(KIT_CHANNEL_MUSIC, sound_muted ? 0.0f : float(reader_settings.music_volume) / 100.0f);
    kit_set_channel_gain(KIT_CHANNEL_EFFECTS, sound_muted ? 0.0f : float(reader_settings.effects_volume) / 100.0f);
}

int auto_wait_ms(int base_ms) {
    return int(int64_t(base_ms) * reader_settings.auto_wait_percent / 100);
}

void reset_settings_state() {
    reader_settings = ReaderSettings{};
    sound_muted = false;
}
