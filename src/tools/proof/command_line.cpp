// velmora-proof [GAME_DIR] [-o OUT_DIR] [--script FILE] [--scale F] [--frames]
// [--max-pages N] [--typesetting MODE] [--verbose]: every page of a game as a picture, and a
// contact sheet of them all.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_options.h"
#include "platform/kit.h"
#include "tools/common/script_walk.h"
#include "tools/proof/proof.h"

namespace {

// Turns a command line into ProofOptions, runs the proof, has its contact sheet written and sums
// up the outcome as an exit status. The argument scan splits argv by option_table, apply checks
// and stores one option's value, and proof_command drives both, stopping at the first problem. The
// output folder is made absolute before the tool changes into the game folder, because relative
// paths start from there afterwards. The status is exit_problems when the sheet cannot be written
// or the run lists problems, and exit_usage for a bad command line or a game folder that cannot be
// entered.
constexpr int exit_done = 0, exit_problems = 1, exit_usage = status_misuse;
// Far more than any story; a proof of this many pages is gigabytes of pictures.
constexpr int max_pages_limit = 1'000'000;

// These values pass through the option table as plain ints and are cast back in apply and
// proof_command, so a new option needs a value here, a row in option_table, a case in apply and a
// line in usage.
enum class Option { help, output, script, scale, frames, max_pages, typesetting, render_scale, verbose };

// The options, and below them the help that lists them.
const std::vector<OptionSpec> option_table = {
    {"help", 'h', false, int(Option::help)},
    {"output", 'o', true, int(Option::output), "a folder"},
    {"script", 0, true, int(Option::script), "a file"},
    {"scale", 0, true, int(Option::scale), "a number"},
    {"frames", 0, false, int(Option::frames)},
    {"max-pages", 0, true, int(Option::max_pages), "a number"},
    {"typesetting", 0, true, int(Option::typesetting), "exact or jlreq"},
    {"render-scale", 0, true, int(Option::render_scale), "a number"},
    {"verbose", 0, false, int(Option::verbose)},
};

const char usage[] =
    "usage: velmora-proof [GAME_DIR] [-o OUT_DIR] [--script FILE] [--scale F] [--frames]\n"
    "                     [--max-pages N] [--typesetting MODE] [--render-scale N] [--verbose]\n"
    "Plays the game in GAME_DIR (default: the current folder) and writes every page as\n"
    "OUT_DIR/SCRIPT-pNNN.png, with OUT_DIR/index.html showing them all (default OUT_DIR: proof).\n"
    "  --script FILE    only this script, from its first cell (e.g. data/000_0002.txt)\n"
    "  --scale F        pictures F times the screen's size (0 < F <= 1)\n"
    "  --frames         also every transition's frames as an animated WebP\n"
    "  --max-pages N    stop after N pages (default 10000)\n"
    "  --typesetting M  exact (default) or jlreq: the pages set by Japanese typesetting rules\n"
    "  --render-scale N the frame drawn at N times 800x600 (1 to 3), as the player draws it\n"
    "                   on a larger display; the pictures are then N times larger\n"
    "  --verbose        let the picture and sound libraries print their own messages\n";

const char usage_line[] = "usage: velmora-proof [OPTIONS] [GAME_DIR]   (velmora-proof --help lists the options)";

int usage_error(const std::string& what) { return report_misuse("velmora-proof", what, usage_line); }

// A whole number from 1 to most, or 0 when text is none.
int positive_number(const char* text, int most) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an error left from
    // earlier would make a good number look bad.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Without digits end stays at text, and trailing characters stop it before the terminator:
    // "12x" ends at the x and gives 0. Since 0 is itself below the range, it is free to mean
    // failure.
    if (end == text || *end != '\0' || errno != 0 || value < 1 || value > most) return 0;
    return int(value);
}

