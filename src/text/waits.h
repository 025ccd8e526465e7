// waits.h — where the reader moves the text on.
#pragma once

void wait_click();  // at a click-wait mark
void wait_page();   // at a full page
