// sound_decode.h — a WAV or MP3 file decoded whole into stereo float.
#pragma once

#include <memory>

#include "platform/mixer.h"

// Longest sound kept: 256 MiB of stereo float (about 11 minutes at 48 kHz).
// A longer file plays its beginning.
constexpr long long MAX_SOUND_FRAMES = (256LL << 20) / (2 * sizeof(float));

// The decoded sound, or null when the file cannot be decoded or holds no frame.
std::shared_ptr<SoundData> decode_sound(const char* path);
