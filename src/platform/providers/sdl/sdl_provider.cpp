// sdl_provider.cpp — the desktop provider: one SDL2 window, its renderer, the
// keyboard, mouse, joypads, clock and audio device.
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
//   [x] provider_pump / pump_until      painting (expose), moving, resizing, focus, close ->
//                                       close request; F11 and Alt+Enter toggle fullscreen.
//                                       While the program only waits for input, blocks in the
//                                       event queue (a few ms at a time, never past the
//                                       deadline a timed wait gives). -1 once the window is
//                                       gone; a program that pumps on after that is ended
//   [x] provider_present                shows the drawing area scaled to fit with 4:3 kept
//                                       (black bars; nearest at whole multiples, linear
//                                       otherwise): the dirty rectangle uploaded to a texture the
//                                       graphics processor scales, or, where OpenGL would run on
//                                       the processor, scaled by the kit into the window's own
//                                       surface and sent alone (screen_scaler.cpp); paces flips
//                                       to a fixed-phase refresh grid where vsync does not hold
//   [x] provider_key_held               DirectInput key codes mapped from SDL scancodes; F11
//                                       and the Return of an Alt+Enter are the window's keys
//   [x] provider_mouse_buttons          left 1, right 2, middle 4 (X11: one query for both)
//   [x] provider_mouse_position         game pixels: mapped back through the scaling; a bar
//                                       reads as the nearest edge, outside the window goes on
//   [x] provider_window_active          keyboard focus
//   [x] provider_close_requested        set by the close button or a quit, stays set
//   [x] provider_any_input_held         any key but Caps Lock, Kana, Kanji and the window's
//                                       keys; a pad's A; mouse buttons over the active window
//   [x] provider_now_ms                 31-bit milliseconds since boot
//   [x] provider_take_wheel             wheel steps over the window, + up
//   [x] provider_pad_buttons / axis     game controllers, hot-plugged (sdl_pads.cpp)
//   [x] provider_set_fullscreen         the reader's switch while running
//   [x] provider_set_title              a title change while running
//   [x] provider_sleep_ms, provider_idle_pause, provider_exit, provider_local_time
//   [x] provider_audio_start / stop / lock / unlock   float stereo device feeding the mixer;
//                                       without a device sounds simply do not play; closed
//                                       before the process's static data goes, on every end
//   [x] lost display                    a window destroyed by another client, its client
//                                       killed or the X server gone ends with status 0 and
//                                       the audio device closed first (sdl_x11.cpp)
#include <SDL.h>
#include <iconv.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/providers/sdl/refresh_grid.h"
#include "platform/providers/sdl/screen_scaler.h"
#include "platform/providers/sdl/sdl_desktop.h"
#include "platform/providers/sdl/sdl_pads.h"
#include "platform/providers/sdl/viewport.h"

