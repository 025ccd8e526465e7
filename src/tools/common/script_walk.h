// script_walk.h — which cells of a script the page loop reads, and which
// scripts the story can reach through its jumps, by the page loop's own
// stepping rules. The checker and the proof sheet both go by it.
#pragma once

#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "text/page_steps.h"
#include "tools/common/script_text.h"

constexpr const char* first_script_path = "data/000_0001.txt";

struct ReadingStep {
    int pos;  // first cell
    StepKind kind;
};

enum class WalkStop {
    end_mark,      // the first ■ the page loop meets
    jump,          // a jump to a script that opens: nothing after it is read
    end_of_cells,  // the cells ran out without either
};

struct ScriptWalk {
    std::vector<ReadingStep> steps;  // in reading order, up to the stop
    WalkStop stop = WalkStop::end_of_cells;
    int stop_pos = 1;                // the ■, the jump's "[", or one past the last cell kept
    std::string next_script;         // the path the jump leads to (WalkStop::jump)
};

// The command at pos, or false when its name and type cells are not all
// among the cells the player keeps (the player then ignores it).
bool command_at(const ScriptText& script, int pos, CommandInfo& out);
// True when the command is a jump the player can follow: the path rule lets
// it through and the file opens.
bool jump_opens(const CommandInfo& command);

// Steps through the cells as the page loop does (page_steps.h), whatever the
// places they land in: reading ends at the first ■, at a jump that opens, or
// where the kept cells end.
ScriptWalk walk_script(const ScriptText& script);

// The scripts the story reaches from data/000_0001.txt: each script's
// reading ends at its first jump that opens, which leads to the next. Each
// script once, in the order reached; a first script that does not open gives
// none.
std::vector<std::string> reachable_scripts();
// The same path written the one way (for comparing paths).
std::string normal_path(const std::string& path);
