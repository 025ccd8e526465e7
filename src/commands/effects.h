// effects.h — the built-in screen effects of type "com".
#pragma once

// Runs the effect of that eight-byte name; false when the name is not an effect.
bool run_screen_effect(const char* name);
