// sound_decode.cpp — libsndfile decodes RIFF WAVE and MPEG Layer III alike.
#include "platform/sound_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// Rates outside these are no sound anyone recorded; a header that claims one
// would otherwise hold a wait for hours.
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 768000;

class SndFile {
public:
    explicit SndFile(const char* path) : file_(sf_open(path, SFM_READ, &info_)) {}
    ~SndFile() {
        if (file_) sf_close(file_);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }

private:
    SF_INFO info_{};
    SNDFILE* file_;
};

float finite_or_silence(float s) { return std::isfinite(s) ? s : 0.0f; }

// Appends frames of `channels` interleaved samples as stereo: mono to both
// sides, two as they are, more folded down with the first two leading.
void append_stereo(const float* in, long frames, int channels, std::vector<float>& out) {
    for (long f = 0; f < frames; ++f) {
        const float* s = in + size_t(f) * channels;
        float l = finite_or_silence(s[0]), r = l;
        if (channels >= 2) {
            r = finite_or_silence(s[1]);
            float rest = 0;
            for (int c = 2; c < channels; ++c) rest += finite_or_silence(s[c]);
            float share = 0.5f * float(channels - 2);
            l = (l + 0.5f * rest) / (1 + share);
            r = (r + 0.5f * rest) / (1 + share);
        }
        out.push_back(l);
        out.push_back(r);
    }
}

}  // namespace

std::shared_ptr<SoundData> decode_sound(const char* path) {
    if (!path) return nullptr;
    SndFile file(path);
    const SF_INFO& info = file.info();
    if (!file.get() || info.channels < 1 || info.samplerate < MIN_RATE || info.samplerate > MAX_RATE) return nullptr;
    auto sound = std::make_shared<SoundData>();
    sound->rate = info.samplerate;
    // The frame count of the header is not trusted: a truncated file has
    // fewer, so reading goes on until the decoder gives no more.
    const long chunk = std::max(1L, 65536L / info.channels);
    std::vector<float> buffer(size_t(chunk) * info.channels);
    long long total = 0;
    while (total < MAX_SOUND_FRAMES) {
        long want = long(std::min<long long>(chunk, MAX_SOUND_FRAMES - total));
        sf_count_t got = sf_readf_float(file.get(), buffer.data(), want);
        if (got <= 0) break;
        append_stereo(buffer.data(), long(got), info.channels, sound->samples);
        total += got;
    }
    if (total == 0) return nullptr;
    sound->samples.shrink_to_fit();
    return sound;
}
