// The velmora-proof executable: its command line is proof/command_line.cpp.
#include "tools/proof/proof.h"

int main(int argc, char** argv) { return proof_command(argc, argv); }