namespace {

// Microseconds of the monotonic clock. (<chrono> cannot be used here: its
// literals do not survive the build's Shift-JIS execution charset.)
using Micros = int64_t;
Micros now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Micros(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// While the program draws, the OS event queue is read at most this often,
// and a read of the pointer stays good this long.
constexpr Micros busy_event_interval = 1000;
constexpr Micros busy_pointer_interval = 1000;
// While it only waits for input, a pump blocks until something arrives from
// the window system: keys, buttons, moves over the window and the window's
// own events wake it at once. How long one block may last:
//   - a loop that does not look at the clock only waits for input: long;
//   - with the pointer outside the window, whose moves send no events there,
//     the pointer is read again at a shorter rate (it matters only below the
//     window, where the left strip reaches): 30 times a second while it
//     moves, 5 times once it has rested a second. Each reading is a round
//     trip to the X server that wakes both; a pointer parked beside the window
//     so costs next to nothing, and one that comes to rest below the window
//     is seen within a fifth of a second;
//   - a loop that looks at the clock (a time limit of its own) sees it move
//     within a few milliseconds; a wait that names its end is woken exactly then.
constexpr Micros idle_block = 100000;
constexpr Micros pointer_outside_moving_interval = 33333;
constexpr Micros pointer_outside_resting_interval = 200000;
constexpr Micros pointer_rests_after = 1000000;
constexpr Micros idle_block_clock_watched = 4000;
// Over the window, every change of the pointer comes as an event; a reading
// is taken again at least this often all the same.
constexpr Micros idle_pointer_life_inside = 1000000;
// SDL's own pump (pads plugged in, the screen saver, ...) runs at least this
// often even when nothing arrives.
constexpr Micros housekeeping_interval = 1000000;
// The smallest window the reader can shrink it to.
constexpr int min_window_w = 200, min_window_h = 150;

struct WindowState {
    SDL_Window* window = nullptr;
    // Either a renderer (accelerated: the graphics processor scales) or,
    // where that would be OpenGL on the processor, the window's own surface,
    // which the kit scales into itself, changed rectangle by rectangle.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    bool on_surface = false;
    ScreenScaler scaler;
    int width = 0, height = 0;        // the drawing area (the texture's size)
    int window_w = 0, window_h = 0;   // the client area in pointer units
    int out_w = 0, out_h = 0;         // the drawable in pixels
    Viewport view;                    // where the drawing area is shown in the drawable
    bool whole_multiple = true;       // nearest-pixel scaling
    bool open = false;                // between init and end, while the window exists
    bool close_requested = false;     // stays set once set
    bool close_disabled = true;
    bool active = false;
    bool full_upload = true;          // the texture does not hold the back buffer yet
    bool repaint = true;              // the window's picture (bars included) must be drawn whole
    bool software = false;            // drawn on the processor: the window keeps its picture
    bool lost = false;                // destroyed from outside
    bool lost_reported = false;       // a pump has said so
    SDL_Scancode swallowed = SDL_SCANCODE_UNKNOWN;  // the Return of an Alt+Enter, until released
    int wheel = 0;                    // wheel steps not yet taken by the program, + up
};

// Keys and buttons pressed during the last pump. A press and its release can
// both arrive while a pump waits; such a tap still reads as held until the
// next pump, so that it is seen once, as a poll between the two would have.
struct Taps {
    std::array<bool, SDL_NUM_SCANCODES> keys{};
    int buttons = 0;  // kit bits
    bool any = false;
};

struct Pacing {
    int hz = 60;
    Micros refresh = 16667;
    bool vsync_holds = false;      // the renderer's present waits for the vertical blank
    int quick_presents = 0;        // paced presents in a row that did not wait
    Micros last_flip = 0;
    bool flipped = false;
    RefreshGrid grid;              // where flips land while vsync does not hold
};

struct Polling {
    uint64_t last_work = 0;
    Micros last_events = 0;
    bool events_polled = false;
    bool slept = false;  // the program slept since the last pump: it keeps its own time
    bool sdl_called = true;  // SDL may hold requests for the X server not yet sent
    bool idle = false;   // the last pump found the program only waiting
    bool input_read = false;  // the program asked for keys, buttons or the pointer since the last pump
    bool clock_read = false;  // the program read the clock since the last pump
};

// The pointer and the buttons, read from the X server in one round trip
// where the window lives on X11 (SDL's own global state is only refreshed by
// raw input events, which synthetic pointer moves do not produce), from SDL
// elsewhere.
struct Pointer {
    Micros read_at = 0;
    Micros moved_at = 0;  // when a reading last differed from the one before
    bool valid = false;
    int x = 0, y = 0;  // client coordinates
    int buttons = 0;   // kit bits
};

struct Audio {
    SDL_AudioDeviceID device = 0;
};

WindowState win;
Taps taps;
Pacing pacing;
Polling polling;
Pointer pointer;
Audio audio;
bool verbose = false;

// ---------------------------------------------------------------- key codes

// DirectInput key code -> SDL scancode. Keys with no DirectInput code stay unmapped.
struct KeyPair {
    int code;
    SDL_Scancode scancode;
};

constexpr KeyPair key_pairs[] = {
    {0x01, SDL_SCANCODE_ESCAPE},    {0x02, SDL_SCANCODE_1},          {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},         {0x05, SDL_SCANCODE_4},          {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},         {0x08, SDL_SCANCODE_7},          {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},         {0x0B, SDL_SCANCODE_0},          {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},    {0x0E, SDL_SCANCODE_BACKSPACE},  {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},         {0x11, SDL_SCANCODE_W},          {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},         {0x14, SDL_SCANCODE_T},          {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},         {0x17, SDL_SCANCODE_I},          {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},         {0x1A, SDL_SCANCODE_LEFTBRACKET},{0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},    {0x1D, SDL_SCANCODE_LCTRL},      {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},         {0x20, SDL_SCANCODE_D},          {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},         {0x23, SDL_SCANCODE_H},          {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},         {0x26, SDL_SCANCODE_L},          {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},{0x29, SDL_SCANCODE_GRAVE},      {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH}, {0x2C, SDL_SCANCODE_Z},          {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},         {0x2F, SDL_SCANCODE_V},          {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},         {0x32, SDL_SCANCODE_M},          {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},    {0x35, SDL_SCANCODE_SLASH},      {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},{0x38, SDL_SCANCODE_LALT},      {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},  {0x3B, SDL_SCANCODE_F1},         {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},        {0x3E, SDL_SCANCODE_F4},         {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},        {0x41, SDL_SCANCODE_F7},         {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},        {0x44, SDL_SCANCODE_F10},        {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},{0x47, SDL_SCANCODE_KP_7},       {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},      {0x4A, SDL_SCANCODE_KP_MINUS},   {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},      {0x4D, SDL_SCANCODE_KP_6},       {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},      {0x50, SDL_SCANCODE_KP_2},       {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},      {0x53, SDL_SCANCODE_KP_PERIOD},  {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},       {0x58, SDL_SCANCODE_F12},        {0x64, SDL_SCANCODE_F13},
    {0x65, SDL_SCANCODE_F14},       {0x66, SDL_SCANCODE_F15},        {0x70, SDL_SCANCODE_INTERNATIONAL2},
    {0x73, SDL_SCANCODE_INTERNATIONAL1},{0x79, SDL_SCANCODE_INTERNATIONAL4},
    {0x7B, SDL_SCANCODE_INTERNATIONAL5},{0x7D, SDL_SCANCODE_INTERNATIONAL3},
    {0x8D, SDL_SCANCODE_KP_EQUALS}, {0x94, SDL_SCANCODE_LANG5},      {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},     {0xB3, SDL_SCANCODE_KP_COMMA},   {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN},{0xB8, SDL_SCANCODE_RALT},      {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},      {0xC8, SDL_SCANCODE_UP},         {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},      {0xCD, SDL_SCANCODE_RIGHT},      {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},      {0xD1, SDL_SCANCODE_PAGEDOWN},   {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},    {0xDB, SDL_SCANCODE_LGUI},       {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
};

// Keys that never count for the wait for any input: the lock and input-method
// toggles, which a reader presses without meaning to go on.
bool is_toggle_key(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_INTERNATIONAL2:  // katakana/hiragana
    case SDL_SCANCODE_LANG1:           // kana toggle
    case SDL_SCANCODE_LANG3:           // katakana
    case SDL_SCANCODE_LANG4:           // hiragana
    case SDL_SCANCODE_LANG5:           // zenkaku/hankaku (kanji)
        return true;
    default:
        return false;
    }
}

SDL_Scancode scancode_for(int code) {
    // The waits ask for their keys on every pass: a table, built once.
    static const auto table = [] {
        std::array<SDL_Scancode, 256> t{};
        t.fill(SDL_SCANCODE_UNKNOWN);
        for (const KeyPair& p : key_pairs) t[size_t(p.code)] = p.scancode;
        return t;
    }();
    return code >= 0 && code < 256 ? table[size_t(code)] : SDL_SCANCODE_UNKNOWN;
}

// F11 toggles fullscreen: the window's key, never the program's.
bool is_window_key(SDL_Scancode s) { return s == SDL_SCANCODE_F11; }

// ---------------------------------------------------------------- helpers

// The title comes as Shift-JIS like every text of the program; SDL wants UTF-8.
std::string utf8_from_sjis(const char* sjis) {
    std::string in = sjis ? sjis : "";
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return in;
    std::string out(in.size() * 3 + 4, '\0');
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == size_t(-1)) return in;
    out.resize(out.size() - dst_left);
    return out;
}

void sleep_for(Micros d) {
    if (d <= 0) return;
    timespec ts{time_t(d / 1000000), long(d % 1000000) * 1000};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void sleep_until(Micros t) { sleep_for(t - now_us()); }

// The display's refresh rate; the configured one (60 Hz) when the display does not say.
int refresh_rate(int fallback_hz) {
    SDL_DisplayMode mode{};
    int hz = 0;
    if (win.window && SDL_GetWindowDisplayMode(win.window, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = fallback_hz > 0 ? fallback_hz : 60;
    return hz;
}

// ---------------------------------------------------------------- renderer

void apply_scale_mode() {
    if (win.texture)
        SDL_SetTextureScaleMode(win.texture,
                                win.whole_multiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

bool make_texture(int w, int h) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    // The back buffer's bytes as they are, its alpha ignored: the screen is opaque.
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h);
    if (win.texture) SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
    win.width = w;
    win.height = h;
    win.full_upload = true;
    win.repaint = true;
    if (!win.texture) return false;
    apply_scale_mode();
    // A new texture's content is undefined; the window starts black.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, size_t(pitch) * size_t(h));
        SDL_UnlockTexture(win.texture);
    }
    return true;
}

// Where the drawing area goes in the window as it is now sized, and how.
void update_geometry() {
    if (!win.window) return;
    SDL_GetWindowSize(win.window, &win.window_w, &win.window_h);
    win.out_w = win.window_w;
    win.out_h = win.window_h;
    if (win.on_surface) {
        // A resize makes a new surface; SDL hands it out on request.
        win.surface = SDL_GetWindowSurface(win.window);
        if (win.surface) {
            win.out_w = win.surface->w;
            win.out_h = win.surface->h;
        }
    } else if (!win.renderer || SDL_GetRendererOutputSize(win.renderer, &win.out_w, &win.out_h) != 0) {
        win.out_w = win.window_w;
        win.out_h = win.window_h;
    }
    win.view = fit_viewport(win.width, win.height, win.out_w, win.out_h);
    win.whole_multiple = viewport_whole_multiple(win.view, win.width, win.height);
    if (win.on_surface) win.scaler = make_screen_scaler(win.width, win.height, win.view);
    apply_scale_mode();
    win.repaint = true;
}

bool view_covers_output() {
    return win.view.x == 0 && win.view.y == 0 && win.view.w == win.out_w && win.view.h == win.out_h;
}

// True when the renderer draws through OpenGL on a software rasteriser (a
// virtual X server, a machine without a graphics driver): every frame would
// then be copied and sampled twice on the processor.
bool renderer_is_software_gl() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(win.renderer, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    const auto* name = reinterpret_cast<const char*>(get_string(0x1F01));  // GL_RENDERER
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

bool make_window(const ProviderConfig& config) {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!config.windowed) flags |= SDL_WINDOW_FULLSCREEN;
    else if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int scale = config.scale < 1 ? 1 : config.scale;
    std::string title = utf8_from_sjis(config.title);
    win.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width * scale, config.height * scale, flags);
    if (win.window) SDL_SetWindowMinimumSize(win.window, min_window_w, min_window_h);
    return win.window != nullptr;
}

void drop_window() {
    win.surface = nullptr;
    win.on_surface = false;
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
}

// The window's own surface, when its pixels are the back buffer's (32-bit
// XRGB), so that the kit can write into it directly.
bool use_window_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(win.window);
    if (!s || !s->format || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
        s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu || SDL_MUSTLOCK(s))
        return false;
    win.surface = s;
    win.on_surface = true;
    return true;
}

// The window and how it is drawn: the accelerated renderer with vsync
// requested; where there is none, or it is OpenGL on the processor (a virtual
// X server, a machine without a graphics driver), the window's own
// shared-memory surface instead, drawn by the kit, which costs far less; the
// software renderer where neither works. A renderer the user chose
// (SDL_RENDER_DRIVER) is kept as it is.
bool make_presenter(const ProviderConfig& config) {
    const Uint32 flags = config.wait_vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!make_window(config)) return false;
    win.renderer = SDL_CreateRenderer(win.window, -1, flags);
    const bool own_choice = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!own_choice && (!win.renderer || renderer_is_software_gl())) {
        drop_window();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!make_window(config)) return false;
        if (use_window_surface()) {
            win.software = true;
            pacing.vsync_holds = false;
            return true;
        }
    }
    // The software renderer cannot wait for the blank; SDL would stand in with
    // a millisecond timer of its own, which the refresh grid does better.
    if (!win.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!win.renderer) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(win.renderer, &info);
    win.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    pacing.vsync_holds =
        config.wait_vsync && !win.software && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

