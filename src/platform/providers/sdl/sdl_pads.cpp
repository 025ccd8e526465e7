// sdl_pads.cpp — gamepads through SDL's game controller layer, which names
// the buttons of every known pad by their place (A at the bottom of the four,
// Start, the shoulders, the D-pad). A pad that is pulled out is closed on its
// removal event; until then SDL reads it as released, so nothing waits on it.
#include "platform/providers/sdl/sdl_pads.h"

#include <cstdlib>
#include <vector>

#include "platform/kit.h"

namespace {

// Merges every open controller into one set of buttons and axes. SDL events drive the state: an
// add or remove event changes the list of handles, and a button press is also latched in a mask,
// which the button query combines with what SDL reports at that moment. Each device is listed
// once, by instance id, and its handle is closed on removal or when the pads are stopped.
std::vector<SDL_GameController*> pads;
int tapped = 0;  // buttons pressed since the last pump

struct ButtonBit {
    SDL_GameControllerButton button;
    int bit;
};
constexpr ButtonBit button_bits[] = {
    {SDL_CONTROLLER_BUTTON_A, KIT_PAD_A},
    {SDL_CONTROLLER_BUTTON_B, KIT_PAD_B},
    {SDL_CONTROLLER_BUTTON_X, KIT_PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, KIT_PAD_Y},
    {SDL_CONTROLLER_BUTTON_BACK, KIT_PAD_BACK},
    {SDL_CONTROLLER_BUTTON_START, KIT_PAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KIT_PAD_LB},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KIT_PAD_RB},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KIT_PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KIT_PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KIT_PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KIT_PAD_RIGHT},
};

// A button outside the table gives 0, so or-ing the result into a mask changes nothing.
int bit_of(int sdl_button) {
    for (const ButtonBit& b : button_bits)
        if (b.button == sdl_button) return b.bit;
    return 0;
}

bool is_open(SDL_JoystickID id) {
    for (SDL_GameController* pad : pads)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    return false;
}

void open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    // Without this check the add event for a pad opened at start-up would list it twice, and its
    // removal would take out only one entry.
    if (is_open(SDL_JoystickGetDeviceInstanceID(device_index))) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(device_index)) pads.push_back(pad);
}

void close_pad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); ++i) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id) {
            SDL_GameControllerClose(pads[i]);
            pads.erase(pads.begin() + long(i));
            // The erase shifted the later entries, so the loop must not go on with this index.
            return;
        }
    }
}

SDL_GameControllerAxis sdl_axis(int axis) {
    switch (axis) {
    case KIT_PAD_LEFT_X: return SDL_CONTROLLER_AXIS_LEFTX;
    case KIT_PAD_LEFT_Y: return SDL_CONTROLLER_AXIS_LEFTY;
    case KIT_PAD_RIGHT_TRIGGER: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    default: return SDL_CONTROLLER_AXIS_INVALID;
    }
}

}  // namespace

void pads_start() {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) open_pad(i);
}

void pads_stop() {
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    pads.clear();
    tapped = 0;
}

bool pads_handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index; in the removal event below it is an instance id.
        open_pad(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(e.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        tapped |= bit_of(e.cbutton.button);
        return true;
    default:
        return false;
    }
}

int pads_open() { return int(pads.size()); }

// With A pressed and already released and Start still down, the result holds both bits. Reading
// does not clear the taps.
int pads_buttons() {
    int bits = tapped;
    for (SDL_GameController* pad : pads)
        for (const ButtonBit& b : button_bits)
            if (SDL_GameControllerGetButton(pad, b.button)) bits |= b.bit;
    return bits;
}

int pads_axis(int axis) {
    const SDL_GameControllerAxis a = sdl_axis(axis);
    if (a == SDL_CONTROLLER_AXIS_INVALID) return 0;
    int furthest = 0;
    for (SDL_GameController* pad : pads) {
        const int v = SDL_GameControllerGetAxis(pad, a);
        // Compares by size but keeps the sign: -20000 on one pad beats 12000 on another, and a tie
        // stays with the pad opened earlier.
        if (std::abs(v) > std::abs(furthest)) furthest = v;
    }
    return furthest;
}

void pads_forget_taps() { tapped = 0; }
