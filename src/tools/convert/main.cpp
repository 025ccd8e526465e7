// The velmora-convert executable: its command line is convert/command_line.cpp.
#include "tools/convert/convert.h"

int main(int argc, char** argv) { return convert_command(argc, argv); }
