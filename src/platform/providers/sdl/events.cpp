// events.cpp — the desktop provider's pump: the window system's events read
// and handled (painting, resizing, focus, close, keys, buttons, the wheel,
// pads plugged in and out), at a bounded rate while the program draws, and
// blocking while it only waits for input, never past the end of a timed wait.
// A window destroyed from outside ends the run here.
#include <cstdlib>

#include "platform/providers/sdl/sdl_desktop.h"
#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

namespace {

void forget_taps() {
    pads_forget_taps();
    if (!taps.any) return;
    taps = Taps{};
}

void handle_window_event(const SDL_WindowEvent& e) {
    if (!win.window || e.windowID != SDL_GetWindowID(win.window)) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        update_geometry();
        pointer.valid = false;
        repaint_window();  // all of it, bars included
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        repaint_window();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        win.active = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        win.active = false;
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
        pointer.valid = false;  // the client origin or the pointer changed
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close_command();
        break;
    default:
        break;
    }
}

void handle_event(const SDL_Event& e) {
    if (pads_handle_event(e)) return;
    switch (e.type) {
    case SDL_QUIT:
        close_command();
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(e.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
        taps.buttons |= kit_button_bit(e.button.button);
        taps.any = true;
        pointer.valid = false;
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
        pointer.valid = false;
        break;
    case SDL_MOUSEWHEEL:
        if (win.window && e.wheel.windowID == SDL_GetWindowID(win.window)) {
            int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            win.wheel += steps;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        // Every texture is lost: a new one, holding what the last flip showed.
        if (win.width > 0) renew_texture();
        break;
    default:
        break;
    }
}

}  // namespace

void drain_events() {
    SDL_Event e;
    while (win.open && SDL_PollEvent(&e)) handle_event(e);
    polling.last_events = now_us();
    polling.events_polled = true;
    polling.sdl_called = true;
}
namespace {

// Blocks until an event comes or the limit is reached, then handles whatever
// came. On X11 (and with no pads, which SDL has to poll) the connection is
// watched directly: one system call a wake. Elsewhere SDL's own wait serves,
// to the millisecond, the rest slept out.
void wait_for_events(Micros limit) {
    if (pads_open() == 0) {
        const int readable = x11_wait_readable(limit - now_us(), polling.sdl_called);
        polling.sdl_called = false;
        if (readable >= 0) {
            if (readable > 0) pointer.valid = false;  // whatever came may have moved it
            if (readable > 0 || now_us() - polling.last_events >= housekeeping_interval)
                drain_events();
            return;
        }
    }
    const Micros left = limit - now_us();
    SDL_Event e;
    if (left >= 1000 && SDL_WaitEventTimeout(&e, int(left / 1000))) {
        handle_event(e);
        drain_events();
        return;
    }
    drain_events();
    sleep_until(limit);
}

// The window was destroyed from outside. The first pump to notice says so, as
// the kit's pump reports a window gone; the page loop then ends the kit and
// the program returns 0. A loop that does not look pumps again, and the kit
// ends the program for it the same way.
int lost_window_pump() {
    if (win.lost_reported) {
        kit_end();
        std::exit(0);
    }
    win.lost_reported = true;
    return -1;
}

}  // namespace

bool window_lost() {
    if (!win.lost && win.open && x11_window_lost()) {
        win.lost = true;
        win.active = false;
    }
    return win.lost;
}

namespace {

int pump(Micros deadline) {
    if (window_lost()) return lost_window_pump();
    if (!win.open) return -1;
    forget_taps();
    // Nothing drawn, flipped, read or slept since the last pump, but the input
    // or the clock looked at: the program waits for the reader (or for the
    // time), so block for events a while. A loop that only pumps (the page
    // loop walking the places after the end mark) goes on at once.
    const uint64_t work = kit_work_count();
    const bool quiet = work == polling.last_work && !polling.slept;
    polling.idle = quiet && (polling.input_read || polling.clock_read || deadline > 0);
    if (polling.idle) {
        const Micros now = now_us();
        Micros limit = now + idle_block;
        if (deadline > 0) {
            limit = deadline < limit ? deadline : limit;
        } else if (polling.clock_read) {
            limit = now + idle_block_clock_watched;
        } else if (!pointer_inside()) {
            limit = now + pointer_outside_interval(now);
        }
        wait_for_events(limit);
    } else if (!polling.events_polled || now_us() - polling.last_events >= busy_event_interval) {
        drain_events();
    }
    polling.last_work = kit_work_count();
    polling.slept = polling.input_read = polling.clock_read = false;
    if (window_lost()) return lost_window_pump();
    return win.open ? 0 : -1;
}

}  // namespace

}  // namespace sdl_provider

using namespace sdl_provider;

int provider_pump() { return pump(0); }

int provider_pump_until(int deadline_ms) {
    // The moment the 31-bit millisecond clock reaches the deadline, in the
    // clock's own microseconds; a deadline already passed is now.
    const Micros now = now_us();
    const int64_t ms = now / 1000;
    int64_t ahead = int64_t((unsigned(deadline_ms) - unsigned(ms)) & 0x7FFFFFFFu);
    if (ahead > 0x3FFFFFFF) ahead = 0;
    return pump((ms + ahead) * 1000);
}
