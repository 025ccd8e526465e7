// sound.cpp — sound handles, the play modes and the decibel volume scale.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <new>

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_decode.h"

namespace {

constexpr int FULL_VOLUME = 255;
constexpr int SILENCE_HUNDREDTHS = -10000;  // -100 dB
// A wait gives up this long after the sound should have ended, should the
// device stop pulling samples.
constexpr int WAIT_SLACK_MS = 1000;

struct Sound {
    std::shared_ptr<const SoundData> data;
    int volume = FULL_VOLUME;  // as last set
    int channel = KIT_CHANNEL_EFFECTS;
};

struct SoundState {
    std::map<int, Sound> sounds;
    int next_handle = 1;  // 0 and -1 are never handles
    int last_wait_ms = 0;
};

SoundState state;

Sound* sound_of(int handle) {
    auto it = state.sounds.find(handle);
    return it == state.sounds.end() ? nullptr : &it->second;
}

float gain_of(int volume) {
    int hundredths = kit_volume_gain_hundredths_db(volume);
    if (hundredths <= SILENCE_HUNDREDTHS) return 0.0f;
    return float(std::pow(10.0, hundredths / 2000.0));
}

int elapsed_since(int start) { return (provider_now_ms() - start) & INT_MAX; }

// Pumps and polls about every millisecond until the voice has ended, the
// window is gone or a close was requested (a long effect must not hold the
// program past the close button). With no device running, nothing sounds, so
// the wait takes the sound's length by the clock instead.
void wait_for(uint64_t voice, const SoundData& data) {
    int start = provider_now_ms();
    int limit = data.length_ms() + (voice ? WAIT_SLACK_MS : 0);
    while (true) {
        if (kit_pump() == -1 || provider_close_requested()) break;
        if (voice && !mixer_voice_sounding(voice)) break;
        if (elapsed_since(start) >= limit) break;
        provider_sleep_ms(1);
    }
    state.last_wait_ms = elapsed_since(start);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void sound_init() {
    sound_shutdown();
    provider_audio_start();
}

void sound_shutdown() {
    provider_audio_stop();
    state = SoundState{};
}

void sound_pump() { mixer_pump(); }

// ---------------------------------------------------------------- the volume scale

int kit_volume_gain_hundredths_db(int volume) {
    if (volume <= 0) return SILENCE_HUNDREDTHS;
    volume = std::min(volume, FULL_VOLUME);
    // 50 log10(v / 255) dB, cut towards zero at the hundredth, and no lower than -100 dB.
    double hundredths = std::trunc(5000.0 * std::log10(volume / double(FULL_VOLUME)));
    return int(std::max(hundredths, double(SILENCE_HUNDREDTHS)));
}

// ---------------------------------------------------------------- handles

int kit_load_sound(const char* path) {
    auto data = decode_sound(path);
    if (!data || state.next_handle == INT_MAX) return -1;
    try {
        int handle = state.next_handle;
        state.sounds[handle].data = std::move(data);
        ++state.next_handle;
        return handle;
    } catch (const std::bad_alloc&) {
        return -1;  // no room for the handle: the sound is let go like any that cannot load
    }
}

void kit_play_sound(int handle, int mode) {
    Sound* s = sound_of(handle);
    if (!s) return;
    uint64_t voice = mixer_play(handle, s->data, gain_of(s->volume), mode == KIT_PLAY_LOOP, s->channel);
    if (mode == KIT_PLAY_WAIT) wait_for(voice, *s->data);
}

void kit_set_sound_volume(int handle, int volume) {
    Sound* s = sound_of(handle);
    if (!s) return;
    s->volume = volume;
    mixer_set_gain(handle, gain_of(volume));
}

void kit_set_sound_channel(int handle, int channel) {
    Sound* s = sound_of(handle);
    if (!s || channel < 0 || channel >= KIT_CHANNELS) return;
    s->channel = channel;
    mixer_set_channel(handle, channel);
}

void kit_set_channel_gain(int channel, float gain) { mixer_set_channel_gain(channel, gain); }
float kit_channel_gain(int channel) { return mixer_channel_gain(channel); }
void kit_set_channel_duck(int channel, float factor) { mixer_set_channel_duck(channel, factor); }
float kit_channel_duck(int channel) { return mixer_channel_duck(channel); }

void kit_stop_sound(int handle) {
    if (sound_of(handle)) mixer_stop(handle);
}

void kit_delete_sound(int handle) {
    if (!sound_of(handle)) return;
    mixer_stop(handle);
    state.sounds.erase(handle);
}

int kit_sound_playing(int handle) { return sound_of(handle) ? mixer_sounding(handle) : 0; }

int kit_sound_volume(int handle) {
    Sound* s = sound_of(handle);
    return s ? s->volume : -1;
}

// ---------------------------------------------------------------- for tests

int headless_voice_count() { return int(mixer_voices().size()); }

HeadlessVoice headless_voice(int index) {
    auto voices = mixer_voices();
    if (index < 0 || index >= int(voices.size())) return {};
    const VoiceInfo& v = voices[size_t(index)];
    Sound* s = sound_of(v.sound);
    return {v.sound, s ? s->volume : -1, v.looping, int(std::min<int64_t>(v.position, INT_MAX))};
}

int headless_last_wait_ms() { return state.last_wait_ms; }

int64_t headless_sound_bytes(int handle) {
    Sound* s = sound_of(handle);
    return s ? int64_t(s->data->held_bytes() + mixer_voice_bytes(handle)) : -1;
}
