#include "commands/effects.h"

bool run_screen_effect(const char*) { return false; }
