#include "commands/jump.h"

void jump_to_script(const char*) {}
