// run_app.cpp — the program as a command.
#include "app/run_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/options.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/window_icon.h"
#include "platform/kit.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

constexpr int status_misuse = 2;
constexpr int status_write_error = 1;

int misuse(const std::string& problem) {
    std::fprintf(stderr, "%s\n%s\n", problem.c_str(), usage_line());
    return status_misuse;
}

// Prints to stdout; 0, or 1 when the text could not be written (a closed or
// full stdout must not pass for success).
int print(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : status_write_error;
}

// The problem with a game folder, or empty once the process is inside it.
// Every relative path the player uses (data/..., the save files) is then
// relative to the game folder, wherever the player was started.
std::string enter_game_dir(const std::string& dir) {
    const std::string shown = kit_shown_path(dir.c_str()).text;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return "game folder '" + shown + "': " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "game folder '" + shown + "' is not a folder";
    if (chdir(dir.c_str()) != 0) return "cannot enter the game folder '" + shown + "': " + std::strerror(errno);
    return "";
}

// An argument echoed on the terminal: control bytes become '?'.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// The settings the kit takes before it starts; the drawing area stays 800 x 600.
void configure_desktop(const AppOptions& options) {
    kit_set_fullscreen(options.fullscreen ? 1 : 0);
    kit_set_window_scale(options.scale);
    kit_set_render_scale(options.render_scale);
    kit_set_verbose(options.verbose ? 1 : 0);
    kit_set_window_icon(window_icon_pixels, window_icon_size, window_icon_size);
}

}  // namespace

int run_app(int argc, const char* const* argv) {
    const CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
        case CommandAction::help: return print(help_text());
        case CommandAction::version: return print("velmora " VELMORA_VERSION "\n");
        case CommandAction::misuse: return misuse(line.error);
        case CommandAction::run: break;
    }
    app_options = line.options;
    if (!app_options.game_dir.empty()) {
        if (std::string problem = enter_game_dir(app_options.game_dir); !problem.empty())
            return misuse("velmora: " + printable(problem));
    }
    // The reader's kept choices, under whatever this command line says.
    load_settings();
    apply_settings_to_options(reader_settings, app_options);
    apply_volumes();
    configure_desktop(app_options);
    return main_loop();
}
