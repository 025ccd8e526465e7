// options.cpp — the command line's settings and the parser that fills them.
#include "app/options.h"

#include <string_view>
#include <vector>

#include "app/command_options.h"
#include "platform/kit.h"

// Turns argv into a CommandLine value and leaves the global settings alone; run_app copies the
// parsed options into app_options once it knows the program is to run. scan_arguments splits the
// arguments against option_table, then parse_command_line takes the items in order, passing
// options to apply and operands to take_game_dir. Both of these write straight into the line being
// built and answer with a problem text, where empty means success. The first problem ends the
// parse as a misuse.
AppOptions app_options;

void reset_app_options() { app_options = AppOptions{}; }

namespace {

const char program_name[] = "velmora";

// Starts from a fresh CommandLine, so whatever options were gathered before the problem are
// dropped. That is why the parsers below may leave a half-filled result behind when they fail.
CommandLine misuse(const std::string& problem) {
    CommandLine line;
    line.action = CommandAction::misuse;
    line.error = std::string(program_name) + ": " + problem;
    return line;
}

// A whole decimal number from min to max, nothing else around it.
bool parse_bounded_int(std::string_view text, int min, int max, int& out) {
    // Three digits at most keep value at 999 or below, so the sum cannot overflow. Leading zeros
    // count as digits: "008" gives 8, while "0008" is refused.
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max) return false;
    // Written only once the range check has passed, so a refused value leaves the field as it was.
    out = value;
    return true;
}

// Matches the exact lower-case word; with no match, out keeps its value.
bool parse_text_speed(std::string_view text, TextSpeed& out) {
    if (text == "normal") out = TextSpeed::normal;
    else if (text == "fast") out = TextSpeed::fast;
    else if (text == "instant") out = TextSpeed::instant;
    else return false;
    return true;
}

// "clipboard", "stdout", "websocket" or "websocket:PORT", several joined by
// commas; each adds to what earlier ones asked for.
bool parse_text_out(std::string_view text, TextOutOptions& out) {
    // Only a wholly empty value stops here. An empty item between or after commas, as in
    // "stdout,", matches no name and is refused in the loop.
    if (text.empty()) return false;
    for (;;) {
        const size_t comma = text.find(',');
        // Without a comma, find gives npos and the item is all that is left. For
        // "clipboard,websocket:80" the comma is at 9, so the first item is "clipboard" and the
        // second round reads "websocket:80" as port 80.
        const std::string_view item = text.substr(0, comma);
        if (item == "clipboard") {
            out.clipboard = true;
        } else if (item == "stdout") {
            out.to_stdout = true;
        } else if (item == "websocket") {
            // There is one port, so the last websocket item decides it: "websocket:80,websocket"
            // ends with the default port.
            out.websocket_port = default_websocket_port;
        } else if (item.substr(0, 10) == "websocket:") {
            int port = 0;
            std::string_view digits = item.substr(10);
            // Five digits reach 99999 at most, which fits an int, so the range can be checked
            // after the loop. A bare "websocket:" is refused here instead of taking the default
            // port.
            if (digits.empty() || digits.size() > 5) return false;
            for (char c : digits) {
                if (c < '0' || c > '9') return false;
                port = port * 10 + (c - '0');
            }
            // Port 0 must not get through, because a websocket_port of 0 stands for no server.
            if (port < 1 || port > 65535) return false;
            out.websocket_port = port;
        } else {
            return false;
        }
        if (comma == std::string_view::npos) return true;
        text = text.substr(comma + 1);
    }
}

bool parse_typesetting(std::string_view text, Typesetting& out) {
    if (text == "exact") out = Typesetting::exact;
    else if (text == "jlreq") out = Typesetting::jlreq;
    else return false;
    return true;
}

// The table stores each kind as a plain int through id, and apply casts it back. A new option
// needs a kind here, a row in option_table, a case in apply and its lines in the help text.
enum class OptionKind { help, version, fullscreen, windowed, verbose, skip_unread, scale, render_scale, text_speed,
                        typesetting, text_out, text_ruby, voice, voice_command };
constexpr int id(OptionKind kind) { return int(kind); }

// The options, and below them the help that lists them.
const std::vector<OptionSpec> option_table = {
    {"help", 'h', false, id(OptionKind::help)},
    {"version", 0, false, id(OptionKind::version)},
    {"fullscreen", 'f', false, id(OptionKind::fullscreen)},
    {"windowed", 0, false, id(OptionKind::windowed)},
    {"verbose", 0, false, id(OptionKind::verbose)},
    {"skip-unread", 0, false, id(OptionKind::skip_unread)},
    {"scale", 0, true, id(OptionKind::scale)},
    {"render-scale", 0, true, id(OptionKind::render_scale)},
    {"text-speed", 0, true, id(OptionKind::text_speed)},
    {"typesetting", 0, true, id(OptionKind::typesetting)},
    {"text-out", 0, true, id(OptionKind::text_out)},
    {"text-ruby", 0, true, id(OptionKind::text_ruby)},
    {"voice", 0, false, id(OptionKind::voice)},
    {"voice-command", 0, true, id(OptionKind::voice_command)},
};

