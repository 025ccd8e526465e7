#include "system/history.h"

int history_page = 0, history_pos = 0;

void open_history() {}
void draw_history_glyph(int, int) {}
