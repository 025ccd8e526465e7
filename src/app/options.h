// options.h — what the command line asked for. With no options every field
// keeps its default and the program runs exactly as it always has.
#pragma once

#include <string>

#include "text/page_text.h"

enum class TextSpeed {
    normal,   // each character fades in over its presents
    fast,     // every other fade step is presented
    instant,  // characters are set at once, as with left Shift held
};

// Where each page's text goes besides the screen (none of it by default).
struct TextOutOptions {
    bool clipboard = false;      // --text-out=clipboard
    bool to_stdout = false;      // --text-out=stdout
    int websocket_port = 0;      // --text-out=websocket[:PORT]; 0: no server
    RubyStyle ruby = RubyStyle::dropped;  // --text-ruby=drop|paren
    bool voice = false;          // --voice: speaking on from the start (V toggles)
    bool voice_command_given = false;  // --voice-command was given (it wins over the environment)
    std::string voice_command;   // its words, split without a shell
};

constexpr int default_websocket_port = 6677;
enum class Typesetting {
    exact,  // the page as the player has always set it
    jlreq,  // vertical forms from the font, line-breaking rules, numbers across, Latin sideways
};

struct AppOptions;
extern AppOptions app_options;

struct AppOptions {
    std::string game_dir;                  // folder holding data/; empty: the current folder
    bool fullscreen = false;               // start in desktop fullscreen
    int scale = 1;                         // window size as a multiple of 800 x 600
    int render_scale = 0;                  // frame drawn at 1..3 x 800 x 600; 0 = from the display
    bool verbose = false;                  // let the platform libraries log
    bool skip_unread = false;              // Ctrl skips text not yet read as well
    TextSpeed text_speed = TextSpeed::normal;
    TextOutOptions text_out;
    Typesetting typesetting = Typesetting::exact;
    // Which of the reader's kept settings the command line overrides for this run.
    bool fullscreen_given = false, skip_unread_given = false, text_speed_given = false, typesetting_given = false;
};

// Whether the page is set by the Japanese typesetting rules (--typesetting=jlreq).
inline bool jlreq_typesetting() { return app_options.typesetting == Typesetting::jlreq; }

// Every field back to its default (tests run many scenarios in one process).
void reset_app_options();

// What a command line asks the program to do.
enum class CommandAction {
    run,      // play the game in options.game_dir
    help,     // print the help on stdout, status 0
    version,  // print the version on stdout, status 0
    misuse,   // print error and the usage line on stderr, status 2
};

struct CommandLine {
    CommandAction action = CommandAction::run;
    AppOptions options;  // valid for run
    std::string error;   // for misuse: one line naming the problem, no newline
};

constexpr int min_window_scale = 1;
constexpr int max_window_scale = 8;

// Reads argv[1..argc-1] by the convention of command_options.h: options
// anywhere, combined short options ("-fh"), "--scale 2" or "--scale=2", "--"
// ends the options; at most one GAME_DIR. The first -h/--help or --version
// wins over everything after it; anything unknown or malformed before it is
// misuse. Touches no file.
CommandLine parse_command_line(int argc, const char* const* argv);

// "Usage: velmora [OPTIONS] [GAME_DIR]" with a pointer to --help.
const char* usage_line();
// The whole help text: the usage line, what GAME_DIR is, every option.
const char* help_text();
