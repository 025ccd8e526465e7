// window_probe — a small program on the desktop provider for the window tests.
// It opens an 800x600 window titled "Velmora probe", shows a known picture in
// two flips (the second changes only a small rectangle), then reports what the
// kit reads every 30 ms on stdout until the window is closed:
//   pos X Y active A buttons B return R enter E space S shift L any N
#include <cstdio>

#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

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

void report() {
    int x = 0, y = 0;
    kit_mouse_position(&x, &y);
    std::printf("pos %d %d active %d buttons %d return %d enter %d space %d shift %d any %d\n", x, y,
                kit_window_active(), kit_mouse_buttons(), kit_key_held(KIT_KEY_RETURN),
                kit_key_held(KIT_KEY_NUMPAD_ENTER), kit_key_held(KIT_KEY_SPACE),
                kit_key_held(KIT_KEY_LSHIFT), provider_any_input_held());
    std::fflush(stdout);
}

}  // namespace

int main() {
    kit_set_graphics_mode(800, 600, 32, 60);
    kit_set_windowed(1);
    kit_set_wait_vsync(1);
    kit_set_run_always(1);
    kit_set_window_title("Velmora probe");
    kit_set_close_disabled(1);
    if (kit_init() != 0) return -1;
    show_test_picture();
    int last = kit_now_ms();
    while (!kit_close_requested()) {
        if (kit_pump() == -1) break;
        if (((kit_now_ms() - last) & 0x7FFFFFFF) >= 30) {
            last = kit_now_ms();
            report();
        }
    }
    std::printf("closed\n");
    kit_end();
    return 0;
}
