// velmora-convert IN.txt OUT.txt: an author's UTF-8 script (LF or CR LF) to
// the player's Shift-JIS with CR LF; refuses, with line and column, every
// character Shift-JIS cannot hold, and then writes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_options.h"
#include "tools/convert/convert.h"

namespace {

enum class Option { help };

// The options, and below them the help that lists them.
const std::vector<OptionSpec> option_table = {
    {"help", 'h', false, int(Option::help)},
};

const char usage[] =
    "usage: velmora-convert IN.txt OUT.txt\n"
    "Converts a UTF-8 script (LF or CR LF lines) to Shift-JIS with CR LF lines.\n";

const char usage_line[] = "usage: velmora-convert IN.txt OUT.txt   (velmora-convert --help tells more)";

int misuse(const std::string& problem) { return report_misuse("velmora-convert", problem, usage_line); }

}  // namespace

int convert_command(int argc, char** argv) {
    std::vector<std::string> files;
    const ArgScan scan = scan_arguments(argc, argv, option_table);
    for (const ArgItem& item : scan.items) {
        if (!item.option) {
            files.push_back(item.value);
            continue;
        }
        std::fputs(usage, stdout);  // the one option: --help
        return 0;
    }
    if (!scan.problem.empty()) return misuse(scan.problem);
    if (files.size() != 2)
        return misuse(files.size() < 2 ? "needs IN.txt and OUT.txt" : "one IN.txt and one OUT.txt only");
    return convert_file(files[0], files[1], stderr);
}
