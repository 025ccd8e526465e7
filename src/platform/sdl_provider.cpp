// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"

int provider_init(const ProviderConfig& config) { return -1; }
void provider_end() {}
int provider_pump() { return -1; }
void provider_present(const Surface& back) {}
int provider_key_held(int code) { return -1; }
int provider_mouse_buttons() { return -1; }
void provider_mouse_position(int* x, int* y) {}
int provider_window_active() { return -1; }
int provider_close_requested() { return -1; }
int provider_any_input_held() { return -1; }
int provider_now_ms() { return -1; }
void provider_sleep_ms(int ms) {}
[[noreturn]] void provider_exit(int status) { std::abort(); }
void provider_local_time(KitDateTime* out) {}
void provider_audio_lock() {}
void provider_audio_unlock() {}
void provider_audio_start() {}
void provider_audio_stop() {}
