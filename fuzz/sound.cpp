// sound.cpp — a sound file through the kit's decoder from memory (RIFF WAVE,
// MP3): refused, or loaded within the limits and then played through a voice's
// decoder from start to end, never a read out of bounds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/sound/sound_decode.h"

namespace {

constexpr size_t input_cap = size_t(1) << 20;
// A voice asks for a callback's worth of frames at a time.
constexpr int64_t frames_per_step = 1024;
// Enough steps to play any sound a capped input decodes to, with room for a loop.
constexpr int max_steps = 1 << 16;

// Plays the sound through its own decoder as a voice would; every frame handed
// out must be finite.
void play_through(const std::shared_ptr<SoundData>& sound) {
    auto stream = SoundStream::open(sound, false);
    if (!stream) return;
    int64_t at = 0;
    for (int step = 0; step < max_steps && at < sound->frames(); ++step) {
        if (stream->decodes_ahead()) {
            const int room = std::min(stream->ahead_room(), stream->ahead_block());
            const int got = stream->decode_ahead(room);
            stream->commit_ahead(got, room);
        }
        const int64_t to = std::min(at + frames_per_step, sound->frames()) - 1;
        if (!stream->cover(at, to)) {
            if (stream->starved()) continue;
            return;  // the bytes gave out before the counted length
        }
        const float* w = stream->window();
        for (int64_t f = at; f <= to; ++f)
            if (!std::isfinite(w[2 * (f - stream->first())]) || !std::isfinite(w[2 * (f - stream->first()) + 1]))
                std::abort();
        at = to + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > input_cap) return 0;
    std::string why;
    const auto sound = decode_sound_from_memory(data, size, &why);
    if (!sound) return 0;
    if (sound->rate <= 0 || sound->channels < 1 || sound->frames() < 1) std::abort();
    if (sound->frames() / sound->rate > MAX_SOUND_SECONDS) std::abort();
    play_through(sound);
    return 0;
}
