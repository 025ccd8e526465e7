#include "text/waits.h"

void wait_click() {}
void wait_page() {}
