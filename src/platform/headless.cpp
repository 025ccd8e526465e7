// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/headless.h"

// Gives the provider and headless calls fixed results and keeps no state between them; the -1 from
// provider_init makes kit_init return -1 before raster, fonts or sound start.
int provider_init(const ProviderConfig& config) { return -1; }
void provider_end() {}
// kit_pump passes this -1 on as a window that is gone, and poll_input_until gives up on its first
// poll, so kit_wait_any_input returns at once.
int provider_pump() { return -1; }
void provider_present(const Surface& back) {}
int provider_key_held(int code) { return -1; }
int provider_mouse_buttons() { return -1; }
// Writes neither coordinate; kit_mouse_position starts both at 0 and so reports 0, 0.
void provider_mouse_position(int* x, int* y) {}
int provider_window_active() { return -1; }
int provider_close_requested() { return -1; }
int provider_any_input_held() { return -1; }
int provider_now_ms() { return -1; }
void provider_sleep_ms(int ms) {}
// Returning from a noreturn function is undefined, so the body ends in abort, which drops status.
[[noreturn]] void provider_exit(int status) { std::abort(); }
// Leaves the fields of out as the caller had them.
void provider_local_time(KitDateTime* out) {}
void provider_audio_lock() {}
void provider_audio_unlock() {}
void headless_reset() {}
void headless_fail_next_init(bool fail) {}
void headless_set_key(int code, bool held) {}
void headless_set_mouse(int x, int y) {}
void headless_set_buttons(int bits) {}
void headless_set_active(bool active) {}
void headless_request_close() {}
void headless_destroy_window() {}
void headless_set_pump_hook(std::function<void()> hook) {}
void headless_set_flip_hook(std::function<void()> hook) {}
void headless_set_clock(int ms) {}
int headless_clock() { return -1; }
int headless_flip_count() { return -1; }
int64_t headless_pump_count() { return 0; }
bool headless_window_open() { return false; }
std::string headless_window_title() { return {}; }
void headless_set_pump_limit(int64_t pumps) {}
bool headless_save_back_buffer_png(const char* path) { return false; }
void headless_set_local_time(const KitDateTime& t) {}
void provider_audio_start() {}
void provider_audio_stop() {}
