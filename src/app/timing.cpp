// timing.cpp — the program's own polling primitives over the kit's input and clock.
#include "app/timing.h"

#include "app/shell.h"
#include "app/text_out/text_out.h"
#include "platform/kit.h"

namespace {

// Milliseconds from t0 to now on the 31-bit clock, right across its wrap to 0.
int elapsed_since(int t0, int now) { return int((unsigned(now) - unsigned(t0)) & 0x7FFFFFFFu); }

}  // namespace

void serve_close_request() {
    if (kit_close_requested()) end_program();
}

int pump_messages() {
    const int result = kit_pump();
    text_out_pump();
    serve_close_request();
    return result;
}

int pump_messages_until(int deadline_ms) {
    const int result = kit_pump_until(deadline_ms);
    text_out_pump();
    serve_close_request();
    return result;
}

int mouse_in_rect(int x1, int y1, int x2, int y2) {
    if (!kit_window_active()) return 0;
    int x = 0, y = 0;
    kit_mouse_position(&x, &y);
    return x1 <= x && x <= x2 && y1 <= y && y <= y2 ? 1 : 0;
}

void wait_ms(int ms) {
    if (ms <= 0) return;
    const int t0 = kit_now_ms();
    // The pump may block for input while the program waits; the deadline keeps
    // it from carrying the wait past its end.
    const int deadline = int((unsigned(t0) + unsigned(ms)) & 0x7FFFFFFFu);
    while (elapsed_since(t0, kit_now_ms()) < ms) {
        if (pump_messages_until(deadline) == -1) return;
    }
}

void wait_mouse_release() {
    while (kit_mouse_buttons() & KIT_MOUSE_LEFT) pump_messages();
}