void set_icon(const ProviderConfig& config) {
    if (config.icon.empty() || config.icon_w <= 0 || config.icon_h <= 0 ||
        config.icon.size() < size_t(config.icon_w) * size_t(config.icon_h))
        return;
    // SDL copies the pixels; the surface only borrows them for the call.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(config.icon.data()), config.icon_w, config.icon_h, 32,
        config.icon_w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(win.window, s);
    SDL_FreeSurface(s);
}

// What a flip changed in the texture: nothing, one rectangle, or all of it.
struct Change {
    bool all = true;
    SDL_Rect rect{0, 0, 0, 0};
};

// The part of the drawable that shows a rectangle of the drawing area, at a
// whole multiple.
SDL_Rect scaled(const SDL_Rect& r) {
    const int k = win.view.w / (win.width > 0 ? win.width : 1);
    return SDL_Rect{win.view.x + r.x * k, win.view.y + r.y * k, r.w * k, r.h * k};
}

// Shows the texture. The software renderer keeps the window's picture from one
// present to the next, so it only needs the changed rectangle copied (at a
// whole multiple; scaled by another factor every output pixel blends several,
// so the whole picture is drawn again); other renderers' back buffers are
// undefined after a present and get everything. The bars are painted black
// whenever the whole picture is drawn.
void show_texture(const Change& change = Change{}) {
    if (!win.texture) {
        SDL_RenderClear(win.renderer);
    } else if (win.software && !change.all && !win.repaint) {
        if (change.rect.w > 0 && change.rect.h > 0) {
            if (win.whole_multiple) {
                SDL_Rect to = scaled(change.rect);
                SDL_RenderCopy(win.renderer, win.texture, &change.rect, &to);
            } else {
                SDL_Rect to{win.view.x, win.view.y, win.view.w, win.view.h};
                SDL_RenderCopy(win.renderer, win.texture, nullptr, &to);
            }
        }
    } else {
        if (!view_covers_output()) SDL_RenderClear(win.renderer);
        SDL_Rect to{win.view.x, win.view.y, win.view.w, win.view.h};
        SDL_RenderCopy(win.renderer, win.texture, nullptr, &to);
        win.repaint = false;
    }
    SDL_RenderPresent(win.renderer);
}

