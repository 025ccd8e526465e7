#include "system/menu.h"

int menu_snapshot = -1;

void open_system_menu() {}
void reset_menu_state() { menu_snapshot = -1; }
