// sound_decode.h — loading a WAV or MP3 file: read whole, checked by decoding
// it once, and kept as its bytes for the voices to decode while they play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/sound_stream.h"

// Longest playing time accepted, and the largest file read.
constexpr int MAX_SOUND_SECONDS = 30 * 60;
constexpr long long MAX_SOUND_FILE_BYTES = 64LL << 20;

// The loaded sound, or null when the file is missing, not a regular file, too
// large or too long, not a RIFF WAVE or MP3 (MPEG Layer III) file, does not
// decode, or holds no frame. A file that is there but refused gets one line on
// stderr.
std::shared_ptr<SoundData> decode_sound(const char* path);

// The same from bytes in memory (for tests and fuzzing; the sound keeps a
// copy); why (when given) says what was wrong.
std::shared_ptr<SoundData> decode_sound_from_memory(const uint8_t* data, size_t size, std::string* why = nullptr);
