// pads.cpp — joypads: each one plugged in is opened (at start and while the
// program runs) and closed when it goes; any of their buttons held counts as
// input for the waits.
#include <vector>

#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

namespace {

std::vector<SDL_Joystick*> pads;

}  // namespace

void open_pad(int index) {
    if (SDL_Joystick* pad = SDL_JoystickOpen(index)) pads.push_back(pad);
}

void close_pad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); ++i) {
        if (SDL_JoystickInstanceID(pads[i]) == id) {
            SDL_JoystickClose(pads[i]);
            pads.erase(pads.begin() + long(i));
            return;
        }
    }
}

void close_pads() {
    for (SDL_Joystick* pad : pads) SDL_JoystickClose(pad);
    pads.clear();
}

// SDL has to poll pads: with one plugged in, the pump waits through SDL.
bool pads_plugged() { return !pads.empty(); }

bool pad_button_held() {
    for (SDL_Joystick* pad : pads) {
        int n = SDL_JoystickNumButtons(pad);
        for (int b = 0; b < n; ++b)
            if (SDL_JoystickGetButton(pad, b)) return true;
    }
    return false;
}

}  // namespace sdl_provider
