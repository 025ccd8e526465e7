// The velmora-check executable: its command line is check/command_line.cpp.
#include "tools/check/check.h"
#include "tools/common/tool_main.h"

int main(int argc, char** argv) { return run_tool_main("velmora-check", check_command, argc, argv); }