bool whole_picture(const Surface& s) {
    return s.w > 0 && s.h > 0 && s.px.size() >= size_t(s.w) * size_t(s.h);
}

// Draws the picture into the window's surface and sends the server only what
// changed: the scaled footprint of the changed rectangle, or everything (bars
// painted black) when the window's picture must be drawn whole.
void show_on_surface(const Surface& picture, const Change& change = Change{}) {
    SDL_Surface* s = win.surface;
    if (!s) return;
    auto* out = static_cast<uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    if (!whole_picture(picture) || picture.w != win.width || picture.h != win.height) {
        SDL_FillRect(s, nullptr, 0);
        SDL_UpdateWindowSurface(win.window);
        return;
    }
    if (change.all || win.repaint) {
        if (!view_covers_output()) SDL_FillRect(s, nullptr, 0);
        scale_changed(win.scaler, picture.px.data(), 0, 0, picture.w, picture.h, out, pitch);
        SDL_UpdateWindowSurface(win.window);
        win.repaint = false;
        return;
    }
    const SDL_Rect& r = change.rect;
    if (r.w <= 0 || r.h <= 0) return;  // nothing drawn since the last flip
    const Viewport drawn =
        scale_changed(win.scaler, picture.px.data(), r.x, r.y, r.x + r.w, r.y + r.h, out, pitch);
    if (drawn.w <= 0 || drawn.h <= 0) return;
    const SDL_Rect sent{drawn.x, drawn.y, drawn.w, drawn.h};
    SDL_UpdateWindowSurfaceRects(win.window, &sent, 1);
}