// The ranges, defaults and port in this text are typed by hand. When min_window_scale,
// max_window_scale, KIT_MAX_RENDER_SCALE or default_websocket_port changes, this text has to
// follow, as do the ranges quoted in apply's messages.
const char help_lines[] =
    "Usage: velmora [OPTIONS] [GAME_DIR]\n"
    "Plays the sound novel in GAME_DIR, the folder that holds data/000_0001.txt\n"
    "(default: the current folder).\n"
    "\n"
    "Options:\n"
    "  -f, --fullscreen         start in desktop fullscreen (F11 or Alt+Enter switches)\n"
    "      --windowed           start in a window (the default)\n"
    "      --scale N            start with a window N times 800x600, N from 1 to 8\n"
    "      --render-scale N     draw the frame at N times 800x600 (1 to 3; the default\n"
    "                           follows the display, 1 is the plain 800x600 frame)\n"
    "      --text-speed SPEED   how characters appear: normal, fast or instant\n"
    "      --typesetting MODE   exact (the default) or jlreq: vertical forms from the\n"
    "                           font, Japanese line-breaking rules, numbers across the\n"
    "                           column, Latin words turned sideways\n"
    "      --skip-unread        let Ctrl skip text not read before as well\n"
    "      --text-out WHERE     at every wait hand the new text on as UTF-8: clipboard,\n"
    "                           stdout or websocket[:PORT] (127.0.0.1, default port 6677);\n"
    "                           several joined by commas (Ctrl+C copies a page at any time)\n"
    "      --text-ruby STYLE    ruby in that text: drop (the default) or paren: the reading\n"
    "                           in full-width parentheses after its base\n"
    "      --voice              start with the text spoken at every wait (V toggles)\n"
    "      --voice-command CMD  the command that speaks the text on its standard input\n"
    "                           (default: $VELMORA_VOICE_COMMAND, spd-say, espeak-ng)\n"
    "      --verbose            let SDL and the sound system log to stderr\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n";

// Applies one option with its value (when it takes one). Empty: fine;
// otherwise the problem, for the error line.
std::string apply(const ArgItem& item, CommandLine& line) {
    AppOptions& opt = line.options;
    const std::string_view value = item.value;
    switch (OptionKind(item.option->id)) {
        case OptionKind::help: line.action = CommandAction::help; break;
        case OptionKind::version: line.action = CommandAction::version; break;
        // The given flag makes apply_settings_to_options keep this choice over the one in the
        // reader's settings file.
        case OptionKind::fullscreen: opt.fullscreen = opt.fullscreen_given = true; break;
        case OptionKind::windowed:
            // Sets false outright, so the later of --fullscreen and --windowed wins. The flag
            // below is still needed: without it a stored fullscreen setting would override
            // --windowed.
            opt.fullscreen = false;
            opt.fullscreen_given = true;
            break;
        case OptionKind::verbose: opt.verbose = true; break;
        case OptionKind::skip_unread: opt.skip_unread = opt.skip_unread_given = true; break;
        case OptionKind::scale:
            if (!parse_bounded_int(value, min_window_scale, max_window_scale, opt.scale))
                return "--scale needs a whole number from 1 to 8, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::render_scale:
            // The lower bound is 1, so the default of 0, which lets the display decide, is reached
            // only by leaving the option out.
            if (!parse_bounded_int(value, 1, KIT_MAX_RENDER_SCALE, opt.render_scale))
                return "--render-scale needs a whole number from 1 to 3, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::text_speed:
            opt.text_speed_given = true;
            if (!parse_text_speed(value, opt.text_speed))
                return "--text-speed needs normal, fast or instant, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::typesetting:
            opt.typesetting_given = true;
            if (!parse_typesetting(value, opt.typesetting))
                return "--typesetting needs exact or jlreq, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::text_out:
            // Repeated options add up in the same struct: --text-out=stdout followed by
            // --text-out=clipboard turns both on.
            if (!parse_text_out(value, opt.text_out))
                return "--text-out needs clipboard, stdout or websocket[:PORT] (PORT 1 to 65535), "
                       "joined by commas, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::text_ruby:
            if (value == "drop") opt.text_out.ruby = RubyStyle::dropped;
            else if (value == "paren") opt.text_out.ruby = RubyStyle::paren;
            else return "--text-ruby needs drop or paren, not '" + printable_argument(value) + "'";
            break;
        case OptionKind::voice: opt.text_out.voice = true; break;
        case OptionKind::voice_command:
            // Copied into a string of its own, since value is only a view of the scanned item.
            opt.text_out.voice_command = std::string(value);
            opt.text_out.voice_command_given = true;
            break;
    }
    return "";
}

// The game folder named by an operand, or the problem with it.
std::string take_game_dir(const std::string& operand, bool& have_game_dir, AppOptions& options) {
    // Tested before the empty name, so a second operand is reported as a second folder even when
    // it is empty.
    if (have_game_dir)
        return "one game folder only: '" + printable_argument(options.game_dir) + "' and '" +
               printable_argument(operand) + "'";
    // An empty name (an unset shell variable, say) would read as "the
    // current folder"; it names nothing.
    if (operand.empty()) return "the game folder's name is empty";
    // Only the name is kept; whether the folder exists is found out later, when run_app enters it.
    options.game_dir = operand;
    have_game_dir = true;
    return "";
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    const ArgScan scan = scan_arguments(argc, argv, option_table);
    CommandLine line;
    bool have_game_dir = false;
    for (const ArgItem& item : scan.items) {
        const std::string problem =
            item.option ? apply(item, line) : take_game_dir(item.value, have_game_dir, line.options);
        // Items are judged in the order given, so "--scale 99 --help" is a misuse while "--help
        // --scale 99" prints the help.
        if (!problem.empty()) return misuse(problem);
        if (line.action != CommandAction::run) return line;  // help or version: the rest is not read
    }
    // Looked at after the items, so a --help or --version among them has already returned, even
    // when the scan met a problem.
    if (!scan.problem.empty()) return misuse(scan.problem);
    return line;
}

const char* usage_line() { return "Usage: velmora [OPTIONS] [GAME_DIR]   (velmora --help lists the options)"; }

const char* help_text() { return help_lines; }