// Takes one option into options; empty, or the problem with its value.
std::string apply(const ArgItem& item, ProofOptions& options) {
    const std::string& value = item.value;
    switch (Option(item.option->id)) {
        // Nothing to store: proof_command sees this id itself and prints the help.
        case Option::help: break;
        case Option::output:
            // An empty name would make the folder the root of the file system.
            if (value.empty()) return item.spelled + " needs a folder";
            options.out_dir = value;
            break;
        case Option::script:
            if (value.empty()) return "--script needs a file";
            options.script = value;
            break;
        case Option::scale: {
            char* end = nullptr;
            options.scale = std::strtod(value.c_str(), &end);
            // Written as a negated range so that "nan", which strtod accepts, is refused too:
            // every ordered comparison with it is false. "0.5" passes; "0", "1.5" and "0.5x" do
            // not. The refused value is already in options, but the caller gives up at once.
            if (end == value.c_str() || *end != '\0' || !(options.scale > 0.0 && options.scale <= 1.0))
                return "--scale takes a number above 0 and at most 1";
            break;
        }
        case Option::frames: options.frames = true; break;
        case Option::max_pages:
            options.max_pages = positive_number(value.c_str(), max_pages_limit);
            if (options.max_pages == 0)
                return "--max-pages takes a whole number from 1 to " + std::to_string(max_pages_limit);
            break;
        case Option::typesetting:
            if (value != "exact" && value != "jlreq") return "--typesetting takes exact or jlreq";
            // Assigned either way, so with the option given twice the last one wins.
            options.jlreq = value == "jlreq";
            break;
        case Option::render_scale:
            // The message below and the usage text spell this limit out as 3, so they have to
            // follow any change of KIT_MAX_RENDER_SCALE.
            options.render_scale = positive_number(value.c_str(), KIT_MAX_RENDER_SCALE);
            if (options.render_scale == 0) return "--render-scale takes a whole number from 1 to 3";
            break;
        case Option::verbose: options.verbose = true; break;
    }
    return "";
}

}  // namespace

int proof_command(int argc, char** argv) {
    namespace fs = std::filesystem;
    ProofOptions options;
    std::string dir;
    const ArgScan scan = scan_arguments(argc, argv, option_table);
    for (const ArgItem& item : scan.items) {
        // An item without an option is a plain argument, taken as the game folder.
        if (!item.option) {
            if (!dir.empty()) return usage_error("one game folder only");
            dir = item.value;
            continue;
        }
        if (std::string problem = apply(item, options); !problem.empty()) return usage_error(problem);
        // Help is answered at its turn, so a bad value in an earlier option is reported instead of
        // it.
        if (Option(item.option->id) == Option::help) {
            std::fputs(usage, stdout);
            return exit_done;
        }
    }
    // Looked at only after the items, so a --help among them still prints the help when the scan
    // also met a problem.
    if (!scan.problem.empty()) return usage_error(scan.problem);
    std::error_code ec;
    // The output folder is named from where the tool was run.
    options.out_dir = fs::absolute(options.out_dir, ec).lexically_normal().string();
    // Has to come after out_dir is made absolute, or a relative output folder would land inside
    // the game. With no folder given the tool stays where it was started.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "velmora-proof: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
        return exit_usage;
    }
    // A script named without its folder is looked for in data/.
    if (!options.script.empty() && options.script.find('/') == std::string::npos)
        options.script = "data/" + options.script;
    // Asked for after the chdir, so that even "." gives the folder's real name. The root folder
    // has no file name, and the fallback covers that.
    std::string game_name = fs::current_path(ec).filename().string();
    if (game_name.empty()) game_name = "the game";
    options.progress = isatty(STDERR_FILENO) == 1;

    const ProofResult result = run_proof(options);
    // Written even when the run had problems, as the sheet lists them itself.
    if (!write_contact_sheet(result, options, game_name)) {
        std::fprintf(stderr, "velmora-proof: cannot write %s/index.html\n", options.out_dir.c_str());
        return exit_problems;
    }
    // Commands with missing files are only counted for the summary; the exit status depends on
    // result.problems alone.
    int missing = 0;
    for (const ProofPage& page : result.pages)
        for (const ProofEvent& e : page.events) missing += e.missing ? 1 : 0;
    for (const std::string& p : result.problems) std::fprintf(stderr, "velmora-proof: %s\n", p.c_str());
    // The temporary string behind c_str() lives until the whole printf call is over, so the
    // pointer stays valid while it prints.
    std::printf("velmora-proof: %zu pages in %s/index.html%s\n", result.pages.size(), options.out_dir.c_str(),
                missing ? (", " + std::to_string(missing) + " commands name missing files").c_str() : "");
    return result.problems.empty() ? exit_done : exit_problems;
}
