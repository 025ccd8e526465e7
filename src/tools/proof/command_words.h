// command_words.h — what a command does, said for the proof sheet.
#pragma once

#include <string>

#include "commands/dispatch.h"

std::string command_meaning(const CommandInfo& command);
// True when the command draws a transition (a picture or a screen effect).
bool is_transition(const CommandInfo& command);
