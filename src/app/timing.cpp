#include "app/timing.h"

int mouse_in_rect(int, int, int, int) { return 0; }
void wait_ms(int) {}
void wait_mouse_release() {}
