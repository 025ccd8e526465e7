// The velmora-check executable: its command line is check/command_line.cpp.
#include "tools/check/check.h"

int main(int argc, char** argv) { return check_command(argc, argv); }
