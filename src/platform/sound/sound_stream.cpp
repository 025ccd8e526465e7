// sound_stream.cpp — decoding a sound while it plays, a window at a time.
#include "platform/sound/sound_stream.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>

#include "platform/sound/sndfile_memory.h"

static_assert(std::endian::native == std::endian::little, "WAV samples are copied as the host reads them");

namespace {

// A voice's window: about 43 ms at 48 kHz, refilled a block at a time.
constexpr int WINDOW_FRAMES = SOUND_WINDOW_FRAMES;
// An uneven sound's ring: 2.7 s at 48 kHz, ample for pumps at least every
// 100 ms (the longest the desktop's idle pump blocks); 1 MB a voice.
constexpr int RING_FRAMES = 131072;
// Frames an uneven sound decodes ahead at a time, outside the audio lock.
constexpr int STAGING_FRAMES = 8192;
// One block of the file's own samples, whatever its channel count.
constexpr int SCRATCH_SAMPLES = 4096;

// A sample that is not a finite number (NaN fails the comparison) is silence.
float finite_or_silence(float s) { return std::fabs(s) <= FLT_MAX ? s : 0.0f; }

template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Converts each sample of type T with to_float. The loops over a multiple of
// eight samples, with in and out known apart, are what lets the compiler
// vectorise them at the project's -O2.
template <class T, class F>
void convert_each(const uint8_t* __restrict in, size_t samples, float* __restrict out, F to_float) {
    const size_t bulk = samples & ~size_t(7);
    for (size_t i = 0; i < bulk; ++i) out[i] = to_float(load<T>(in + sizeof(T) * i));
    for (size_t i = bulk; i < samples; ++i) out[i] = to_float(load<T>(in + sizeof(T) * i));
}

void silence_non_finite(float* s, size_t samples) {
    for (size_t i = 0; i < samples; ++i) s[i] = finite_or_silence(s[i]);
}

bool float_coded(SoundCodec codec) { return codec == SoundCodec::float_32 || codec == SoundCodec::float_64; }

// Uncompressed WAV data, converted as the voice reaches it.
class PcmStream final : public SoundStream {
public:
    PcmStream(std::shared_ptr<const SoundData> sound, bool loop) : SoundStream(std::move(sound), loop) {}

protected:
    int decode(float* stereo, int frames) override {
        const SoundData& s = sound();
        const size_t frame_bytes = size_t(sample_bytes(s.codec)) * s.channels;
        const int n = int(std::min<int64_t>(frames, s.frame_count - at_));
        const uint8_t* in = s.file.data() + s.data_offset + size_t(at_) * frame_bytes;
        at_ += n;
        if (s.channels == 2) {
            // Stereo converts straight into place; integers are always finite.
            convert_samples(s.codec, in, 2 * size_t(n), stereo);
            if (float_coded(s.codec)) silence_non_finite(stereo, 2 * size_t(n));
            return n;
        }
        for (int done = 0; done < n;) {
            const int k = std::min(n - done, scratch_frames());
            convert_samples(s.codec, in + size_t(done) * frame_bytes, size_t(k) * s.channels, scratch_.data());
            fold_to_stereo(scratch_.data(), k, s.channels, stereo + 2 * size_t(done));
            done += k;
        }
        return n;
    }
    void rewind() override { at_ = 0; }

private:
    int64_t at_ = 0;  // the next frame to convert
};

// Any coding libsndfile knows, through a handle of the voice's own.
class SndfileStream final : public SoundStream {
public:
    SndfileStream(std::shared_ptr<const SoundData> sound, bool loop)
        : SoundStream(sound, loop), file_(sound->file.data(), sound->file.size()) {}
    bool opened() const { return file_.get() && file_.info().channels == sound().channels; }

protected:
    int decode(float* stereo, int frames) override {
        int done = 0;
        while (done < frames) {
            const int want = std::min(frames - done, scratch_frames());
            const sf_count_t got = sf_readf_float(file_.get(), scratch_.data(), want);
            if (got <= 0) break;
            fold_to_stereo(scratch_.data(), int(got), sound().channels, stereo + 2 * size_t(done));
            done += int(got);
        }
        return done;
    }
    // A failed seek leaves the decoder at the end: the next pass is silence.
    void rewind() override { sf_seek(file_.get(), 0, SEEK_SET); }

private:
    SndFile file_;
};

}  // namespace

