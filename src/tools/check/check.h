// check.h — the author's checker: every mistake in a game that the player
// would stumble on, found with the player's own loader and command reader.
#pragma once

#include <vector>

#include "tools/check/findings.h"

// Checks the game in the current folder (the folder holding data/): every
// script the story reaches from data/000_0001.txt, the files its commands
// name, the scripts in data/ that nothing reaches, and the fixed interface
// pictures. The kit must be running: pictures and sounds are decoded to see
// that they can be. Findings come sorted.
std::vector<Finding> check_game();

// The command line of velmora-check (its main): [--json] [--strict]
// [GAME_DIR]. Enters GAME_DIR, starts the kit, prints the findings to
// standard output and a count to standard error. 0 without errors (with
// --strict: without findings), 1 with, 2 for a usage problem.
int check_command(int argc, char** argv);