// What the program drew since the last flip, within the drawing area.
Change take_change(const Surface& back) {
    DirtyRect d = raster_take_back_buffer_dirty();
    if (d.x1 < 0) d.x1 = 0;
    if (d.y1 < 0) d.y1 = 0;
    if (d.x2 > back.w) d.x2 = back.w;
    if (d.y2 > back.h) d.y2 = back.h;
    if (d.x1 >= d.x2 || d.y1 >= d.y2) return Change{false, {}};  // nothing drawn since the last flip
    return Change{false, SDL_Rect{d.x1, d.y1, d.x2 - d.x1, d.y2 - d.y1}};
}

// Puts the changed part of the back buffer into the texture.
Change upload(const Surface& back) {
    Change c = take_change(back);
    if (!whole_picture(back)) return Change{};
    if (!win.texture || back.w != win.width || back.h != win.height) {
        if (!make_texture(back.w, back.h)) return Change{};
        update_geometry();
    }
    const int pitch = back.w * 4;
    if (win.full_upload) {
        SDL_UpdateTexture(win.texture, nullptr, back.px.data(), pitch);
        win.full_upload = false;
        return Change{};
    }
    if (c.rect.w <= 0) return c;
    const uint32_t* first = back.px.data() + size_t(c.rect.y) * size_t(back.w) + size_t(c.rect.x);
    SDL_UpdateTexture(win.texture, &c.rect, first, pitch);
    return c;
}

