// options.cpp — the command line's settings.
#include "app/options.h"

AppOptions app_options;

void reset_app_options() { app_options = AppOptions{}; }
