// events.cpp — the pump and the input it brings: SDL's events from the page
// (keys, mouse, fingers, wheel, gamepads), read into the state the program
// polls, and the turn every pump hands the browser.
//
// Fingers are read here rather than through SDL's touch-to-mouse: a short tap
// is a left click where it landed, and a finger held still for a long press
// gives no click. The pointer follows the finger, except into the left edge:
// a pointer there opens the side menu at once, so a finger reaches it only
// by a long press (a quick tap near the edge reads just beside it).

#include <algorithm>
#include <cmath>

#include "platform/providers/sdl/key_table.h"
#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/web/web_state.h"

namespace web_provider {

namespace {

using namespace sdl_keys;

constexpr Micros long_press = 500000;
constexpr float tap_slop = 0.02f;  // how far (in canvas widths) a tap's finger may drift
constexpr float left_edge = 0.08f;  // the edge a finger reaches by a long press (canvas widths)

struct Finger {
    bool down = false;
    bool pressed_long = false;  // held still past long_press
    SDL_FingerID id = 0;
    Micros since = 0;
    float x0 = 0, y0 = 0;  // where it came down
    float x = 0, y = 0;    // where it is
};
Finger finger;

int kit_button_bit(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return KIT_MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return KIT_MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return KIT_MOUSE_MIDDLE;
    default: return 0;
    }
}

bool finger_still() {
    return std::fabs(finger.x - finger.x0) < tap_slop && std::fabs(finger.y - finger.y0) < tap_slop;
}

void finger_to_pointer() {
    const float x = finger.pressed_long ? finger.x : std::max(finger.x, left_edge);
    pointer.x = std::clamp(int(x * float(screen.width)), 0, screen.width - 1);
    pointer.y = std::clamp(int(finger.y * float(screen.height)), 0, screen.height - 1);
}

void handle_finger(const SDL_TouchFingerEvent& e) {
    if (e.type == SDL_FINGERDOWN) {
        if (finger.down) return;  // a second finger changes nothing
        finger = Finger{true, false, e.fingerId, now_us(), e.x, e.y, e.x, e.y};
        finger_to_pointer();
        return;
    }
    if (!finger.down || e.fingerId != finger.id) return;
    finger.x = e.x;
    finger.y = e.y;
    if (!finger_still() && !finger.pressed_long) finger.since = now_us();  // a drag, not a press
    if (e.type == SDL_FINGERUP) {
        if (finger_still() && !finger.pressed_long) taps.buttons |= KIT_MOUSE_LEFT;
        finger.down = false;
    }
    finger_to_pointer();
}

// A finger held still long enough becomes a long press: no click, and the
// pointer may now reach the left edge.
void check_long_press() {
    if (!finger.down || finger.pressed_long || now_us() - finger.since < long_press) return;
    finger.pressed_long = true;
    finger_to_pointer();
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        if (!e.key.repeat && e.key.keysym.scancode > SDL_SCANCODE_UNKNOWN &&
            e.key.keysym.scancode < SDL_NUM_SCANCODES)
            taps.keys[size_t(e.key.keysym.scancode)] = true;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointer.x = e.motion.x / screen.scale;
        pointer.y = e.motion.y / screen.scale;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int bit = kit_button_bit(e.button.button);
        pointer.x = e.button.x / screen.scale;
        pointer.y = e.button.y / screen.scale;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            pointer.buttons |= bit;
            taps.buttons |= bit;
        } else {
            pointer.buttons &= ~bit;
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.y != 0) {
            const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            screen.wheel = std::clamp(screen.wheel + steps, -1000, 1000);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        handle_finger(e.tfinger);
        break;
    default:
        pads_handle_event(e);
        break;
    }
}

// Micros from now to a 31-bit millisecond deadline; negative once it passed.
Micros until_deadline(int deadline_ms) {
    const int now_ms = int((now_us() / 1000) & 0x7FFFFFFF);
    const int ahead = (deadline_ms - now_ms) & 0x7FFFFFFF;
    return ahead < 0x40000000 ? Micros(ahead) * 1000 : -1;
}

int pump(Micros limit) {
    if (!screen.open) return 0;
    forget_taps();
    drain_events();
    const Micros now = now_us();
    // Nothing drawn, flipped, read or slept since the last pump, but the input
    // or the clock looked at (or a deadline named): the program waits for
    // the reader or the time, and the browser gets a frame's time, or the
    // time to the deadline where it is sooner (a wait of 10 ms is one turn of
    // 10 ms, not three short ones that overshoot it). A loop that only pumps
    // (a long script's load) goes on, handing over a turn now and then.
    const uint64_t work = kit_work_count();
    const bool quiet = work == pump_state.last_work && !pump_state.slept;
    const bool idle = quiet && (pump_state.input_read || pump_state.clock_read || limit >= 0);
    Micros turn = -1;  // no turn for the browser this pump
    if (idle) {
        turn = pump_state.clock_read && limit < 0 ? idle_yield_clock_watched : idle_yield;
    } else if (now - pump_state.last_yield >= busy_yield_interval) {
        turn = 0;
    }
    if (turn >= 0 && page_hidden()) turn = hidden_yield;
    if (limit >= 0 && turn > limit) turn = limit;
    if (turn >= 0) {
        yield_for(turn);
        drain_events();
    }
    pump_state.last_work = kit_work_count();
    pump_state.clock_read = pump_state.input_read = pump_state.slept = false;
    storage_sync_if_due(now_us());
    return 0;
}

}  // namespace

void forget_taps() {
    taps = Taps{};
    pads_forget_taps();
}

void drain_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    check_long_press();
}

}  // namespace web_provider

using namespace web_provider;
using namespace sdl_keys;

int provider_pump() { return pump(-1); }

int provider_pump_until(int deadline_ms) { return pump(std::max<Micros>(until_deadline(deadline_ms), 0)); }

int provider_key_held(int code) {
    pump_state.input_read = true;
    if (!screen.open) return 0;
    const SDL_Scancode s = scancode_for(code);
    if (s == SDL_SCANCODE_UNKNOWN) return 0;
    return SDL_GetKeyboardState(nullptr)[s] || taps.keys[size_t(s)] ? 1 : 0;
}

int provider_mouse_buttons() {
    pump_state.input_read = true;
    return screen.open ? pointer.buttons | taps.buttons : 0;
}

void provider_mouse_position(int* x, int* y) {
    pump_state.input_read = true;
    if (x) *x = screen.open ? pointer.x : 0;
    if (y) *y = screen.open ? pointer.y : 0;
}

int provider_take_wheel() {
    pump_state.input_read = true;
    const int steps = screen.wheel;
    screen.wheel = 0;
    return steps;
}

int provider_any_input_held() {
    pump_state.input_read = true;
    if (!screen.open) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int s = 0; s < count && s < SDL_NUM_SCANCODES; ++s) {
        if ((keys[s] || taps.keys[size_t(s)]) && !is_toggle_key(SDL_Scancode(s))) return 1;
    }
    if (pads_buttons() & KIT_PAD_A) return 1;
    return pointer.buttons | taps.buttons ? 1 : 0;
}

int provider_pad_buttons() {
    pump_state.input_read = true;
    return screen.open ? pads_buttons() : 0;
}

int provider_pad_axis(int axis) {
    pump_state.input_read = true;
    return screen.open ? pads_axis(axis) : 0;
}

void provider_sleep_ms(int ms) {
    pump_state.slept = true;
    if (ms > 0) yield_for(Micros(ms) * 1000);
}

// The next pump gives the browser its turn.
void provider_idle_pause(int) {}
