// command_options.h — the one command-line convention of the player and the
// author tools, on the C library's getopt_long: short options combine
// ("-fh"), an option's value follows as "--opt value", "--opt=value", "-o
// value" or "-ovalue", "--" ends the options, and a long option is known by
// its whole name only (no abbreviations: "--full" is not "--fullscreen").
// Each program keeps its own table, its help text beside it, and decides what
// the options mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int status_misuse = 2;  // every program's exit status for a misused command line

struct OptionSpec {
    const char* long_name;  // without the leading "--"; nullptr: short only
    char short_name;        // 0: none
    bool takes_value;
    int id;                 // the program's own name for the option (an enum's value)
    // What the option wants, for "-o needs a folder"; nullptr: "a value".
    const char* value_noun = nullptr;
};

// One argument as read: an option with its value, or an operand.
struct ArgItem {
    const OptionSpec* option = nullptr;  // nullptr: an operand
    std::string value;                   // the option's value, or the operand itself
    std::string spelled;                 // the option as written: "-o", "--output"
};

struct ArgScan {
    // In the order written, up to the first misuse. A program reads them in
    // order, so that an option like --help before a misuse still wins.
    std::vector<ArgItem> items;
    // The first misuse as one line without the program's name ("unknown
    // option '-x'", "--scale needs a value", "--verbose takes no value");
    // empty when there is none.
    std::string problem;
};

// Reads argv[1..argc-1] against the table, in order; operands stay where
// they are written. Restarts the C library's scan each time, so one process
// may read many command lines; prints nothing.
ArgScan scan_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& options);

// An argument as it may be echoed in an error line: control bytes would
// move the terminal's cursor, so they become '?'.
std::string printable_argument(std::string_view text);

// Prints "<program>: <problem>" and the usage line on stderr; status_misuse.
int report_misuse(const char* program, const std::string& problem, const char* usage_line);
