// sdl_provider.cpp — the desktop provider: one SDL2 window, its renderer, the
// keyboard, mouse, joypads, clock and audio device.
//
// Implements (every provider_* of kit_internal.h):
//   [x] provider_init / provider_end    window of the configured size and title, windowed,
//                                       client area = drawing area; renderer with vsync
//                                       requested and a streaming texture; -1 when the video
//                                       driver, the window or the renderer cannot start
//   [x] provider_pump                   painting (expose), moving, focus, close -> close
//                                       request; -1 once the window is gone; yields the
//                                       processor briefly while the program only polls
//   [x] provider_present                uploads the dirty rectangle, flips; paces flips by
//                                       the clock to the display's refresh where vsync does
//                                       not hold
//   [x] provider_key_held               DirectInput key codes mapped from SDL scancodes
//   [x] provider_mouse_buttons          left 1, right 2, middle 4, x1 8, x2 16
//   [x] provider_mouse_position         client coordinates, also outside the window
//   [x] provider_window_active          keyboard focus
//   [x] provider_close_requested        set by the close button or a quit, stays set
//   [x] provider_any_input_held         any key but Caps Lock, Kana, Kanji; pad buttons;
//                                       mouse buttons over the active window
//   [x] provider_now_ms                 31-bit milliseconds since boot
//   [x] provider_sleep_ms, provider_exit, provider_local_time
//   [x] provider_audio_start / stop / lock / unlock   float stereo device feeding the mixer;
//                                       without a device sounds simply do not play
#include <SDL.h>
#include <SDL_syswm.h>
#include <iconv.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

// Microseconds of the monotonic clock. (<chrono> cannot be used here: its
// literals do not survive the build's Shift-JIS execution charset.)
using Micros = int64_t;
Micros now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Micros(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// How long a pump that finds the program only polling gives the processor
// away, and how often the OS event queue is read at most.
constexpr Micros idle_yield = 400;
constexpr Micros event_poll_interval = 1000;
// How long a read of the global pointer state stays good.
constexpr Micros pointer_refresh_interval = 1000;

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool open = false;            // between init and end, while the window exists
    bool close_requested = false; // stays set once set
    bool close_disabled = true;
    bool active = false;
    bool full_upload = true;      // the texture does not hold the back buffer yet
    bool software = false;        // the software renderer, which keeps the window's picture
    int wheel = 0;                // wheel steps not yet taken by the program, + up
};

struct Pacing {
    Micros refresh = 16667;
    bool vsync_holds = false;      // the renderer's present waits for the vertical blank
    int quick_presents = 0;        // paced presents in a row that did not wait
    Micros last_flip = 0;
    bool flipped = false;
};

struct Polling {
    uint64_t last_work = 0;
    Micros last_events = 0;
    bool events_polled = false;
};

// The pointer and the buttons, read from the X server in one round trip
// where the window lives on X11 (SDL's own global state is only refreshed by
// raw input events, which synthetic pointer moves do not produce), from SDL
// elsewhere.
struct Pointer {
    Micros read_at = 0;
    bool valid = false;
    int x = 0, y = 0;  // client coordinates
    int buttons = 0;   // kit bits
};

#if defined(SDL_VIDEO_DRIVER_X11)
using QueryPointerFn = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*,
                                unsigned int*);
struct X11Pointer {
    void* library = nullptr;
    QueryPointerFn query = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
};
X11Pointer x11;
#endif

struct Audio {
    SDL_AudioDeviceID device = 0;
};

WindowState win;
Pacing pacing;
Polling polling;
Pointer pointer;
Audio audio;
std::vector<SDL_Joystick*> pads;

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

