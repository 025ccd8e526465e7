#include "commands/pictures.h"

void load_background(const char*) {}
void run_picture_command(const char*, const char*) {}
