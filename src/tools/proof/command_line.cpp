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

#include "tools/common/script_walk.h"
#include "tools/proof/proof.h"

namespace {

constexpr int exit_done = 0, exit_problems = 1, exit_usage = 2;
// Far more than any story; a proof of this many pages is gigabytes of pictures.
constexpr int max_pages_limit = 1'000'000;

const char usage[] =
    "usage: velmora-proof [GAME_DIR] [-o OUT_DIR] [--script FILE] [--scale F] [--frames]\n"
    "                     [--max-pages N] [--typesetting MODE] [--verbose]\n"
    "Plays the game in GAME_DIR (default: the current folder) and writes every page as\n"
    "OUT_DIR/SCRIPT-pNNN.png, with OUT_DIR/index.html showing them all (default OUT_DIR: proof).\n"
    "  --script FILE    only this script, from its first cell (e.g. data/000_0002.txt)\n"
    "  --scale F        pictures F times the screen's size (0 < F <= 1)\n"
    "  --frames         also every transition's frames as an animated WebP\n"
    "  --max-pages N    stop after N pages (default 10000)\n"
    "  --typesetting M  exact (default) or jlreq: the pages set by Japanese typesetting rules\n"
    "  --verbose        let the picture and sound libraries print their own messages\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "velmora-proof: %s\n%s", what.c_str(), usage);
    return exit_usage;
}

// A whole number from 1 to most, or 0 when text is none.
int positive_number(const char* text, int most) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 1 || value > most) return 0;
    return int(value);
}

}  // namespace

int proof_command(int argc, char** argv) {
    namespace fs = std::filesystem;
    ProofOptions options;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return exit_done;
        } else if (arg == "-o" || arg == "--output") {
            // An empty name would make the folder the root of the file system.
            if (!has_value || argv[i + 1][0] == '\0') return usage_error(arg + " needs a folder");
            options.out_dir = argv[++i];
        } else if (arg == "--script") {
            if (!has_value || argv[i + 1][0] == '\0') return usage_error("--script needs a file");
            options.script = argv[++i];
        } else if (arg == "--max-pages") {
            if (!has_value) return usage_error("--max-pages needs a number");
            options.max_pages = positive_number(argv[++i], max_pages_limit);
            if (options.max_pages == 0)
                return usage_error("--max-pages takes a whole number from 1 to " + std::to_string(max_pages_limit));
        } else if (arg == "--typesetting" || arg.rfind("--typesetting=", 0) == 0) {
            std::string mode;
            if (arg.size() > 13) {
                mode = arg.substr(14);
            } else if (has_value) {
                mode = argv[++i];
            }
            if (mode != "exact" && mode != "jlreq") return usage_error("--typesetting takes exact or jlreq");
            options.jlreq = mode == "jlreq";
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--scale") {
            if (!has_value) return usage_error("--scale needs a number");
            char* end = nullptr;
            options.scale = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(options.scale > 0.0 && options.scale <= 1.0))
                return usage_error("--scale takes a number above 0 and at most 1");
        } else if (arg == "--frames") {
            options.frames = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return usage_error("one game folder only");
        }
    }
    std::error_code ec;
    // The output folder is named from where the tool was run.
    options.out_dir = fs::absolute(options.out_dir, ec).lexically_normal().string();
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "velmora-proof: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
        return exit_usage;
    }
    // A script named without its folder is looked for in data/.
    if (!options.script.empty() && options.script.find('/') == std::string::npos)
        options.script = "data/" + options.script;
    std::string game_name = fs::current_path(ec).filename().string();
    if (game_name.empty()) game_name = "the game";
    options.progress = isatty(STDERR_FILENO) == 1;

    const ProofResult result = run_proof(options);
    if (!write_contact_sheet(result, options, game_name)) {
        std::fprintf(stderr, "velmora-proof: cannot write %s/index.html\n", options.out_dir.c_str());
        return exit_problems;
    }
    int missing = 0;
    for (const ProofPage& page : result.pages)
        for (const ProofEvent& e : page.events) missing += e.missing ? 1 : 0;
    for (const std::string& p : result.problems) std::fprintf(stderr, "velmora-proof: %s\n", p.c_str());
    std::printf("velmora-proof: %zu pages in %s/index.html%s\n", result.pages.size(), options.out_dir.c_str(),
                missing ? (", " + std::to_string(missing) + " commands name missing files").c_str() : "");
    return result.problems.empty() ? exit_done : exit_problems;
}
