// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"

void kit_set_graphics_mode(int width, int height, int bits, int refresh_hz) {}
void kit_set_windowed(int windowed) {}
void kit_set_wait_vsync(int wait) {}
void kit_set_run_always(int run_always) {}
void kit_set_window_title(const char* title) {}
void kit_set_close_disabled(int disabled) {}
int kit_init() { return -1; }
void kit_end() {}
[[noreturn]] void kit_exit(int status) { std::abort(); }
void kit_flip() {}
int kit_pump() { return -1; }
int kit_key_held(int code) { return -1; }
int kit_mouse_buttons() { return -1; }
void kit_mouse_position(int* x, int* y) {}
int kit_window_active() { return -1; }
int kit_close_requested() { return -1; }
void kit_wait_any_input() {}
int kit_now_ms() { return -1; }
void kit_note_work() {}
uint64_t kit_work_count() { return 0; }
