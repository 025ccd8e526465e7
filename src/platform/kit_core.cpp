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
int kit_make_surface(int w, int h, int with_alpha) { return -1; }
int kit_make_image(int w, int h) { return -1; }
int kit_load_image(const char* path) { return -1; }
int kit_derive_image(int x, int y, int w, int h, int source) { return -1; }
void kit_delete_image(int handle) {}
int kit_image_size(int handle, int* w, int* h) { return -1; }
int kit_image_has_alpha(int handle) { return -1; }
void kit_set_color_key(int r, int g, int b) {}
void kit_set_draw_target(int handle) {}
int kit_draw_target() { return -1; }
void kit_clear_draw_target() {}
void kit_copy_target_to_image(int x1, int y1, int x2, int y2, int image) {}
void kit_set_blend(int mode, int alpha) {}
void kit_set_draw_brightness(int r, int g, int b) {}
void kit_draw_image(int x, int y, int handle, int transparent) {}
void kit_draw_image_part(int dx, int dy, int sx, int sy, int w, int h, int handle, int transparent) {}
void kit_draw_image_rotated(int cx, int cy, double scale, double angle, int handle, int transparent) {}
void kit_draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {}
void kit_fill_box(int x1, int y1, int x2, int y2, KitColor color) {}
void kit_blur_image(int handle, int width, int strength) {}
void kit_halve_image(int handle) {}
void kit_flip() {}
int kit_pump() { return -1; }
int kit_key_held(int code) { return -1; }
int kit_mouse_buttons() { return -1; }
void kit_mouse_position(int* x, int* y) {}
int kit_window_active() { return -1; }
int kit_close_requested() { return -1; }
void kit_wait_any_input() {}
int kit_now_ms() { return -1; }
int kit_file_open(const char* path) { return -1; }
int kit_file_size(const char* path) { return -1; }
void kit_file_seek(int handle, int offset) {}
int kit_file_read_byte(int handle) { return -1; }
void kit_file_close(int handle) {}
int kit_file_read_line(char* buffer, int limit, int handle) { return -1; }
int kit_parse_int(const char* text) { return -1; }
int kit_write_file(const char* path, const void* data, int size) { return -1; }
int kit_write_files(const KitFileWrite* files, int count) { return -1; }
int kit_bmp_size(int w, int h) { return -1; }
int kit_encode_bmp(int x1, int y1, int x2, int y2, uint8_t* out) { return -1; }
int kit_save_bmp(int x1, int y1, int x2, int y2, const char* path) { return -1; }
void kit_local_time(KitDateTime* out) {}
Surface* kit_surface(int handle) { return nullptr; }
