// mixer.h — the kit's own small mixer: voices over loaded sounds, rendering.
//
// The engine thread starts, stops and changes voices through the functions
// below, which take provider_audio_lock; the provider pulls samples with
// mixer_render (kit_internal.h), on its audio thread or on its virtual clock.
// mixer_open and mixer_close take no lock: the provider calls them while its
// device is not calling mixer_render.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/sound_stream.h"

// Voices a sound handle can have sounding at once; another play restarts the oldest.
constexpr int VOICES_PER_SOUND = 3;

// Whether a device (or the virtual one) pulls samples now.
bool mixer_running();
// Starts a sound from its first frame; the voice's id, or 0 when no device is
// running and so nothing can sound (or no decoder could be made for it).
// Makes the voice's decoder before it takes the lock.
uint64_t mixer_play(int sound, std::shared_ptr<const SoundData> data, float gain, bool loop, int channel = 0);
bool mixer_voice_sounding(uint64_t voice);
void mixer_stop(int sound);                 // every voice of the sound
void mixer_set_gain(int sound, float gain);  // every voice of the sound, at once
int mixer_sounding(int sound);               // voices of the sound sounding now
void mixer_set_channel(int sound, int channel);  // every voice of the sound, at once
// A channel's gain, over every voice on it; kept across mixer_open and
// mixer_close (the reader's volume outlives a device), back to 1 by
// mixer_reset_channels.
void mixer_set_channel_gain(int channel, float gain);
float mixer_channel_gain(int channel);
void mixer_reset_channels();
// A second factor over a channel's gain (the music lowered under speech);
// back to 1 by mixer_reset_channels too.
void mixer_set_channel_duck(int channel, float factor);
float mixer_channel_duck(int channel);
// Whether any voice sounds now (no lock: for the provider's own thread).
bool mixer_any_sounding();

struct VoiceInfo {
    int sound = 0;
    bool looping = false;
    int64_t position = 0;  // frames of the sound played since its start, within the loop
};
std::vector<VoiceInfo> mixer_voices();  // every voice sounding now, oldest first
// Decodes ahead for the voices of uneven sounds (engine thread, at every pump).
void mixer_pump();
// Memory of the decoders of the sound's voices (their libsndfile handles not counted).
size_t mixer_voice_bytes(int sound);
