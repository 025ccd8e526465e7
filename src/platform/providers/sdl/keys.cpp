// keys.cpp — the keyboard as the program sees it: DirectInput key codes read
// through SDL scancodes, taps that came and went within one pump, the
// window's own keys (F11, Alt+Enter) kept from the program, and the wait for
// any input (keys, a pad's A, mouse buttons over the active window), with the
// pads read as the program sees them (sdl_pads.cpp holds the pads).
#include "platform/providers/sdl/key_table.h"
#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

using namespace sdl_keys;

namespace {

// F11 toggles fullscreen: the window's key, never the program's.
bool is_window_key(SDL_Scancode s) { return s == SDL_SCANCODE_F11; }

}  // namespace

// F11 and Alt+Enter (Return or keypad Enter) toggle fullscreen. The Enter of
// the chord is held back from the program until it is let go, so it does not
// also move the text on.
void handle_key(const SDL_KeyboardEvent& e) {
    const SDL_Scancode s = e.keysym.scancode;
    if (e.type == SDL_KEYUP) {
        if (s == win.swallowed) win.swallowed = SDL_SCANCODE_UNKNOWN;
        return;
    }
    if (e.repeat) return;
    if (is_window_key(s)) {
        toggle_fullscreen();
    } else if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (e.keysym.mod & KMOD_ALT)) {
        win.swallowed = s;
        toggle_fullscreen();
    } else if (s > SDL_SCANCODE_UNKNOWN && s < SDL_NUM_SCANCODES) {
        taps.keys[size_t(s)] = true;
        taps.any = true;
    }
}

}  // namespace sdl_provider

using namespace sdl_provider;

int provider_key_held(int code) {
    polling.input_read = true;
    if (!win.open) return 0;
    SDL_Scancode s = scancode_for(code);
    if (s == SDL_SCANCODE_UNKNOWN || s == win.swallowed || is_window_key(s)) return 0;
    return SDL_GetKeyboardState(nullptr)[s] || taps.keys[size_t(s)] ? 1 : 0;
}

int provider_any_input_held() {
    polling.input_read = true;
    if (!win.open) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int s = 0; s < count && s < SDL_NUM_SCANCODES; ++s) {
        const auto code = SDL_Scancode(s);
        if ((keys[s] || taps.keys[size_t(s)]) && !is_toggle_key(code) && !is_window_key(code) &&
            code != win.swallowed)
            return 1;
    }
    if (pads_buttons() & KIT_PAD_A) return 1;  // the one pad button that moves the text on
    // A tapped button was pressed over the window: its event says so.
    if (win.active && (taps.buttons != 0 ||
                       (provider_mouse_buttons() != 0 && inside_client_area(pointer.x, pointer.y))))
        return 1;
    return 0;
}

int provider_pad_buttons() {
    polling.input_read = true;
    return win.open ? pads_buttons() : 0;
}

int provider_pad_axis(int axis) {
    polling.input_read = true;
    return win.open ? pads_axis(axis) : 0;
}
