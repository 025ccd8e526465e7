// provider.cpp — the web provider: the engine built for WebAssembly, drawn on
// the page's canvas, with SDL's Emscripten backend for the canvas's size, its
// events and WebAudio. This file starts and ends it; each concern has a file
// of its own, sharing state through web_state.h. tests/web checks the list in
// the browser: the game's own run (page_test.py) and a probe of the rest
// (provider_checks.py); pads and the clipboard are not checked there.
//
// Implements (every provider_* of kit_internal.h):
//   [x] provider_init / provider_end    the canvas at the drawing area's size times the render
//                                       scale (chosen from the canvas's size on the page in device
//                                       pixels; the page's CSS scales it with 4:3 kept), black,
//                                       title on the page; -1 when SDL's video cannot start or
//                                       makes no window of the canvas
//   [x] provider_pump / pump_until      SDL's events; every pump hands the browser a turn
//                                       (Asyncify keeps the program's stack): a short one now and
//                                       then while the program draws, a frame's time while it
//                                       only waits, or the time to its deadline when sooner, a
//                                       quarter second while the tab is hidden. Never -1: a page
//                                       has no window to lose (events.cpp)
//   [x] provider_present                the dirty rectangle put on the canvas, flips paced
//                                       to a fixed-phase refresh grid by yielding (present.cpp)
//   [x] provider_key_held               DirectInput key codes through the desktop's table
//                                       (sdl/key_table.h); a tap shorter than a pump reads as held
//                                       once (events.cpp)
//   [x] provider_mouse_buttons          left 1, right 2, middle 4; a short tap of a finger is a
//                                       left click, a long press none; a finger reaches the left
//                                       edge (where the side menu opens) only by a long press
//   [x] provider_mouse_position         game pixels (SDL maps the page's scaling back to the
//                                       canvas, the render scale is divided out)
//   [x] provider_window_active          the tab is visible
//   [x] provider_close_requested        never: closing the tab ends everything at once
//   [x] provider_any_input_held         any key but Caps Lock, Kana, Kanji; a pad's A; a button
//   [x] provider_now_ms                 31-bit milliseconds of the page's monotonic clock
//   [x] provider_take_wheel             wheel steps over the canvas, + up
//   [x] provider_pad_buttons / axis     the browser's gamepads through SDL (sdl_pads.cpp)
//   [x] provider_set_fullscreen         the canvas asks the browser, which grants it only
//                                       shortly after a tap or a key; otherwise nothing changes
//   [x] provider_set_title              the page's title (the Shift-JIS title as UTF-8)
//   [x] provider_set_clipboard          the browser's clipboard, where the page may write it
//   [x] provider_sleep_ms               yields to the browser for the time
//   [x] provider_idle_pause             nothing: the next pump gives the browser its turn
//   [x] provider_exit                   the page says the game has ended; nothing runs on
//   [x] provider_local_time             the browser's local time
//   [x] provider_audio_start / stop / lock / unlock   SDL's WebAudio device feeding the mixer,
//                                       resumed by the page on the first tap or key (audio.cpp);
//                                       one thread, so the locks have nothing to do
//   [x] the reader's folder              slots, the read record and the settings under HOME,
//                                       kept in IndexedDB and written back after changes (storage.cpp)
#include <emscripten.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/web/web_state.h"

namespace web_provider {

Screen screen;
Taps taps;
Pointer pointer;
Pump pump_state;

}  // namespace web_provider

using namespace web_provider;

namespace {

// The page shows the title as UTF-8; the program's titles are Shift-JIS.
std::string utf8_title(const char* sjis) {
    char out[1024];
    const int n = kit_sjis_to_utf8(sjis, out, int(sizeof out));
    return n >= 0 ? std::string(out) : std::string();
}

}  // namespace

// The render scale that keeps text sharp: the canvas's size on the page in
// device pixels over the drawing area's, rounded (1..max).
EM_JS(int, web_render_scale, (int width, int most), {
    const canvas = Module["canvas"];
    const shown = canvas ? canvas.getBoundingClientRect().width * (window.devicePixelRatio || 1) : width;
    return Math.max(1, Math.min(most, Math.round(shown / width)));
});
EM_JS(void, web_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
EM_JS(void, web_game_ended, (int status), {
    if (Module["onGameEnded"]) Module["onGameEnded"](status);
});
EM_JS(void, web_write_clipboard, (const char* utf8), {
    const text = UTF8ToString(utf8);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
});
EM_JS(void, web_request_fullscreen, (int on), {
    const canvas = Module["canvas"];
    if (on && canvas && canvas.requestFullscreen && !document.fullscreenElement) canvas.requestFullscreen().catch(() => {});
    if (!on && document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
});

int provider_init(const ProviderConfig& config) {
    if (screen.open) provider_end();
    screen = Screen{};
    // Keys go to the page only while it has them; the browser keeps its own
    // shortcuts (reload, tabs) working.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    // Fingers are the provider's own (events.cpp): no mouse made up from them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The provider hands the browser its turns itself (present.cpp), not SDL at a flip.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "velmora: cannot use the page's canvas: %s\n", SDL_GetError());
        return -1;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no pads is fine
    pads_start();
    // Drawn k times larger where the page shows the canvas larger (chosen
    // once, at start), so the text stays sharp; the CSS scales the rest.
    if (config.render_scale == 0) kit_choose_render_scale(web_render_scale(config.width, KIT_MAX_RENDER_SCALE));
    screen.scale = kit_render_scale();
    screen.window = SDL_CreateWindow("", 0, 0, config.width * screen.scale, config.height * screen.scale, 0);
    if (!screen.window) {
        std::fprintf(stderr, "velmora: cannot draw on the page's canvas: %s\n", SDL_GetError());
        pads_stop();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
        screen = Screen{};
        return -1;
    }
    screen.width = config.width;
    screen.height = config.height;
    screen.open = true;
    web_set_title(utf8_title(config.title).c_str());
    // The canvas starts black, like the back buffer.
    screen.canvas.assign(size_t(config.width) * size_t(config.height) * size_t(screen.scale * screen.scale),
                         0xFF000000u);
    put_canvas(0, 0, config.width * screen.scale, config.height * screen.scale);
    mark("velmora:canvas-ready");
    taps = Taps{};
    pointer = Pointer{screen.width / 2, screen.height / 2, 0};
    pump_state = Pump{};
    pump_state.last_work = kit_work_count();
    pump_state.last_yield = pump_state.last_sync = now_us();
    pump_state.grid = RefreshGrid{now_us(), config.refresh_hz > 0 ? config.refresh_hz : 60, -1};
    drain_events();
    return 0;
}

void provider_end() {
    provider_audio_stop();
    if (!screen.open) return;
    storage_sync_now();
    pads_stop();
    SDL_DestroyWindow(screen.window);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
    screen = Screen{};
}

int provider_window_active() { return screen.open && !page_hidden() ? 1 : 0; }

int provider_close_requested() { return 0; }

void provider_set_title(const char* title) { web_set_title(utf8_title(title).c_str()); }

void provider_set_fullscreen(bool on) { web_request_fullscreen(on ? 1 : 0); }

void provider_set_clipboard(const char* utf8) { web_write_clipboard(utf8 ? utf8 : ""); }

// The end of the program: the reader's folder is written back, the page is
// told, and the program's stack is let go; the tab stays as it is.
[[noreturn]] void provider_exit(int status) {
    provider_audio_stop();
    storage_sync_now();
    web_game_ended(status);
    emscripten_force_exit(status);
    std::abort();  // not reached
}

void provider_local_time(KitDateTime* out) {
    if (!out) return;
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    *out = KitDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
