// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/headless.h"

// Keeps no sound state: the kit_ functions with a result return -1 whatever their arguments, the
// headless queries give zero or an empty voice, and the rest do nothing.
int kit_load_sound(const char* path) { return -1; }
void kit_play_sound(int handle, int mode) {}
void kit_set_sound_volume(int handle, int volume) {}
void kit_stop_sound(int handle) {}
void kit_delete_sound(int handle) {}
int kit_sound_playing(int handle) { return -1; }
int kit_sound_volume(int handle) { return -1; }
int kit_volume_gain_hundredths_db(int volume) { return -1; }
void mixer_open(int device_rate) {}
void mixer_close() {}
// Called on SDL's audio thread; frames counts stereo pairs, so 8192 bytes of float output arrive
// as 1024.
void mixer_render(float* out, int frames) {}
int headless_voice_count() { return 0; }
HeadlessVoice headless_voice(int) { return {}; }
int headless_last_wait_ms() { return 0; }
void sound_init() {}
void sound_shutdown() {}