// The display's refresh period; 60 Hz when the display does not say.
Micros refresh_period(int fallback_hz) {
    SDL_DisplayMode mode{};
    int hz = 0;
    if (win.window && SDL_GetWindowDisplayMode(win.window, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = fallback_hz > 0 ? fallback_hz : 60;
    return 1000000 / hz;
}

// ---------------------------------------------------------------- renderer

bool make_texture(int w, int h) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    // The back buffer's bytes as they are, its alpha ignored: the screen is opaque.
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h);
    if (win.texture) SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
    win.width = w;
    win.height = h;
    win.full_upload = true;
    if (!win.texture) return false;
    // A new texture's content is undefined; the window starts black.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, size_t(pitch) * size_t(h));
        SDL_UnlockTexture(win.texture);
    }
    return true;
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
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!config.windowed) flags |= SDL_WINDOW_FULLSCREEN;
    std::string title = utf8_from_sjis(config.title);
    win.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width, config.height, flags);
    return win.window != nullptr;
}

void drop_window() {
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
}

// The window and its renderer: the accelerated one with vsync requested;
// where that is OpenGL on the processor, the software renderer writing straight
// to the window's shared-memory image instead, which costs far less. A renderer
// the user chose (SDL_RENDER_DRIVER) is kept as it is.
bool make_window_and_renderer(const ProviderConfig& config) {
    const Uint32 flags = config.wait_vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!make_window(config)) return false;
    win.renderer = SDL_CreateRenderer(win.window, -1, flags);
    if (win.renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && renderer_is_software_gl()) {
        drop_window();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!make_window(config)) return false;
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(win.renderer, &info);
    pacing.vsync_holds = config.wait_vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    win.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return true;
}

// What a flip changed in the texture: nothing, one rectangle, or all of it.
struct Change {
    bool all = true;
    SDL_Rect rect{0, 0, 0, 0};
};

// Shows the texture. The software renderer keeps the window's picture from one
// present to the next, so it only needs the changed rectangle copied; other
// renderers' back buffers are undefined after a present and get everything.
// The texture covers the whole output, so nothing needs clearing first.
void show_texture(const Change& change = Change{}) {
    if (!win.texture) {
        SDL_RenderClear(win.renderer);
    } else if (win.software && !change.all) {
        if (change.rect.w > 0 && change.rect.h > 0)
            SDL_RenderCopy(win.renderer, win.texture, &change.rect, &change.rect);
    } else {
        SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    }
    SDL_RenderPresent(win.renderer);
}

Change upload(const Surface& back) {
    DirtyRect d = raster_take_back_buffer_dirty();
    if (back.w <= 0 || back.h <= 0 || back.px.size() < size_t(back.w) * size_t(back.h))
        return Change{};
    if (!win.texture || back.w != win.width || back.h != win.height) {
        if (!make_texture(back.w, back.h)) return Change{};
    }
    const int pitch = back.w * 4;
    if (win.full_upload) {
        SDL_UpdateTexture(win.texture, nullptr, back.px.data(), pitch);
        win.full_upload = false;
        return Change{};
    }
    if (d.x1 < 0) d.x1 = 0;
    if (d.y1 < 0) d.y1 = 0;
    if (d.x2 > back.w) d.x2 = back.w;
    if (d.y2 > back.h) d.y2 = back.h;
    if (d.x1 >= d.x2 || d.y1 >= d.y2) return Change{false, {}};  // nothing drawn since the last flip
    Change c{false, SDL_Rect{d.x1, d.y1, d.x2 - d.x1, d.y2 - d.y1}};
    const uint32_t* first = back.px.data() + size_t(d.y1) * size_t(back.w) + size_t(d.x1);
    SDL_UpdateTexture(win.texture, &c.rect, first, pitch);
    return c;
}

// Keeps successive flips at least one refresh apart where the renderer's
// present does not wait for the vertical blank itself. Where it does, the
// clock only keeps a floor of three quarters of a refresh, so the present
// still meets the next blank, and a present that stops waiting (a compositor
// that ignores the request) is noticed and paced fully from then on.
// True when it had to wait, that is when this flip follows the last closely.
bool pace_flip() {
    if (!pacing.flipped) return false;
    Micros gap = pacing.vsync_holds ? pacing.refresh * 3 / 4 : pacing.refresh;
    Micros due = pacing.last_flip + gap;
    if (now_us() >= due) return false;
    sleep_until(due);
    return true;
}

