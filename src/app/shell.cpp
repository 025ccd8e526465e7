#include "app/shell.h"

#include "platform/kit.h"

int main_loop() { return start_up(); }
int start_up() { return kit_init(); }
void end_program() {
    kit_end();
    kit_exit(0);
}
