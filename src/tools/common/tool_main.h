// tool_main.h — what every author tool's main does around its command line.
#pragma once

// Runs command(argc, argv) as the tool called name: the kit's and the
// engine's own lines on stderr carry that name, and an exception that escapes
// is told on stderr and ends the tool with status 1, the kit ended first (as
// the player does).
int run_tool_main(const char* name, int (*command)(int, char**), int argc, char** argv);
