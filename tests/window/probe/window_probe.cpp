// window_probe — a small program on the desktop provider for the window tests.
//
//   window_probe [--scale N] [--fullscreen] [--icon] [--verbose] [--render-scale K] [--stripes]
//       Opens an 800x600 drawing area in a window titled "Velmora probe" (N
//       times as large, or fullscreen; with a 16 x 16 icon of one colour,
//       0xFF2080C0; drawn at render scale K), shows a known picture in two
//       flips (the second changes only a small rectangle), or with --stripes
//       one flip of upright stripes in the kit's own pixels (every third
//       column white, the others black), then reports what the kit reads
//       every 30 ms on stdout until the window is closed:
//         pos X Y active A buttons B return R enter E space S shift L any N wheel W
//       A press of A toggles the title between "Velmora probe" and
//       "Velmora probe - AUTO", as the player's auto mode does.
//   window_probe latency ROUNDS
//       Waits at the engine's page wait while a second connection to the X
//       server presses and lets go of Return (through XTEST, as xdotool does)
//       every 300 ms; prints "latency_ms L" for each round, the time from the
//       release being sent to the wait returning.
//   window_probe pacing PICTURE
//       In a game folder (the working directory): start-up, then the "jp3"
//       cross-fade to PICTURE (composed without dimming, so without a fade of
//       its own) and one fade_in_scene, timed; then wait_ms(1), (7) and (20)
//       twenty times each. Prints "jp3_ms J fade_ms F wait_over_min_ms A
//       wait_over_max_ms B".
//   window_probe destroy WINDOW_ID
//       Destroys another client's window (XDestroyWindow), as a stray tool could.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/layers.h"
#include "app/shell.h"
#include "app/timing.h"
#include "commands/dispatch.h"
#include "commands/pictures.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "text/waits.h"

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// ---------------------------------------------------------------- report mode

// A no-alpha surface of one colour, drawn opaque at (x, y) on the back buffer.
void paint(int x, int y, int w, int h, KitColor colour) {
    int s = kit_make_surface(w, h, 0);
    kit_set_draw_target(s);
    kit_fill_box(0, 0, w, h, colour);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image(x, y, s, 0);
    kit_delete_image(s);
}

void show_test_picture() {
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    paint(0, 0, 800, 600, kit_color(200, 40, 40));
    paint(700, 550, 100, 50, kit_color(40, 40, 200));
    kit_flip();
    paint(0, 0, 10, 10, kit_color(255, 255, 255));  // only this reaches the second upload
    kit_flip();
}

// Every third column of the kit's pixels white, the rest black: a game pixel
// at render scale 3 holds one white column and two black ones.
void show_stripes() {
    const int layer = kit_make_surface(800, 600, 0);
    Surface* s = kit_surface(layer);
    for (int y = 0; s && y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) s->px[size_t(y) * s->w + x] = x % 3 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image(0, 0, layer, 0);
    kit_delete_image(layer);
    kit_flip();
}

bool stripes = false;

int wheel_total = 0;

void report() {
    int x = 0, y = 0;
    kit_mouse_position(&x, &y);
    wheel_total += kit_take_wheel();
    std::printf("pos %d %d active %d buttons %d return %d enter %d space %d shift %d any %d wheel %d\n",
                x, y, kit_window_active(), kit_mouse_buttons(), kit_key_held(KIT_KEY_RETURN),
                kit_key_held(KIT_KEY_NUMPAD_ENTER), kit_key_held(KIT_KEY_SPACE),
                kit_key_held(KIT_KEY_LSHIFT), provider_any_input_held(), wheel_total);
    std::fflush(stdout);
}

void configure(const char* title) {
    kit_set_graphics_mode(800, 600, 32, 60);
    kit_set_windowed(1);
    kit_set_wait_vsync(1);
    kit_set_run_always(1);
    kit_set_window_title(title);
    kit_set_close_disabled(1);
}

int report_mode() {
    configure("Velmora probe");
    if (kit_init() != 0) return -1;
    if (stripes) show_stripes();
    else show_test_picture();
    int last = kit_now_ms();
    bool a_held = false, auto_title = false;
    while (!kit_close_requested()) {
        if (kit_pump() == -1) break;
        const bool a = kit_key_held(KIT_KEY_A) != 0;
        if (a && !a_held) {
            auto_title = !auto_title;
            kit_set_window_title(auto_title ? "Velmora probe - AUTO" : "Velmora probe");
        }
        a_held = a;
        if (((kit_now_ms() - last) & 0x7FFFFFFF) >= 30) {
            last = kit_now_ms();
            report();
        }
    }
    std::printf("closed\n");
    kit_end();
    return 0;
}

// ---------------------------------------------------------------- X from outside

