// provider.cpp — the desktop provider: one SDL2 window, its renderer, the
// keyboard, mouse, joypads, clock and audio device. This file starts and ends
// it; each concern has a file of its own, sharing state through sdl_state.h.
//
// Implements (every provider_* of kit_internal.h):
//   [x] provider_init / provider_end    window of the configured size (times the scale),
//                                       title and icon, windowed or desktop fullscreen,
//                                       resizable, HiDPI-aware; renderer with vsync requested
//                                       and a streaming texture of the drawing area; -1 when
//                                       the video driver, the window or the renderer cannot
//                                       start, or when no display answers (a driver that
//                                       draws into memory serves only when asked for by name).
//                                       SDL's and ALSA's own messages only when verbose
//                                       (this file, window.cpp, sdl_logs.cpp)
//   [x] provider_pump / pump_until      painting (expose), moving, resizing, focus, close ->
//                                       close request; F11 and Alt+Enter toggle fullscreen.
//                                       While the program only waits for input, blocks in the
//                                       event queue (a few ms at a time, never past the
//                                       deadline a timed wait gives). -1 once the window is
//                                       gone; a program that pumps on after that is ended
//                                       (events.cpp)
//   [x] provider_present                shows the drawing area scaled to fit with 4:3 kept
//                                       (black bars; nearest at whole multiples, linear
//                                       otherwise; a frame shown at half its size or less first
//                                       reduced by a whole factor): the dirty rectangle uploaded
//                                       to a texture the graphics processor scales, or, where
//                                       OpenGL would run on the processor, scaled by the kit into
//                                       the window's own surface and sent alone (present.cpp,
//                                       screen_scaler.cpp, viewport.cpp); paces flips to a fixed-phase refresh grid
//                                       where vsync does not hold (pacing.cpp, refresh_grid.cpp)
//   [x] provider_key_held               DirectInput key codes mapped from SDL scancodes; F11
//                                       and the Return of an Alt+Enter are the window's keys
//                                       (keys.cpp)
//   [x] provider_mouse_buttons          left 1, right 2, middle 4 (X11: one query for both)
//   [x] provider_mouse_position         game pixels: mapped back through the scaling; a bar
//                                       reads as the nearest edge, outside the window goes on
//                                       (pointer.cpp)
//   [x] provider_window_active          keyboard focus
//   [x] provider_close_requested        set by the close button or a quit, stays set
//   [x] provider_any_input_held         any key but Caps Lock, Kana, Kanji and the window's
//                                       keys; a pad's A; mouse buttons over the active window
//                                       (keys.cpp)
//   [x] provider_now_ms                 31-bit milliseconds since boot (pacing.cpp)
//   [x] provider_take_wheel             wheel steps over the window, + up (pointer.cpp)
//   [x] provider_pad_buttons / axis     game controllers, hot-plugged (keys.cpp, sdl_pads.cpp)
//   [x] provider_set_fullscreen         the reader's switch while running (window.cpp)
//   [x] provider_set_title              a title change while running
//   [x] provider_set_clipboard          UTF-8 text on the CLIPBOARD selection (clipboard.cpp)
//   [x] provider_sleep_ms, provider_idle_pause, provider_exit, provider_local_time
//   [x] provider_audio_start / stop / lock / unlock   float stereo device feeding the mixer;
//                                       without a device sounds simply do not play; closed
//                                       before the process's static data goes, on every end
//                                       (audio_device.cpp)
//   [x] lost display                    a window destroyed by another client, its client
//                                       killed or the X server gone ends with status 0 and
//                                       the audio device closed first (sdl_x11.cpp, events.cpp)
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/providers/sdl/sdl_desktop.h"
#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

WindowState win;
Taps taps;
Pacing pacing;
Polling polling;
Pointer pointer;

}  // namespace sdl_provider

using namespace sdl_provider;

int provider_init(const ProviderConfig& config) {
    if (win.open) provider_end();
    win = WindowState{};
    const bool verbose = config.verbose;
    route_platform_logs(verbose);
    // Closing the window must not also post a quit of its own; a quit that does
    // come raises the close request. Signals keep their ordinary meaning: the
    // waits test the close request only while the window is active, so a
    // SIGTERM turned into a request could go unheard and the process linger.
    // A fullscreen window stays up when the reader switches away from it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "velmora: cannot open a window: %s\n", SDL_GetError());
        return -1;
    }
    if (!on_a_screen()) {
        std::fprintf(stderr, "velmora: no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                             "name none that answers)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no pads is fine
    pads_start();

    pacing = Pacing{};
    const bool presenter = make_presenter(config);
    // Chosen once: a later move to another display, or fullscreen, keeps it.
    if (presenter && config.render_scale == 0) kit_choose_render_scale(display_render_scale(config));
    win.render_scale = kit_render_scale();
    win.width = config.width * win.render_scale;
    win.height = config.height * win.render_scale;
    if (!presenter || (!win.on_surface && !make_texture())) {
        window_gone();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
        return -1;
    }
    win.open = true;
    win.close_requested = false;
    win.close_disabled = config.close_disabled;
    set_icon(config);
    x11_attach(win.window, verbose, close_audio_device);

    // The window starts black, like the back buffer.
    if (win.renderer) SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_ShowWindow(win.window);
    update_geometry();
    repaint_window();
    win.active = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_INPUT_FOCUS) != 0;

    pacing.hz = refresh_rate(config.refresh_hz);
    pacing.refresh = 1000000 / pacing.hz;
    pacing.grid = RefreshGrid{now_us(), pacing.hz, -1};
    polling = Polling{};
    polling.last_work = kit_work_count();
    pointer = Pointer{};
    drain_events();
    return 0;
}

void provider_end() {
    provider_audio_stop();
    pads_stop();
    if (win.lost) {
        // The window is no more: calls about it would only raise more X
        // errors, and the process is about to end.
        x11_detach();
        win.open = false;
        return;
    }
    window_gone();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
}

int provider_window_active() { return win.open && win.active ? 1 : 0; }

int provider_close_requested() { return win.close_requested ? 1 : 0; }

void provider_set_title(const char* title) {
    if (win.window && !win.lost) SDL_SetWindowTitle(win.window, utf8_from_sjis(title).c_str());
    polling.sdl_called = true;
}

// The next pump blocks for input by itself.
void provider_idle_pause(int) {}

[[noreturn]] void provider_exit(int status) { std::exit(status); }

void provider_local_time(KitDateTime* out) {
    if (!out) return;
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    *out = KitDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
