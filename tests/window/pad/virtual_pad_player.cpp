// virtual_pad_player — the player itself (run_app, on the desktop provider),
// with a gamepad the window tests plug in, press and pull out while it runs.
// SDL's virtual joysticks live inside the process that makes them, so this
// program makes one on a thread of its own, told what to do by lines on stdin:
//   attach        plugs in a pad SDL takes for a game controller
//   tap BUTTON    holds a button for 150 ms, then lets it go; BUTTON as SDL
//                 names them: a b x y back start leftshoulder rightshoulder
//                 dpup dpdown dpleft dpright
//   detach        pulls the pad out
// Each line is answered on stdout once done: "ok LINE", or "error LINE: why".
// Everything else is the player's: its arguments, window and status.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/run_app.h"

namespace {

SDL_Joystick* pad = nullptr;

bool sdl_ready() {
    for (int i = 0; i < 2000 && !SDL_WasInit(SDL_INIT_GAMECONTROLLER); ++i) SDL_Delay(10);
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

std::string attach() {
    if (pad) return "a pad is attached already";
    if (!sdl_ready()) return "SDL's game controllers never started";
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Every button and axis valid: joystick button n is controller button n.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Velmora test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return SDL_GetError();
    pad = SDL_JoystickOpen(index);
    return pad ? "" : SDL_GetError();
}

std::string tap(const std::string& name) {
    if (!pad) return "no pad attached";
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return "no button called " + name;
    // Held long enough for the player to pump events while it is down.
    if (SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED) != 0) return SDL_GetError();
    SDL_Delay(150);
    SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
    SDL_Delay(50);
    return "";
}

std::string detach() {
    if (!pad) return "no pad attached";
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
        SDL_JoystickClose(pad);
        pad = nullptr;
        return SDL_JoystickDetachVirtual(i) == 0 ? "" : SDL_GetError();
    }
    return "the pad is not among SDL's joysticks";
}

void feed_pad() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string problem;
        if (line == "attach") problem = attach();
        else if (line == "detach") problem = detach();
        else if (line.rfind("tap ", 0) == 0) problem = tap(line.substr(4));
        else problem = "not understood";
        if (problem.empty()) std::printf("ok %s\n", line.c_str());
        else std::printf("error %s: %s\n", line.c_str(), problem.c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::thread(feed_pad).detach();
    return run_app(argc, argv);
}
