// command_options.cpp — one scan of a command line through getopt_long.
#include "app/command_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

namespace {

// getopt_long's answers besides an option's own code.
constexpr int operand_code = 1;    // a non-option, returned in place ("-" ordering)
constexpr int unknown_code = '?';  // unknown option, or a value given to one that takes none
constexpr int missing_code = ':';  // an option without its value (':' leads the option string)
// Long options answer with these codes, above every short option's byte.
constexpr int long_code_base = 0x100;

// The option string: "-" keeps operands in order, ":" reports a missing
// value apart from an unknown option, then every short option.
std::string short_options(const std::vector<OptionSpec>& options) {
    std::string text = "-:";
    for (const OptionSpec& o : options) {
        if (o.short_name == 0) continue;
        text += o.short_name;
        if (o.takes_value) text += ':';
    }
    return text;
}

std::vector<option> long_options(const std::vector<OptionSpec>& options) {
    std::vector<option> table;
    for (size_t i = 0; i < options.size(); ++i) {
        const OptionSpec& o = options[i];
        if (!o.long_name) continue;
        table.push_back({o.long_name, o.takes_value ? required_argument : no_argument, nullptr,
                         long_code_base + int(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

const OptionSpec* by_short(const std::vector<OptionSpec>& options, int code) {
    for (const OptionSpec& o : options)
        if (o.short_name != 0 && o.short_name == code) return &o;
    return nullptr;
}

// The option's name as written in the argument, up to any "=value".
std::string_view written_long_name(const char* arg) {
    std::string_view name = std::string_view(arg).substr(2);
    return name.substr(0, name.find('='));
}

std::string needs_value(const std::string& spelled, const OptionSpec& o) {
    return spelled + " needs " + (o.value_noun ? o.value_noun : "a value");
}

// The problem getopt_long found in arg: a value missing or given to an
// option that takes none, or an unknown option. A long option counts as
// known by its whole name only; a short one is named alone ("-x" of "-fx")
// unless it is not ASCII, when the argument is shown whole.
std::string misuse_of(const char* arg, bool was_long, bool value_missing, const std::vector<OptionSpec>& options) {
    const OptionSpec* o = nullptr;
    std::string spelled;
    if (was_long) {
        spelled = "--" + printable_argument(written_long_name(arg));
        if (optopt >= long_code_base) o = &options[size_t(optopt - long_code_base)];
        if (o && written_long_name(arg) != o->long_name) o = nullptr;
    } else {
        o = by_short(options, optopt);
        spelled = optopt > 0 && optopt < 0x80 ? std::string("-") + char(optopt) : std::string(arg);
    }
    if (o && value_missing) return needs_value(spelled, *o);
    if (o && was_long && std::strchr(arg, '=')) return spelled + " takes no value";
    return "unknown option '" + printable_argument(was_long ? std::string(arg) : spelled) + "'";
}

}  // namespace

std::string printable_argument(std::string_view text) {
    std::string out;
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7F) ? '?' : char(c);
    return out;
}

ArgScan scan_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& options) {
    ArgScan scan;
    const std::string shorts = short_options(options);
    const std::vector<option> longs = long_options(options);
    // getopt_long keeps its place in globals: 0 starts a whole new scan.
    optind = 0;
    opterr = 0;
    // With "-" ordering getopt_long never permutes argv, so the cast is safe.
    char* const* args = const_cast<char* const*>(argv);
    for (;;) {
        // A long option is always a whole argument, so it is the one at optind.
        const int at = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, args, shorts.c_str(), longs.data(), nullptr);
        if (code == -1) break;
        const bool was_long = at < argc && std::strncmp(argv[at], "--", 2) == 0;
        if (code == operand_code) {
            scan.items.push_back({nullptr, optarg, ""});
            continue;
        }
        if (code == unknown_code || code == missing_code) {
            scan.problem = misuse_of(argv[at], was_long, code == missing_code, options);
            return scan;
        }
        const OptionSpec* found =
            code >= long_code_base ? &options[size_t(code - long_code_base)] : by_short(options, code);
        if (!found || (was_long && written_long_name(argv[at]) != found->long_name)) {
            // getopt_long takes an unambiguous abbreviation; these programs do not.
            scan.problem = "unknown option '" + printable_argument(argv[at]) + "'";
            return scan;
        }
        std::string spelled = was_long ? std::string("--") + found->long_name : std::string("-") + found->short_name;
        scan.items.push_back({found, found->takes_value && optarg ? optarg : "", std::move(spelled)});
    }
    // After "--" every argument is an operand.
    for (int i = optind; i < argc; ++i) scan.items.push_back({nullptr, argv[i], ""});
    return scan;
}

int report_misuse(const char* program, const std::string& problem, const char* usage_line) {
    std::fprintf(stderr, "%s: %s\n%s\n", program, problem.c_str(), usage_line);
    return status_misuse;
}
