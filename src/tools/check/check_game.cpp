// check_game.cpp — the checker's walk over a whole game.
#include "tools/check/check.h"

#include "tools/check/check_parts.h"

// Collects findings from each reached script, sharing one MediaFiles so a file named twice is
// decoded once, then from the folder as a whole, and sorts them last.
std::vector<Finding> check_game() {
    std::vector<Finding> out;
    MediaFiles media;
    const std::vector<std::string> reached = reachable_scripts();
    // No return here: the unreached scripts and the fixed pictures are still worth reporting.
    if (reached.empty()) {
        out.push_back(Finding{first_script_path, 0, 0, Severity::error, "missing-file",
                              std::string("the first script ") + first_script_path +
                                  " does not exist or cannot be opened: the player shows no text"});
    }
    for (const std::string& path : reached) {
        ScriptText script;
        if (read_script_text(path, script)) check_script(script, media, out);
    }
    check_unreached_scripts(reached, out);
    check_fixed_pictures(media, out);
    std::vector<std::string> order = reached;
    sort_findings(out, order);
    return out;
}