// The few Xlib and XTEST calls the probe makes on a connection of its own,
// looked up by name so the probe needs no development files.
struct Xlib {
    void* x11 = nullptr;
    void* xtst = nullptr;
    void* (*open_display)(const char*) = nullptr;
    int (*close_display)(void*) = nullptr;
    int (*flush)(void*) = nullptr;
    int (*sync)(void*, int) = nullptr;
    unsigned char (*keysym_to_keycode)(void*, unsigned long) = nullptr;
    int (*destroy_window)(void*, unsigned long) = nullptr;
    int (*fake_key)(void*, unsigned, int, unsigned long) = nullptr;

    bool load() {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11) return false;
        open_display = reinterpret_cast<decltype(open_display)>(dlsym(x11, "XOpenDisplay"));
        close_display = reinterpret_cast<decltype(close_display)>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        keysym_to_keycode = reinterpret_cast<decltype(keysym_to_keycode)>(dlsym(x11, "XKeysymToKeycode"));
        destroy_window = reinterpret_cast<decltype(destroy_window)>(dlsym(x11, "XDestroyWindow"));
        if (xtst) fake_key = reinterpret_cast<decltype(fake_key)>(dlsym(xtst, "XTestFakeKeyEvent"));
        return open_display && close_display && flush && sync && keysym_to_keycode && destroy_window;
    }
};

int destroy_mode(const char* id) {
    Xlib x;
    if (!x.load()) return 2;
    void* display = x.open_display(nullptr);
    if (!display) return 2;
    x.destroy_window(display, std::strtoul(id, nullptr, 0));
    x.sync(display, 0);
    x.close_display(display);
    return 0;
}

// ---------------------------------------------------------------- latency mode

int latency_mode(int rounds) {
    Xlib x;
    if (!x.load() || !x.fake_key) {
        std::fprintf(stderr, "no XTEST\n");
        return 2;
    }
    configure("Velmora probe");
    if (kit_init() != 0) return -1;
    show_test_picture();
    kit_set_blend(KIT_BLEND_ALPHA, 255);

    std::atomic<double> released_at{0};
    std::thread presser([&] {
        void* display = x.open_display(nullptr);
        if (!display) return;
        const unsigned keycode = x.keysym_to_keycode(display, 0xff0d);  // Return
        for (int i = 0; i < rounds; ++i) {
            usleep(300000);
            x.fake_key(display, keycode, 1, 0);
            x.flush(display);
            usleep(40000);
            released_at = now_ms();
            x.fake_key(display, keycode, 0, 0);
            x.flush(display);
        }
        x.close_display(display);
    });
    for (int i = 0; i < rounds; ++i) {
        wait_page();
        const double returned_at = now_ms();
        std::printf("latency_ms %.3f\n", returned_at - released_at.load());
        std::fflush(stdout);
    }
    presser.join();
    kit_end();
    return 0;
}

// ---------------------------------------------------------------- pacing mode

int pacing_mode(const char* picture) {
    if (start_up() != 0) return -1;
    // Gone from the grid's first tick, as a player would be after start-up.
    for (int i = 0; i < 5; ++i) present_frame();

    dim_flag = 0;  // composed without dimming: no fade of its own after the cross-fade
    double t0 = now_ms();
    run_picture_command("jp3", picture, true);
    const double jp3 = now_ms() - t0;

    t0 = now_ms();
    fade_in_scene();
    const double fade = now_ms() - t0;

    // wait_ms against the monotonic clock, measured from a millisecond edge of
    // the kit's clock so that a wait can be seen to end early.
    double least = 1e9, most = -1e9;
    for (int ms : {1, 7, 20}) {
        for (int i = 0; i < 20; ++i) {
            const int edge = kit_now_ms();
            while (kit_now_ms() == edge) {
            }
            const double start = now_ms();
            wait_ms(ms);
            const double over = now_ms() - start - ms;
            least = std::min(least, over);
            most = std::max(most, over);
        }
    }
    std::printf("jp3_ms %.0f fade_ms %.0f wait_over_min_ms %.3f wait_over_max_ms %.3f\n", jp3, fade,
                least, most);
    std::fflush(stdout);
    kit_end();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "latency") return latency_mode(argc > 2 ? std::atoi(argv[2]) : 10);
    if (mode == "pacing" && argc > 2) return pacing_mode(argv[2]);
    if (mode == "destroy" && argc > 2) return destroy_mode(argv[2]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) kit_set_window_scale(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--fullscreen") == 0) kit_set_fullscreen(1);
        if (std::strcmp(argv[i], "--verbose") == 0) kit_set_verbose(1);
        if (std::strcmp(argv[i], "--render-scale") == 0 && i + 1 < argc) kit_set_render_scale(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--stripes") == 0) stripes = true;
        if (std::strcmp(argv[i], "--icon") == 0) {
            static const std::vector<uint32_t> icon(16 * 16, 0xFF2080C0u);
            kit_set_window_icon(icon.data(), 16, 16);
        }
    }
    return report_mode();
}
