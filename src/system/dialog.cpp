#include "system/dialog.h"

int confirm(const char*) { return 0; }
