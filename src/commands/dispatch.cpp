#include "commands/dispatch.h"

#include <cstring>

int frame_visible = 1, dim_flag = 1;
char bg_path[32] = " ";

void run_command() {}
void compose_scene() {}
void reset_dispatch_state() {
    frame_visible = 1;
    dim_flag = 1;
    std::strcpy(bg_path, " ");
}
