// velmora-check [--json] [--strict] [--verbose] [GAME_DIR]: reports every
// problem the player would meet in a game, one line each, as file:line:column.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_options.h"
#include "platform/kit.h"
#include "tools/check/check.h"
#include "tools/common/script_text.h"

namespace {

// Turns the command line into one run of the checker and an exit status. The steps depend on their
// order: check_game looks for data/ in the current folder, so the game folder is entered first,
// and the kit must be started before anything is decoded. Findings hold paths relative to the
// game, and path_prefix puts the user's folder back in front when they are printed. Findings go to
// standard output and the counts to standard error, so the JSON can be piped on its own.
constexpr int exit_clean = 0, exit_errors = 1, exit_usage = status_misuse;

enum class Option { json, strict, verbose, help };

// The options, and below them the help that lists them.
const std::vector<OptionSpec> option_table = {
    {"json", 0, false, int(Option::json)},
    {"strict", 0, false, int(Option::strict)},
    {"verbose", 0, false, int(Option::verbose)},
    {"help", 'h', false, int(Option::help)},
};

const char usage[] =
    "usage: velmora-check [--json] [--strict] [--verbose] [GAME_DIR]\n"
    "Checks the game in GAME_DIR (default: the current folder), the folder that holds data/.\n"
    "  --json     print the findings as a JSON array\n"
    "  --strict   exit with status 1 on warnings too\n"
    "  --verbose  let the picture and sound libraries print their own messages\n";

const char usage_line[] =
    "usage: velmora-check [--json] [--strict] [--verbose] [GAME_DIR]   (velmora-check --help lists the options)";

int misuse(const std::string& problem) { return report_misuse("velmora-check", problem, usage_line); }

// The folder as the user wrote it, ending in a slash, so that printed paths
// lead from where the tool was run; nothing for the current folder.
std::string path_prefix(const std::string& dir) {
    // "games/a" gives "games/a/", while "/" stays as it is instead of becoming "//".
    if (dir.empty() || dir == ".") return "";
    return dir.back() == '/' ? dir : dir + "/";
}

// 1 gives "1 error"; 0 and 2 give "0 errors" and "2 errors".
std::string counted(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

int check_command(int argc, char** argv) {
    bool json = false, strict = false, verbose = false;
    std::string dir;
    const ArgScan scan = scan_arguments(argc, argv, option_table);
    for (const ArgItem& item : scan.items) {
        if (!item.option) {
            // An empty dir stands for no folder given so far.
            if (!dir.empty()) return misuse("one game folder only");
            dir = item.value;
            continue;
        }
        switch (Option(item.option->id)) {
            case Option::json: json = true; break;
            case Option::strict: strict = true; break;
            case Option::verbose: verbose = true; break;
            // Returns from inside the loop, before scan.problem is looked at and before a folder
            // is entered.
            case Option::help: std::fputs(usage, stdout); return exit_clean;
        }
    }
    if (!scan.problem.empty()) return misuse(scan.problem);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "velmora-check: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
        return exit_usage;
    }
    kit_set_verbose(verbose ? 1 : 0);
    if (!start_tool_kit()) {
        std::fprintf(stderr, "velmora-check: the kit cannot start\n");
        return exit_usage;
    }
    const std::vector<Finding> findings = check_game();
    // dir is still the text the user typed, so the prefix leads from the folder the tool was
    // started in, not from the one entered above.
    const std::string prefix = path_prefix(dir);
    if (json) {
        std::fputs(findings_json(findings, prefix).c_str(), stdout);
    } else {
        for (const Finding& f : findings) std::printf("%s\n", format_finding(f, prefix).c_str());
    }
    const int errors = count_of(findings, Severity::error);
    const int warnings = count_of(findings, Severity::warning);
    const int notes = count_of(findings, Severity::note);
    std::string counts = counted(errors, "error") + ", " + counted(warnings, "warning");
    if (notes > 0) counts += ", " + counted(notes, "note");
    std::fprintf(stderr, "velmora-check: %s\n", counts.c_str());
    // Two warnings without an error give 0, or 1 with --strict; a single error gives 1 either way.
    return errors > 0 || (strict && warnings > 0) ? exit_errors : exit_clean;
}
