// pointer.cpp — the mouse as the program sees it: the pointer and buttons
// read from the X server in one round trip where the window lives on X11
// (from SDL elsewhere), read again only as often as the program's state
// needs, mapped back through the scaling into game pixels; and the wheel.
#include "platform/providers/sdl/sdl_desktop.h"
#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

int kit_button_bit(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return KIT_MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return KIT_MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return KIT_MOUSE_MIDDLE;
    case SDL_BUTTON_X1: return 8;
    case SDL_BUTTON_X2: return 16;
    default: return 0;
    }
}

namespace {

int kit_buttons_from_sdl(Uint32 b) {
    int bits = 0;
    if (b & SDL_BUTTON_LMASK) bits |= KIT_MOUSE_LEFT;
    if (b & SDL_BUTTON_RMASK) bits |= KIT_MOUSE_RIGHT;
    if (b & SDL_BUTTON_MMASK) bits |= KIT_MOUSE_MIDDLE;
    if (b & SDL_BUTTON_X1MASK) bits |= 8;
    if (b & SDL_BUTTON_X2MASK) bits |= 16;
    return bits;
}

// Global pointer state minus the client area's origin.
void read_sdl_pointer() {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    Uint32 b = SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(win.window, &wx, &wy);
    pointer.x = gx - wx;
    pointer.y = gy - wy;
    pointer.buttons = kit_buttons_from_sdl(b);
}
}  // namespace

bool inside_client_area(int x, int y) {
    return x >= 0 && y >= 0 && x < win.window_w && y < win.window_h;
}

bool pointer_inside() { return pointer.valid && inside_client_area(pointer.x, pointer.y); }

// How often a waiting program reads the pointer outside the window.
Micros pointer_outside_interval(Micros now) {
    return now - pointer.moved_at < pointer_rests_after ? pointer_outside_moving_interval
                                                        : pointer_outside_resting_interval;
}

namespace {

// The pointer and buttons in client coordinates, read again once the last
// reading is too old or something came that may have changed them.
void refresh_pointer() {
    const Micros now = now_us();
    Micros good_for = busy_pointer_interval;
    if (polling.idle) good_for = pointer_inside() ? idle_pointer_life_inside : pointer_outside_interval(now);
    if (pointer.valid && now - pointer.read_at < good_for) return;
    const int last_x = pointer.x, last_y = pointer.y;
    if (!win.lost && !x11_query_pointer(&pointer.x, &pointer.y, &pointer.buttons)) read_sdl_pointer();
    if (pointer.x != last_x || pointer.y != last_y) pointer.moved_at = now;
    pointer.read_at = now;
    pointer.valid = true;
}

}  // namespace

}  // namespace sdl_provider

using namespace sdl_provider;

int provider_mouse_buttons() {
    polling.input_read = true;
    if (!win.open) return 0;
    refresh_pointer();
    return pointer.buttons | taps.buttons;
}

void provider_mouse_position(int* x, int* y) {
    polling.input_read = true;
    int gx = 0, gy = 0;
    if (win.open) {
        refresh_pointer();
        // The texture holds render_scale kit pixels a game pixel; the program
        // hears of game pixels.
        const int k = win.render_scale > 0 ? win.render_scale : 1;
        const PointerMap map{win.width / k, win.height / k, win.window_w, win.window_h,
                             win.out_w, win.out_h, win.view};
        map_pointer(map, pointer.x, pointer.y, &gx, &gy);
    }
    if (x) *x = gx;
    if (y) *y = gy;
}

int provider_take_wheel() {
    polling.input_read = true;
    int steps = win.wheel;
    win.wheel = 0;
    return steps;
}