// Shows the back buffer just flipped.
void show(const Surface& back) {
    if (!win.on_surface) {
        show_texture(upload(back));
        return;
    }
    if (whole_picture(back) && (back.w != win.width || back.h != win.height)) {
        win.width = back.w;
        win.height = back.h;
        update_geometry();
    }
    show_on_surface(back, take_change(back));
}

// The whole window drawn again (it was exposed, restored or resized): from
// the texture, or from the front buffer, which holds what the last flip showed.
void repaint_window() {
    win.repaint = true;
    if (win.on_surface) show_on_surface(kit_front_buffer());
    else if (win.renderer) show_texture();
}

// ---------------------------------------------------------------- pacing

// Where the renderer's present waits for the vertical blank, the clock only
// keeps a floor of three quarters of a refresh between flips, so the present
// still meets the next blank, and a present that stops waiting (a compositor
// that ignores the request) is noticed and paced by the clock from then on.
// True when it had to wait.
bool pace_flip_before() {
    if (!pacing.vsync_holds || !pacing.flipped) return false;
    const Micros due = pacing.last_flip + pacing.refresh * 3 / 4;
    if (now_us() >= due) return false;
    sleep_until(due);
    return true;
}

// Where it does not, a flip belongs to the next tick of a fixed-phase refresh
// grid after it was asked for, as a flip waiting for the blank would: it is
// shown at once and returns at that tick. "Present, then pause 20 ms" then
// takes two refreshes, as on a real display, and the time the picture takes
// to reach the window counts against the refresh it belongs to, not after it.
Micros grid_due() {
    const int64_t tick = grid_flip_tick(pacing.grid, now_us());
    pacing.grid.last_tick = tick;
    return grid_tick_time(pacing.grid, tick);
}

