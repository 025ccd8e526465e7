// sound.cpp — a sound file through the kit's decoder from memory (RIFF WAVE,
// MP3): refused or decoded to stereo float within the limits, never a read out
// of bounds.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/sound_decode.h"

namespace {

constexpr size_t input_cap = size_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > input_cap) return 0;
    std::string why;
    const auto sound = decode_sound_from_memory(data, size, &why);
    if (!sound) return 0;
    if (sound->rate <= 0 || sound->samples.size() % 2 != 0 || sound->frames() < 1) std::abort();
    if (sound->frames() > MAX_SOUND_FRAMES) std::abort();
    if (sound->frames() / sound->rate > MAX_SOUND_SECONDS) std::abort();
    return 0;
}