int sample_bytes(SoundCodec codec) {
    switch (codec) {
        case SoundCodec::pcm_u8: return 1;
        case SoundCodec::pcm_16: return 2;
        case SoundCodec::pcm_24: return 3;
        case SoundCodec::pcm_32:
        case SoundCodec::float_32: return 4;
        case SoundCodec::float_64: return 8;
        case SoundCodec::sndfile: break;
    }
    return 0;
}

// The arithmetic is libsndfile's, step for step (an integer made float, then
// scaled by a float power of two), so both give the same bits; a sound loads
// with the direct coding only after the two agreed on every sample.
void convert_samples(SoundCodec codec, const uint8_t* in, size_t samples, float* out) {
    constexpr float BY_U8 = 1.0f / 0x80, BY_16 = 1.0f / 0x8000, BY_32 = 1.0f / 2147483648.0f;
    switch (codec) {
        case SoundCodec::pcm_u8:
            convert_each<uint8_t>(in, samples, out, [](uint8_t v) { return float(int(v) - 128) * BY_U8; });
            break;
        case SoundCodec::pcm_16:
            convert_each<int16_t>(in, samples, out, [](int16_t v) { return float(v) * BY_16; });
            break;
        case SoundCodec::pcm_24:
            for (size_t i = 0; i < samples; ++i) {
                const uint8_t* p = in + 3 * i;
                out[i] = float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24)) * BY_32;
            }
            break;
        case SoundCodec::pcm_32:
            convert_each<int32_t>(in, samples, out, [](int32_t v) { return float(v) * BY_32; });
            break;
        case SoundCodec::float_32: std::memcpy(out, in, samples * sizeof(float)); break;
        case SoundCodec::float_64: convert_each<double>(in, samples, out, [](double v) { return float(v); }); break;
        case SoundCodec::sndfile: std::fill(out, out + samples, 0.0f); break;
    }
}

