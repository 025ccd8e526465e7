// script_walk.cpp — the cells the page loop reads, and the scripts the story reaches.
#include "tools/common/script_walk.h"

#include <filesystem>
#include <set>

bool command_at(const ScriptText& script, int pos, CommandInfo& out) {
    // The player reads the cells up to the third of the type code.
    if (pos < 1 || pos + 12 > script.kept()) return false;
    // Thirteen cells from pos are known to be kept here: with 13 kept, pos 1 passes and pos 2 does
    // not.
    out = parse_command(read_command_cells(&script.cells[size_t(pos)]));
    return true;
}

bool jump_opens(const CommandInfo& command) {
    // path_allowed is tested first, so a refused path is never looked up on disk.
    return command.kind == CommandKind::jump && command.path_allowed && file_exists(command.path);
}

ScriptWalk walk_script(const ScriptText& script) {
    ScriptWalk walk;
    int pos = 1;
    while (pos <= script.kept()) {
        const StepKind kind = step_kind(script.cell(pos));
        if (kind == StepKind::end_mark) {
            walk.stop = WalkStop::end_mark;
            walk.stop_pos = pos;
            return walk;
        }
        // Pushed before the jump is tested, so the jump that ends a walk is its last step, while
        // an end mark is never among them.
        walk.steps.push_back({pos, kind});
        CommandInfo command;
        if (kind == StepKind::command && command_at(script, pos, command) && jump_opens(command)) {
            walk.stop = WalkStop::jump;
            walk.stop_pos = pos;
            walk.next_script = command.path;
            return walk;
        }
        pos += step_cells(kind);
    }
    walk.stop = WalkStop::end_of_cells;
    // Not pos, which the last step may have carried further.
    walk.stop_pos = script.kept() + 1;
    return walk;
}

std::string normal_path(const std::string& path) {
    // Works on the text alone: "data/x/../a.txt" becomes "data/a.txt" whether or not either
    // exists.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

std::vector<std::string> reachable_scripts() {
    std::vector<std::string> order;
    std::set<std::string> seen;
    std::string path = first_script_path;
    ScriptText script;
    // A path already seen ends the loop, so scripts that jump in a circle stop: A to B to A gives
    // A, B.
    while (seen.insert(normal_path(path)).second && read_script_text(path, script)) {
        order.push_back(path);
        const ScriptWalk walk = walk_script(script);
        if (walk.stop != WalkStop::jump) break;
        path = walk.next_script;
    }
    return order;
}
