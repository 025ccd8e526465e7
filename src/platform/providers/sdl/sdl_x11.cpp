// sdl_x11.cpp — what the desktop provider needs from Xlib beyond SDL: the
// pointer in one round trip, a wait on the connection itself (one system call
// where SDL's own wait makes a dozen), and error handlers that turn a lost
// window or a lost display into an orderly end instead of Xlib's exit(1).
//
// Xlib is reached through the copy SDL already loaded (by name, never linked),
// so the provider still runs where SDL uses another video driver.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/kit.h"
#include "platform/providers/sdl/sdl_desktop.h"

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using QueryPointerFn = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*,
                                unsigned int*);
using SetErrorHandlerFn = XErrorHandler (*)(XErrorHandler);
using SetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);
using GetErrorTextFn = int (*)(Display*, int, char*, int);
using DisplayFn = int (*)(Display*);

struct X11Link {
    void* library = nullptr;
    QueryPointerFn query_pointer = nullptr;
    SetErrorHandlerFn set_error_handler = nullptr;
    SetIOErrorHandlerFn set_io_error_handler = nullptr;
    GetErrorTextFn get_error_text = nullptr;
    DisplayFn connection_number = nullptr, flush = nullptr, queue_length = nullptr;
    Display* display = nullptr;
    int fd = -1;
    ::Window window = 0;
    bool verbose = false;
    void (*on_connection_lost)() = nullptr;
};

X11Link x11;
// Set from the error handler; read by the provider between its calls.
volatile bool window_lost = false;

int on_x_error(Display* display, XErrorEvent* e) {
    const bool about_window = e->resourceid == x11.window &&
                              (e->error_code == BadWindow || e->error_code == BadDrawable);
    if (about_window) window_lost = true;
    if (x11.verbose) {
        char text[160] = "";
        if (x11.get_error_text) x11.get_error_text(display, e->error_code, text, sizeof text);
        std::fprintf(stderr, "X error: %s (request %d, resource 0x%lx)\n", text, int(e->request_code),
                     static_cast<unsigned long>(e->resourceid));
    }
    return 0;
}

[[noreturn]] int on_x_io_error(Display*) {
    if (x11.on_connection_lost) x11.on_connection_lost();
    std::fflush(nullptr);
    _exit(0);
}

template <typename Fn>
Fn symbol(const char* name) {
    return reinterpret_cast<Fn>(SDL_LoadFunction(x11.library, name));
}

}  // namespace

void x11_attach(SDL_Window* window, bool verbose, void (*on_connection_lost)()) {
    x11_detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x11.library = SDL_LoadObject("libX11.so.6");
    if (!x11.library) return;
    x11.query_pointer = symbol<QueryPointerFn>("XQueryPointer");
    x11.set_error_handler = symbol<SetErrorHandlerFn>("XSetErrorHandler");
    x11.set_io_error_handler = symbol<SetIOErrorHandlerFn>("XSetIOErrorHandler");
    x11.get_error_text = symbol<GetErrorTextFn>("XGetErrorText");
    x11.connection_number = symbol<DisplayFn>("XConnectionNumber");
    x11.flush = symbol<DisplayFn>("XFlush");
    x11.queue_length = symbol<DisplayFn>("XQLength");
    x11.display = info.info.x11.display;
    if (x11.connection_number && x11.flush && x11.queue_length)
        x11.fd = x11.connection_number(x11.display);
    x11.window = info.info.x11.window;
    x11.verbose = verbose;
    x11.on_connection_lost = on_connection_lost;
    window_lost = false;
    // SDL installed its own error handler when its video started, which hands
    // every error on to Xlib's default, and that exits. Ours replaces it; the
    // handlers SDL sets around single calls still come first and give it back.
    if (x11.set_error_handler) x11.set_error_handler(on_x_error);
    if (x11.set_io_error_handler) x11.set_io_error_handler(on_x_io_error);
}

void x11_detach() {
    // The handlers stay: they stay correct for as long as the display is open,
    // and SDL puts Xlib's own back before it closes it.
    if (x11.library) SDL_UnloadObject(x11.library);
    x11 = X11Link{};
}

bool x11_query_pointer(int* x, int* y, int* buttons) {
    if (!x11.query_pointer) return false;
    if (window_lost) return true;  // the last reading stands
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen; the last reading stands then.
    if (!x11.query_pointer(x11.display, x11.window, &root, &child, &root_x, &root_y, &win_x, &win_y,
                           &mask))
        return true;
    *x = win_x;
    *y = win_y;
    *buttons = (mask & Button1Mask ? KIT_MOUSE_LEFT : 0) | (mask & Button3Mask ? KIT_MOUSE_RIGHT : 0) |
               (mask & Button2Mask ? KIT_MOUSE_MIDDLE : 0);
    return true;
}

bool x11_window_lost() { return window_lost; }

int x11_wait_readable(int64_t timeout_us, bool flush) {
    if (x11.fd < 0) return -1;
    // Requests still in Xlib's buffer go out first (an answer may be what
    // wakes us); events Xlib already read in (while waiting for a reply) would
    // not make the connection readable again.
    if (flush) x11.flush(x11.display);
    if (x11.queue_length(x11.display) > 0) return 1;
    if (timeout_us < 0) timeout_us = 0;
    pollfd p{x11.fd, POLLIN, 0};
    timespec ts{time_t(timeout_us / 1000000), long(timeout_us % 1000000) * 1000};
    return ppoll(&p, 1, &ts, nullptr) > 0 ? 1 : 0;
}

#else  // no X11 in this SDL

void x11_attach(SDL_Window*, bool, void (*)()) {}
void x11_detach() {}
bool x11_query_pointer(int*, int*, int*) { return false; }
bool x11_window_lost() { return false; }
int x11_wait_readable(int64_t, bool) { return -1; }

#endif
