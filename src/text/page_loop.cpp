#include "text/page_loop.h"

int column_x = 740, row_y = 30, restart_flag = 0;

int page_loop() { return 0; }
void reset_page_loop_state() {
    column_x = 740;
    row_y = 30;
    restart_flag = 0;
}