// Records the flip; a present that keeps returning at once although it came
// right after the last one shows that vsync does not hold after all.
void note_flip(Micros before_present, bool paced) {
    Micros after = now_us();
    if (pacing.vsync_holds && paced) {
        bool waited = after - before_present >= pacing.refresh / 8;
        pacing.quick_presents = waited ? 0 : pacing.quick_presents + 1;
        if (pacing.quick_presents >= 6) pacing.vsync_holds = false;
    }
    pacing.last_flip = pacing.vsync_holds ? after : before_present;
    pacing.flipped = true;
}

// ---------------------------------------------------------------- events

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

void detach_x11_pointer();

void window_gone() {
    detach_x11_pointer();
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

void handle_window_event(const SDL_WindowEvent& e) {
    if (!win.window || e.windowID != SDL_GetWindowID(win.window)) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
        if (win.renderer) show_texture();  // all of it
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        win.active = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        win.active = false;
        break;
    case SDL_WINDOWEVENT_MOVED:
        pointer.valid = false;  // the client origin changed
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close_command();
        break;
    default:
        break;
    }
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        close_command();
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(e.window);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.windowID == SDL_GetWindowID(win.window)) {
            int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            win.wheel += steps;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        // Every texture is lost: a new one, and the next flip uploads everything.
        if (win.renderer && win.width > 0) make_texture(win.width, win.height);
        break;
    case SDL_JOYDEVICEADDED:
        open_pad(e.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        close_pad(e.jdevice.which);
        break;
    default:
        break;
    }
}

void poll_events() {
    SDL_Event e;
    while (win.open && SDL_PollEvent(&e)) handle_event(e);
    polling.last_events = now_us();
    polling.events_polled = true;
}

int kit_buttons_from_sdl(Uint32 b) {
    int bits = 0;
    if (b & SDL_BUTTON_LMASK) bits |= KIT_MOUSE_LEFT;
    if (b & SDL_BUTTON_RMASK) bits |= KIT_MOUSE_RIGHT;
    if (b & SDL_BUTTON_MMASK) bits |= KIT_MOUSE_MIDDLE;
    if (b & SDL_BUTTON_X1MASK) bits |= 8;
    if (b & SDL_BUTTON_X2MASK) bits |= 16;
    return bits;
}

// Finds XQueryPointer in the X library SDL already loaded, and the window's
// X handles. Nothing on other video drivers.
void attach_x11_pointer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    x11 = X11Pointer{};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x11.library = SDL_LoadObject("libX11.so.6");
    if (!x11.library) return;
    x11.query = reinterpret_cast<QueryPointerFn>(SDL_LoadFunction(x11.library, "XQueryPointer"));
    x11.display = info.info.x11.display;
    x11.window = info.info.x11.window;
#endif
}

void detach_x11_pointer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11.library) SDL_UnloadObject(x11.library);
    x11 = X11Pointer{};
#endif
}

bool read_x11_pointer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!x11.query) return false;
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen; the last reading stands then.
    if (!x11.query(x11.display, x11.window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask))
        return true;
    pointer.x = win_x;
    pointer.y = win_y;
    pointer.buttons = (mask & Button1Mask ? KIT_MOUSE_LEFT : 0) |
                      (mask & Button3Mask ? KIT_MOUSE_RIGHT : 0) |
                      (mask & Button2Mask ? KIT_MOUSE_MIDDLE : 0);
    return true;
#else
    return false;
#endif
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

// The pointer and buttons, read at most once a millisecond.
void refresh_pointer() {
    Micros now = now_us();
    if (pointer.valid && now - pointer.read_at < pointer_refresh_interval) return;
    if (!read_x11_pointer()) read_sdl_pointer();
    pointer.read_at = now;
    pointer.valid = true;
}

// ---------------------------------------------------------------- audio

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    mixer_render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

