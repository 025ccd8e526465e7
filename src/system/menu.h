// menu.h — the side menu opened by resting the pointer on the left edge.
#pragma once

extern int menu_snapshot;  // the game screen when the menu opened, every character drawn (also the save thumbnail)

void open_system_menu();
void reset_menu_state();
