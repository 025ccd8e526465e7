// clipboard.cpp — the desktop clipboard: SDL's, which on X11 owns the
// CLIPBOARD selection and serves it to other programs from its event pump.
//
// Implements:
//   [x] provider_set_clipboard          UTF-8 text; a failure is told once on stderr
#include <SDL.h>

#include <cstdio>

#include "platform/kit_internal.h"

namespace {

bool failure_told = false;

}  // namespace

void provider_set_clipboard(const char* utf8) {
    if (SDL_SetClipboardText(utf8) == 0 || failure_told) return;
    failure_told = true;
    std::fprintf(stderr, "%s: cannot set the clipboard: %s\n", kit_program_name(), SDL_GetError());
}