// Records the flip; a present that keeps returning at once although it came
// right after the last one shows that vsync does not hold after all.
void note_flip(Micros before_present, bool paced) {
    Micros after = now_us();
    if (pacing.vsync_holds && paced) {
        bool waited = after - before_present >= pacing.refresh / 8;
        pacing.quick_presents = waited ? 0 : pacing.quick_presents + 1;
        if (pacing.quick_presents >= 6) {
            pacing.vsync_holds = false;
            pacing.grid.last_tick = grid_flip_tick(pacing.grid, before_present);
        }
    }
    pacing.last_flip = after;
    pacing.flipped = true;
}

// ---------------------------------------------------------------- events

// SDL falls back on drivers that draw into memory when no display answers (no
// DISPLAY, or a server that went before the player connected): the story
// would then play its music behind a window no one can see, for ever. Those
// drivers serve only when SDL_VIDEODRIVER asks for them by name.
bool on_a_screen() {
    static constexpr const char* unseen[] = {"offscreen", "dummy", "evdev"};
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver) return false;
    for (const char* name : unseen)
        if (std::strcmp(driver, name) == 0) return asked && std::strstr(asked, name) != nullptr;
    return true;
}

void window_gone() {
    x11_detach();
    win.surface = nullptr;  // the window's own, freed with it
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.texture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    win.open = false;
    win.active = false;
}

void close_command() {
    win.close_requested = true;
    if (!win.close_disabled) window_gone();
}

void toggle_fullscreen() {
    if (!win.window) return;
    const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    update_geometry();
    pointer.valid = false;
}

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
        // Every texture is lost: a new one, and the next flip uploads everything.
        if (win.renderer && win.width > 0) make_texture(win.width, win.height);
        break;
    default:
        break;
    }
}

void drain_events() {
    SDL_Event e;
    while (win.open && SDL_PollEvent(&e)) handle_event(e);
    polling.last_events = now_us();
    polling.events_polled = true;
    polling.sdl_called = true;
}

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

// ---------------------------------------------------------------- pointer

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

bool inside_client_area(int x, int y) {
    return x >= 0 && y >= 0 && x < win.window_w && y < win.window_h;
}

bool pointer_inside() { return pointer.valid && inside_client_area(pointer.x, pointer.y); }

// How often a waiting program reads the pointer outside the window.
Micros pointer_outside_interval(Micros now) {
    return now - pointer.moved_at < pointer_rests_after ? pointer_outside_moving_interval
                                                        : pointer_outside_resting_interval;
}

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

// ---------------------------------------------------------------- audio

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    mixer_render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// Stops the audio thread: from here on nothing reads the mixer's data.
void close_audio_device() {
    if (!audio.device) return;
    SDL_CloseAudioDevice(audio.device);  // waits for the callback to finish
    audio.device = 0;
}

// Registered once the device runs: an exit from anywhere (a return from main,
// exit()) closes it before the mixer's data is destroyed.
void close_audio_at_exit() { close_audio_device(); }

