// mixer.cpp — mixes the sounding voices into interleaved stereo float.
//
// Each voice steps through its sound at (sound rate / device rate) frames per
// output frame with linear interpolation, so a sound of any rate plays at its
// own pitch and length. A looping voice wraps seamlessly, interpolating from
// its last frame into its first.
//
// Sounds are decoded while they play: each voice reads the frames it needs
// from its own SoundStream window, which decodes the next block when the
// voice reaches its end. That happens inside mixer_render, so on the desktop
// provider the audio thread decodes; a block is a few tens of microseconds
// even for MP3, and the first block is decoded by mixer_play on the engine
// thread. A sound the loader found uneven is the exception: mixer_pump
// decodes it ahead on the engine thread, outside the lock, and the audio
// thread copies from its ring; should the ring run dry, the voice waits
// silent where it is until the next pump. Streams are made and freed on the
// engine thread only, outside the audio lock; the audio thread only reads
// through them.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <array>

#include "platform/kit_internal.h"

namespace {

// Two channels of three voices each is what the program uses; the rest is room.
constexpr int MAX_VOICES = 48;

struct Voice {
    std::unique_ptr<SoundStream> stream;  // its decoder, over the sound's bytes
    int sound = 0;
    uint64_t id = 0;  // 0: free
    double position = 0;  // frames into the sound, within the loop
    int64_t rounds = 0;   // times a looping voice went back to its start
    float gain = 1;
    int channel = 0;  // KitChannel
    bool loop = false;
    bool sounding = false;
};

struct Mixer {
    int rate = 0;  // 0 while closed
    std::array<Voice, MAX_VOICES> voices;
    uint64_t next_id = 1;  // also the start order: a lower id started earlier
};

Mixer mixer;

// The reader's gain per channel. A voice's samples are multiplied by its own
// gain and then by the factors of its channel; at 1 a factor is skipped, so a
// channel left at full gain gives exactly the samples it always gave. Further
// factors (a dip of the music under something else) multiply in here too.
float channel_gains[KIT_CHANNELS] = {1.0f, 1.0f};
// The second factor: the music lowered while the text is spoken.
float channel_ducks[KIT_CHANNELS] = {1.0f, 1.0f};

float voice_gain(const Voice& v) {
    if (v.channel < 0 || v.channel >= KIT_CHANNELS) return v.gain;
    float gain = v.gain;
    if (channel_gains[v.channel] != 1.0f) gain *= channel_gains[v.channel];
    if (channel_ducks[v.channel] != 1.0f) gain *= channel_ducks[v.channel];
    return gain;
}

class AudioLock {
public:
    AudioLock() { provider_audio_lock(); }
    ~AudioLock() { provider_audio_unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// The slot a new voice of the sound takes: a free one, unless the sound already
// sounds its full number of times, in which case its oldest voice restarts.
Voice& slot_for(int sound) {
    Voice* oldest_own = nullptr;
    Voice* free_slot = nullptr;
    Voice* oldest = &mixer.voices[0];
    int own = 0;
    for (Voice& v : mixer.voices) {
        if (v.sounding && v.sound == sound) {
            ++own;
            if (!oldest_own || v.id < oldest_own->id) oldest_own = &v;
        }
        if (!v.sounding && !free_slot) free_slot = &v;
        if (v.id < oldest->id) oldest = &v;
    }
    if (own >= VOICES_PER_SOUND) return *oldest_own;
    return free_slot ? *free_slot : *oldest;
}

// Adds one voice into out; false once a voice that does not loop has ended.
// The voice's sequence numbers its frames across loops (rounds * n + frame);
// its stream's window holds a run of them, decoded.
bool mix_voice(Voice& v, float* out, int frames, int device_rate) {
    SoundStream& stream = *v.stream;
    const int64_t n = stream.sound().frames();
    if (n <= 0) return false;
    const double step = double(stream.sound().rate) / device_rate;
    const float gain = voice_gain(v);
    double pos = v.position;
    int i = 0;
    while (i < frames) {
        // One frame in full: the end, a wrap, or a window to move on.
        int64_t i0 = int64_t(pos);
        if (i0 >= n) {
            if (!v.loop) {
                v.position = double(n);
                return false;
            }
            pos -= double(n) * double(i0 / n);
            v.rounds += i0 / n;
            i0 %= n;
        }
        // The frame after the last is the first again when looping, and itself otherwise.
        const int64_t at0 = v.rounds * n + i0;
        const int64_t at1 = i0 + 1 < n || v.loop ? at0 + 1 : at0;
        if (at1 >= stream.end() && !stream.cover(at0, at1)) {
            v.position = pos;
            return stream.starved();  // a voice waiting for its ring sounds on
        }
        const float* s = stream.window();
        const int64_t first = stream.first();
        const float* s0 = s + 2 * (at0 - first);
        const float* s1 = s + 2 * (at1 - first);
        float t = float(pos - double(i0));
        out[2 * i] += (s0[0] + (s1[0] - s0[0]) * t) * gain;
        out[2 * i + 1] += (s0[1] + (s1[1] - s0[1]) * t) * gain;
        pos += step;
        ++i;
        // Then every frame whose successor is in the window and in this round.
        const int64_t window_at = first - v.rounds * n;  // the frame of the round at the window's start
        const int64_t run_end = std::min(n - 1, stream.end() - v.rounds * n - 1);
        for (; i < frames; ++i) {
            const int64_t j = int64_t(pos);
            if (j >= run_end) break;
            const float* f = s + 2 * (j - window_at);
            t = float(pos - double(j));
            out[2 * i] += (f[0] + (f[2] - f[0]) * t) * gain;
            out[2 * i + 1] += (f[1] + (f[3] - f[1]) * t) * gain;
            pos += step;
        }
    }
    v.position = pos;
    return true;
}

// Decoders waiting to be freed once the audio lock is let go: one a voice at most.
using Released = std::array<std::unique_ptr<SoundStream>, MAX_VOICES>;

// Takes the decoders of voices that have ended, which render no more.
void take_ended(Released& released, size_t& count) {
    for (Voice& v : mixer.voices) {
        if (!v.sounding && v.stream) released[count++] = std::move(v.stream);
    }
}

}  // namespace

void mixer_open(int device_rate) {
    mixer = Mixer{};
    mixer.rate = std::max(0, device_rate);
}

void mixer_close() { mixer = Mixer{}; }

void mixer_render(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    if (mixer.rate <= 0) return;
    for (Voice& v : mixer.voices) {
        if (v.sounding && v.stream) v.sounding = mix_voice(v, out, frames, mixer.rate);
    }
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool mixer_any_sounding() {
    return std::any_of(mixer.voices.begin(), mixer.voices.end(),
                       [](const Voice& v) { return v.sounding; });
}

bool mixer_running() {
    AudioLock lock;
    return mixer.rate > 0;
}

uint64_t mixer_play(int sound, std::shared_ptr<const SoundData> data, float gain, bool loop, int channel) {
    if (!data || !mixer_running()) return 0;
    std::unique_ptr<SoundStream> stream = SoundStream::open(std::move(data), loop);
    if (!stream) return 0;
    Released released;  // freed after the lock
    size_t count = 0;
    AudioLock lock;
    if (mixer.rate <= 0) return 0;
    Voice& v = slot_for(sound);
    if (v.stream) released[count++] = std::move(v.stream);
    take_ended(released, count);
    v.stream = std::move(stream);
    v.sound = sound;
    v.id = mixer.next_id++;
    v.position = 0;
    v.rounds = 0;
    v.gain = gain;
    v.channel = channel;
    v.loop = loop;
    v.sounding = true;
    return v.id;
}

bool mixer_voice_sounding(uint64_t voice) {
    AudioLock lock;
    for (const Voice& v : mixer.voices) {
        if (v.id == voice) return v.sounding;
    }
    return false;
}

void mixer_stop(int sound) {
    Released released;  // freed after the lock
    size_t count = 0;
    AudioLock lock;
    for (Voice& v : mixer.voices) {
        if (v.sound != sound || v.id == 0) continue;
        if (v.stream) released[count++] = std::move(v.stream);
        v = Voice{};
    }
    take_ended(released, count);
}

void mixer_set_gain(int sound, float gain) {
    AudioLock lock;
    for (Voice& v : mixer.voices) {
        if (v.sound == sound) v.gain = gain;
    }
}

void mixer_set_channel(int sound, int channel) {
    AudioLock lock;
    for (Voice& v : mixer.voices) {
        if (v.sound == sound) v.channel = channel;
    }
}

void mixer_set_channel_gain(int channel, float gain) {
    if (channel < 0 || channel >= KIT_CHANNELS) return;
    if (!(gain >= 0.0f)) gain = 0.0f;  // NaN too
    AudioLock lock;
    channel_gains[channel] = std::min(gain, 1.0f);
}

float mixer_channel_gain(int channel) {
    return channel >= 0 && channel < KIT_CHANNELS ? channel_gains[channel] : 1.0f;
}

void mixer_reset_channels() {
    AudioLock lock;
    for (float& g : channel_gains) g = 1.0f;
    for (float& g : channel_ducks) g = 1.0f;
}

void mixer_set_channel_duck(int channel, float factor) {
    if (channel < 0 || channel >= KIT_CHANNELS) return;
    if (!(factor >= 0.0f)) factor = 0.0f;  // NaN too
    AudioLock lock;
    channel_ducks[channel] = std::min(factor, 1.0f);
}

float mixer_channel_duck(int channel) {
    return channel >= 0 && channel < KIT_CHANNELS ? channel_ducks[channel] : 1.0f;
}

int mixer_sounding(int sound) {
    AudioLock lock;
    int n = 0;
    for (const Voice& v : mixer.voices) n += v.sounding && v.sound == sound;
    return n;
}

std::vector<VoiceInfo> mixer_voices() {
    std::vector<const Voice*> sounding;
    std::vector<VoiceInfo> result;
    AudioLock lock;
    for (const Voice& v : mixer.voices) {
        if (v.sounding) sounding.push_back(&v);
    }
    std::sort(sounding.begin(), sounding.end(), [](const Voice* a, const Voice* b) { return a->id < b->id; });
    for (const Voice* v : sounding) {
        result.push_back({v->sound, v->loop, int64_t(v->position)});
    }
    return result;
}

void mixer_pump() {
    // Only the engine thread changes a voice's stream, so it reads them here
    // without the lock, and decodes with the lock let go.
    for (Voice& v : mixer.voices) {
        SoundStream* stream = v.stream.get();
        if (!stream || !stream->decodes_ahead()) continue;
        while (true) {
            int room = 0;
            {
                AudioLock lock;
                if (v.sounding) room = stream->ahead_room();
            }
            if (room <= 0) break;
            const int asked = std::min(room, stream->ahead_block());
            const int decoded = stream->decode_ahead(asked);
            AudioLock lock;
            stream->commit_ahead(decoded, asked);
            if (decoded < asked) break;
        }
    }
}

size_t mixer_voice_bytes(int sound) {
    AudioLock lock;
    size_t bytes = 0;
    for (const Voice& v : mixer.voices) {
        if (v.sound == sound && v.stream) bytes += v.stream->held_bytes();
    }
    return bytes;
}
