// sound_decode.h — a WAV or MP3 file decoded whole into stereo float.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mixer.h"

// Longest sound kept: 256 MiB of stereo float (about 11 minutes at 48 kHz).
// A longer file plays its beginning.
constexpr long long MAX_SOUND_FRAMES = (256LL << 20) / (2 * sizeof(float));
// Longest playing time accepted, and the largest file read.
constexpr int MAX_SOUND_SECONDS = 30 * 60;
constexpr long long MAX_SOUND_FILE_BYTES = 64LL << 20;

// The decoded sound, or null when the file is missing, not a regular file, too
// large or too long, not a RIFF WAVE or MP3 (MPEG Layer III) file, or holds no
// frame. A file that is there but refused gets one line on stderr.
std::shared_ptr<SoundData> decode_sound(const char* path);

// The same from bytes in memory (for tests and fuzzing); why (when given)
// says what was wrong.
std::shared_ptr<SoundData> decode_sound_from_memory(const uint8_t* data, size_t size, std::string* why = nullptr);