// ---------------------------------------------------------------- a lost window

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

bool window_lost() {
    if (!win.lost && win.open && x11_window_lost()) {
        win.lost = true;
        win.active = false;
    }
    return win.lost;
}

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

// ---------------------------------------------------------------- lifecycle

int provider_init(const ProviderConfig& config) {
    if (win.open) provider_end();
    win = WindowState{};
    verbose = config.verbose;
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
    win.width = config.width;
    win.height = config.height;
    if (!make_presenter(config) || (!win.on_surface && !make_texture(config.width, config.height))) {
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

// ---------------------------------------------------------------- messages and display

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

void provider_present(const Surface& back) {
    if (!win.open || (!win.renderer && !win.surface) || window_lost()) return;
    const bool on_grid = !pacing.vsync_holds;
    const Micros due = on_grid ? grid_due() : 0;
    const bool paced = pace_flip_before();
    // A driver may block for the blank in the upload as well as in the present,
    // so both count as the time the flip waited.
    const Micros before = now_us();
    show(back);
    note_flip(before, paced);
    polling.sdl_called = true;
    if (on_grid) sleep_until(due);
}

// ---------------------------------------------------------------- input

int provider_key_held(int code) {
    polling.input_read = true;
    if (!win.open) return 0;
    SDL_Scancode s = scancode_for(code);
    if (s == SDL_SCANCODE_UNKNOWN || s == win.swallowed || is_window_key(s)) return 0;
    return SDL_GetKeyboardState(nullptr)[s] || taps.keys[size_t(s)] ? 1 : 0;
}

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
        const PointerMap map{win.width, win.height, win.window_w, win.window_h,
                             win.out_w, win.out_h, win.view};
        map_pointer(map, pointer.x, pointer.y, &gx, &gy);
    }
    if (x) *x = gx;
    if (y) *y = gy;
}

int provider_window_active() { return win.open && win.active ? 1 : 0; }

int provider_close_requested() { return win.close_requested ? 1 : 0; }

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

// ---------------------------------------------------------------- clock and process

// Milliseconds of the monotonic clock since boot, rounded down and kept to 31
// bits. (SDL's tick count subtracts seconds and nanoseconds apart and can read
// up to a millisecond ahead, which would let a wait end early.)
int provider_now_ms() {
    polling.clock_read = true;
    return int((now_us() / 1000) & 0x7FFFFFFF);
}

int provider_pad_buttons() {
    polling.input_read = true;
    return win.open ? pads_buttons() : 0;
}

int provider_pad_axis(int axis) {
    polling.input_read = true;
    return win.open ? pads_axis(axis) : 0;
}

void provider_set_fullscreen(bool on) {
    if (!win.window || win.lost) return;
    const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full != on) toggle_fullscreen();
}

int provider_take_wheel() {
    polling.input_read = true;
    int steps = win.wheel;
    win.wheel = 0;
    return steps;
}

void provider_set_title(const char* title) {
    if (win.window && !win.lost) SDL_SetWindowTitle(win.window, utf8_from_sjis(title).c_str());
    polling.sdl_called = true;
}

void provider_sleep_ms(int ms) {
    polling.slept = true;
    if (ms > 0) sleep_for(Micros(ms) * 1000);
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

// ---------------------------------------------------------------- audio

void provider_audio_start() {
    if (audio.device) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: sounds do not play
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    static const bool closes_at_exit = std::atexit(close_audio_at_exit) == 0;
    (void)closes_at_exit;
    mixer_open(have.freq);
    SDL_PauseAudioDevice(audio.device, 0);
}

void provider_audio_stop() {
    if (!audio.device) return;
    close_audio_device();
    mixer_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void provider_audio_lock() {
    if (audio.device) SDL_LockAudioDevice(audio.device);
}

void provider_audio_unlock() {
    if (audio.device) SDL_UnlockAudioDevice(audio.device);
}
