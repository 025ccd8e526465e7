// sdl_logs.cpp — the platform libraries' own messages. SDL logs through its
// log functions; ALSA prints its errors itself (on a machine without a sound
// card, several lines at every start). Both go through one output here, which
// prints only when the program asked for verbose output.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/providers/sdl/sdl_desktop.h"

namespace {

bool verbose_logs = false;

void SDLCALL log_output(void*, int category, SDL_LogPriority, const char* message) {
    if (!verbose_logs) return;
    std::fprintf(stderr, "%s: %s\n", category == SDL_LOG_CATEGORY_AUDIO ? "audio" : "SDL", message);
}

// ALSA's error callback (snd_lib_error_handler_t): the message goes to SDL's log.
void alsa_error(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!verbose_logs) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "ALSA %s:%d (%s): %s%s%s", file ? file : "?", line,
                function ? function : "?", text, err ? ": " : "",
                err ? std::strerror(err < 0 ? -err : err) : "");
}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// SDL opens libasound by name when its audio starts; opened here first (and
// kept open), it is the same library, and its error handler stays ours.
void route_alsa_errors() {
    static void* alsa = SDL_LoadObject("libasound.so.2");
    if (!alsa) return;  // no ALSA: nothing of it can print
    auto set_handler = reinterpret_cast<SetAlsaErrorHandler>(
        SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(alsa_error);
}

}  // namespace

void route_platform_logs(bool verbose) {
    verbose_logs = verbose;
    SDL_LogSetOutputFunction(log_output, nullptr);
    SDL_LogSetAllPriority(verbose ? SDL_LOG_PRIORITY_INFO : SDL_LOG_PRIORITY_CRITICAL);
    route_alsa_errors();
}
