// voice_command.h — the command that speaks: its words, split without a shell,
// and the default found on PATH.
#pragma once

#include <string>
#include <vector>

// Splits a command into words the way a plain shell line reads, with nothing
// else a shell does (no variables, globs, pipes or redirections):
//   - blanks (space, tab, newline) separate words;
//   - '...' keeps everything up to the next ' as it is;
//   - "..." keeps everything up to the next ", where \" and \\ stand for " and \;
//   - outside quotes \ keeps the next character as it is;
//   - quoted and unquoted parts next to each other make one word ('' is an empty word).
// False (and problem set) for an unterminated quote, a \ at the very end, or no word.
bool split_voice_command(const std::string& line, std::vector<std::string>& words, std::string& problem);

// The path of a program found in PATH's folders (or the name itself when it
// holds a '/'), "" when none is executable there.
std::string find_program(const std::string& name, const char* path_env);

// What speaks when nothing was asked for: spd-say, else espeak-ng, as found on
// PATH; empty when neither is installed.
std::vector<std::string> default_voice_command(const char* path_env);
