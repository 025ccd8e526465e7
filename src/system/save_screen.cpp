#include "system/save_screen.h"

void open_save_screen() {}