void fold_to_stereo(const float* __restrict in, int frames, int channels, float* __restrict out) {
    if (channels == 1) {
        for (int f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = finite_or_silence(in[f]);
        return;
    }
    if (channels == 2) {
        for (int i = 0; i < 2 * frames; ++i) out[i] = finite_or_silence(in[i]);
        return;
    }
    const float share = 0.5f * float(channels - 2);
    for (int f = 0; f < frames; ++f) {
        const float* s = in + size_t(f) * channels;
        float rest = 0;
        for (int c = 2; c < channels; ++c) rest += finite_or_silence(s[c]);
        // Huge finite samples can still add up past the float range.
        out[2 * f] = finite_or_silence((finite_or_silence(s[0]) + 0.5f * rest) / (1 + share));
        out[2 * f + 1] = finite_or_silence((finite_or_silence(s[1]) + 0.5f * rest) / (1 + share));
    }
}

// ---------------------------------------------------------------- the stream

SoundStream::SoundStream(std::shared_ptr<const SoundData> sound, bool loop)
    : scratch_(size_t(std::max(SCRATCH_SAMPLES, sound->channels))),
      sound_(std::move(sound)),
      loop_(loop),
      left_in_pass_(sound_->frame_count),
      window_(2 * size_t(WINDOW_FRAMES)) {
    if (sound_->uneven) {
        ring_.resize(2 * size_t(RING_FRAMES));
        staging_.resize(2 * size_t(STAGING_FRAMES));
    }
}

std::unique_ptr<SoundStream> SoundStream::open(std::shared_ptr<const SoundData> sound, bool loop) {
    if (!sound || sound->channels < 1 || sound->frame_count <= 0) return nullptr;
    try {
        std::unique_ptr<SoundStream> stream;
        if (sound->codec == SoundCodec::sndfile) {
            auto s = std::make_unique<SndfileStream>(sound, loop);
            if (!s->opened()) return nullptr;
            stream = std::move(s);
        } else {
            // The loader measured the data; a sound that claims more than its bytes is refused all the same.
            const size_t frame_bytes = size_t(sample_bytes(sound->codec)) * sound->channels;
            const size_t room = sound->file.size() - std::min(sound->data_offset, sound->file.size());
            if (size_t(sound->frame_count) > room / frame_bytes) return nullptr;
            stream = std::make_unique<PcmStream>(sound, loop);
        }
        // The first block (and the whole ring of an uneven sound) decoded
        // here rather than on the audio thread.
        while (stream->ahead_room() > 0) {
            const int asked = std::min(stream->ahead_room(), stream->ahead_block());
            stream->commit_ahead(stream->decode_ahead(asked), asked);
        }
        stream->cover(0, 0);
        return stream;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int SoundStream::read(float* stereo, int frames) {
    int got = 0;
    while (got < frames) {
        if (left_in_pass_ == 0) {
            if (!loop_) break;
            rewind();
            left_in_pass_ = sound_->frame_count;
        }
        const int want = int(std::min<int64_t>(frames - got, left_in_pass_));
        const int decoded = decode(stereo + 2 * size_t(got), want);
        // A decoder that gives out early (it did not when the sound loaded)
        // plays silence to the end of the pass, so the length holds.
        std::fill(stereo + 2 * size_t(got + std::max(decoded, 0)), stereo + 2 * size_t(got + want), 0.0f);
        got += want;
        left_in_pass_ -= want;
    }
    return got;
}

int SoundStream::fetch(float* stereo, int frames) {
    if (ring_.empty()) return read(stereo, frames);
    const int n = std::min(frames, ring_frames_);
    const int ring_size = int(ring_.size() / 2);
    const int first_part = std::min(n, ring_size - ring_start_);
    std::memcpy(stereo, ring_.data() + 2 * size_t(ring_start_), 2 * size_t(first_part) * sizeof(float));
    std::memcpy(stereo + 2 * size_t(first_part), ring_.data(), 2 * size_t(n - first_part) * sizeof(float));
    ring_start_ = (ring_start_ + n) % ring_size;
    ring_frames_ -= n;
    return n;
}

int64_t SoundStream::ready() const {
    return ring_.empty() || ahead_ended_ ? INT64_MAX : ring_frames_;
}

int SoundStream::ahead_room() const {
    return ring_.empty() || ahead_ended_ ? 0 : int(ring_.size() / 2) - ring_frames_;
}

int SoundStream::decode_ahead(int frames) {
    return read(staging_.data(), std::clamp(frames, 0, ahead_block()));
}

void SoundStream::commit_ahead(int decoded, int asked) {
    const int ring_size = int(ring_.size() / 2);
    decoded = std::clamp(decoded, 0, ring_size - ring_frames_);
    for (int done = 0; done < decoded;) {
        const int at = (ring_start_ + ring_frames_) % ring_size;
        const int n = std::min(decoded - done, ring_size - at);
        std::memcpy(ring_.data() + 2 * size_t(at), staging_.data() + 2 * size_t(done), 2 * size_t(n) * sizeof(float));
        ring_frames_ += n;
        done += n;
    }
    if (decoded < asked) ahead_ended_ = true;
}

bool SoundStream::cover(int64_t from, int64_t to) {
    starved_ = false;
    if (to < end()) return true;
    const int capacity = WINDOW_FRAMES;
    if (from < first_ || to < from || to - from >= capacity) return false;
    // An uneven sound's ring may not hold the frames yet: the voice waits for
    // the next pump rather than the audio thread decoding them.
    if (to - end() + 1 > ready()) {
        starved_ = true;
        return false;
    }
    if (from < end()) {
        // Keep the frames from `from` on and decode after them.
        const int keep = int(end() - from);
        std::memmove(window_.data(), window_.data() + 2 * size_t(from - first_), 2 * size_t(keep) * sizeof(float));
        window_frames_ = keep;
    } else {
        // A step of more than a window (a voice far above the device's rate): decode past the gap.
        for (int64_t skip = from - end(); skip > 0;) {
            const int n = fetch(window_.data(), int(std::min<int64_t>(skip, capacity)));
            if (n == 0) break;
            skip -= n;
        }
        window_frames_ = 0;
    }
    first_ = from;
    window_frames_ += fetch(window_.data() + 2 * size_t(window_frames_), capacity - window_frames_);
    return to < end();
}

size_t SoundStream::held_bytes() const {
    return sizeof(*this) +
           (window_.capacity() + scratch_.capacity() + ring_.capacity() + staging_.capacity()) * sizeof(float);
}
