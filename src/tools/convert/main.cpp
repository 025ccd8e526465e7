// The velmora-convert executable: its command line is convert/command_line.cpp.
#include "tools/convert/convert.h"
#include "tools/common/tool_main.h"

int main(int argc, char** argv) { return run_tool_main("velmora-convert", convert_command, argc, argv); }