int provider_init(const ProviderConfig& config) {
    if (win.open) provider_end();
    // Closing the window must not also post a quit of its own; a quit that does
    // come raises the close request. Signals keep their ordinary meaning: the
    // waits test the close request only while the window is active, so a
    // SIGTERM turned into a request could go unheard and the process linger.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // no pads is fine

    pacing = Pacing{};
    if (!make_window_and_renderer(config) || !make_texture(config.width, config.height)) {
        window_gone();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
        return -1;
    }
    win.open = true;
    win.close_requested = false;
    win.close_disabled = config.close_disabled;

    // The window starts black, like the back buffer.
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_ShowWindow(win.window);
    show_texture();
    win.active = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_INPUT_FOCUS) != 0;

    pacing.refresh = refresh_period(config.refresh_hz);
    polling = Polling{};
    polling.last_work = kit_work_count();
    pointer = Pointer{};
    attach_x11_pointer();
    poll_events();
    return 0;
}

void provider_end() {
    provider_audio_stop();
    for (SDL_Joystick* pad : pads) SDL_JoystickClose(pad);
    pads.clear();
    window_gone();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
}

// ---------------------------------------------------------------- messages and display

int provider_pump() {
    if (!win.open) return -1;
    // Nothing drawn, flipped or read since the last pump: the program is only
    // polling input or the clock, so give the processor away for a moment.
    uint64_t work = kit_work_count();
    if (work == polling.last_work) sleep_for(idle_yield);
    polling.last_work = work;
    if (!polling.events_polled || now_us() - polling.last_events >= event_poll_interval)
        poll_events();
    return win.open ? 0 : -1;
}

void provider_present(const Surface& back) {
    if (!win.open || !win.renderer) return;
    bool paced = pace_flip();
    // A driver may block for the blank in the upload as well as in the present,
    // so both count as the time the flip waited.
    Micros before = now_us();
    show_texture(upload(back));
    note_flip(before, paced);
}

// ---------------------------------------------------------------- input

int provider_key_held(int code) {
    if (!win.open) return 0;
    SDL_Scancode s = scancode_for(code);
    if (s == SDL_SCANCODE_UNKNOWN) return 0;
    return SDL_GetKeyboardState(nullptr)[s] ? 1 : 0;
}

int provider_mouse_buttons() {
    if (!win.open) return 0;
    refresh_pointer();
    return pointer.buttons;
}

void provider_mouse_position(int* x, int* y) {
    if (win.open) refresh_pointer();
    if (x) *x = win.open ? pointer.x : 0;
    if (y) *y = win.open ? pointer.y : 0;
}

int provider_window_active() { return win.open && win.active ? 1 : 0; }

int provider_close_requested() { return win.close_requested ? 1 : 0; }

int provider_any_input_held() {
    if (!win.open) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int s = 0; s < count; ++s)
        if (keys[s] && !is_toggle_key(SDL_Scancode(s))) return 1;
    for (SDL_Joystick* pad : pads) {
        int n = SDL_JoystickNumButtons(pad);
        for (int b = 0; b < n; ++b)
            if (SDL_JoystickGetButton(pad, b)) return 1;
    }
    if (win.active && provider_mouse_buttons() != 0) {
        int x = 0, y = 0;
        provider_mouse_position(&x, &y);
        if (x >= 0 && y >= 0 && x < win.width && y < win.height) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- clock and process

// Milliseconds of the monotonic clock since boot, rounded down and kept to 31
// bits. (SDL's tick count subtracts seconds and nanoseconds apart and can read
// up to a millisecond ahead, which would let a wait end early.)
int provider_now_ms() { return int((now_us() / 1000) & 0x7FFFFFFF); }

int provider_take_wheel() {
    int steps = win.wheel;
    win.wheel = 0;
    return steps;
}

void provider_set_title(const char* title) {
    if (win.window) SDL_SetWindowTitle(win.window, utf8_from_sjis(title).c_str());
}

void provider_sleep_ms(int ms) {
    if (ms > 0) sleep_for(Micros(ms) * 1000);
}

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
    mixer_open(have.freq);
    SDL_PauseAudioDevice(audio.device, 0);
}

void provider_audio_stop() {
    if (!audio.device) return;
    SDL_CloseAudioDevice(audio.device);  // waits for the callback to finish
    audio.device = 0;
    mixer_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void provider_audio_lock() {
    if (audio.device) SDL_LockAudioDevice(audio.device);
}

void provider_audio_unlock() {
    if (audio.device) SDL_UnlockAudioDevice(audio.device);
}
