// velmora-check [--json] [--strict] [--verbose] [GAME_DIR]: reports every
// problem the player would meet in a game, one line each, as file:line:column.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kit.h"
#include "tools/check/check.h"
#include "tools/common/script_text.h"

namespace {

constexpr int exit_clean = 0, exit_errors = 1, exit_usage = 2;

const char usage[] =
    "usage: velmora-check [--json] [--strict] [--verbose] [GAME_DIR]\n"
    "Checks the game in GAME_DIR (default: the current folder), the folder that holds data/.\n"
    "  --json     print the findings as a JSON array\n"
    "  --strict   exit with status 1 on warnings too\n"
    "  --verbose  let the picture and sound libraries print their own messages\n";

// The folder as the user wrote it, ending in a slash, so that printed paths
// lead from where the tool was run; nothing for the current folder.
std::string path_prefix(const std::string& dir) {
    if (dir.empty() || dir == ".") return "";
    return dir.back() == '/' ? dir : dir + "/";
}

std::string counted(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

int check_command(int argc, char** argv) {
    bool json = false, strict = false, verbose = false;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") json = true;
        else if (arg == "--strict") strict = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return exit_clean;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::fprintf(stderr, "velmora-check: unknown option %s\n%s", arg.c_str(), usage);
            return exit_usage;
        } else if (dir.empty()) dir = arg;
        else {
            std::fprintf(stderr, "velmora-check: one game folder only\n%s", usage);
            return exit_usage;
        }
    }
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
    return errors > 0 || (strict && warnings > 0) ? exit_errors : exit_clean;
}
