// The velmora-proof executable: its command line is proof/command_line.cpp.
#include "tools/proof/proof.h"
#include "tools/common/tool_main.h"

int main(int argc, char** argv) { return run_tool_main("velmora-proof", proof_command, argc, argv); }
