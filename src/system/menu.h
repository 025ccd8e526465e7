// menu.h — the side menu opened by resting the pointer on the left edge.
#pragma once

extern int menu_snapshot;  // the game screen when the menu opened, every character drawn (also the save thumbnail)

void open_system_menu();
// H or a pad's Y at a wait: the menu's Hide text, straight away; any key or
// button shows the text again.
void hide_text_at_wait();
void reset_menu_state();
