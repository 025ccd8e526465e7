// window.cpp — the desktop provider's window: made with the way it is drawn
// (an accelerated renderer, or the window's own surface where OpenGL would
// run on the processor), its title and icon, fullscreen and back, the close
// command, and the window gone. Only a display someone can see will do.
#include <iconv.h>

#include <cstring>

#include "platform/providers/sdl/sdl_desktop.h"
#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

namespace {

// The smallest window the reader can shrink it to.
constexpr int min_window_w = 200, min_window_h = 150;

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

// The window, hidden until the way it is drawn is settled. extra_flags may
// ask for OpenGL from the start, so that the renderer need not make the
// window again for it.
bool make_window(const ProviderConfig& config, Uint32 extra_flags) {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extra_flags;
    if (!config.windowed) flags |= SDL_WINDOW_FULLSCREEN;
    else if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int scale = config.scale < 1 ? 1 : config.scale;
    std::string title = utf8_from_sjis(config.title);
    win.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width * scale, config.height * scale, flags);
    if (win.window) SDL_SetWindowMinimumSize(win.window, min_window_w, min_window_h);
    return win.window != nullptr;
}

void drop_renderer() {
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    win.renderer = nullptr;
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

}  // namespace

// The window and how it is drawn: the accelerated renderer with vsync
// requested; where there is none, or it is OpenGL on the processor (a virtual
// X server, a machine without a graphics driver), the window's own
// shared-memory surface instead, drawn by the kit, which costs far less; the
// software renderer where neither works. A renderer the user chose
// (SDL_RENDER_DRIVER) is kept as it is.
//
// One window serves every trial: it is made ready for OpenGL (the renderer
// SDL tries first would otherwise make it again), and a renderer found
// wanting is dropped, not the window. The window stays hidden until
// provider_init shows it, so the reader sees a single window appear.
bool make_presenter(const ProviderConfig& config) {
    const Uint32 flags = config.wait_vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const bool own_choice = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const bool made = (!own_choice && make_window(config, SDL_WINDOW_OPENGL)) ||
                      make_window(config, 0);  // no OpenGL at all, or the user's renderer
    if (!made) return false;
    win.renderer = SDL_CreateRenderer(win.window, -1, flags);
    if (!own_choice && (!win.renderer || renderer_is_software_gl())) {
        drop_renderer();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

// The display's refresh rate; the configured one (60 Hz) when the display does not say.
int refresh_rate(int fallback_hz) {
    SDL_DisplayMode mode{};
    int hz = 0;
    if (win.window && SDL_GetWindowDisplayMode(win.window, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = fallback_hz > 0 ? fallback_hz : 60;
    return hz;
}

int display_render_scale(const ProviderConfig& config) {
    SDL_DisplayMode mode{};
    const int display = win.window ? SDL_GetWindowDisplayIndex(win.window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return 1;
    // On a HiDPI display the window's drawable has more pixels than its size
    // in screen units; the display's mode is in those units.
    int units_w = 0, units_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(win.window, &units_w, &units_h);
    if (win.renderer) SDL_GetRendererOutputSize(win.renderer, &pixels_w, &pixels_h);
    else if (win.surface) pixels_w = win.surface->w;
    const double density = units_w > 0 && pixels_w > units_w ? double(pixels_w) / units_w : 1.0;
    return render_scale_for(config.width, config.height, int(mode.w * density), int(mode.h * density),
                            KIT_MAX_RENDER_SCALE);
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

}  // namespace sdl_provider

using namespace sdl_provider;

void provider_set_fullscreen(bool on) {
    if (!win.window || win.lost) return;
    const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full != on) toggle_fullscreen();
}
