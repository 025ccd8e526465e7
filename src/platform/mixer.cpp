// mixer.cpp — mixes the sounding voices into interleaved stereo float.
//
// Each voice steps through its sound at (sound rate / device rate) frames per
// output frame with linear interpolation, so a sound of any rate plays at its
// own pitch and length. A looping voice wraps seamlessly, interpolating from
// its last frame into its first.
#include "platform/mixer.h"

#include <algorithm>
#include <array>

#include "platform/kit_internal.h"

namespace {

// Two channels of three voices each is what the program uses; the rest is room.
constexpr int MAX_VOICES = 48;

struct Voice {
    std::shared_ptr<const SoundData> data;
    int sound = 0;
    uint64_t id = 0;  // 0: free
    double position = 0;
    float gain = 1;
    bool loop = false;
    bool sounding = false;
};

struct Mixer {
    int rate = 0;  // 0 while closed
    std::array<Voice, MAX_VOICES> voices;
    uint64_t next_id = 1;  // also the start order: a lower id started earlier
};

Mixer mixer;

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
bool mix_voice(Voice& v, float* out, int frames, int device_rate) {
    const SoundData& d = *v.data;
    const float* s = d.samples.data();
    const int64_t n = d.frames();
    if (n <= 0) return false;
    const double step = double(d.rate) / device_rate;
    double pos = v.position;
    for (int i = 0; i < frames; ++i) {
        int64_t i0 = int64_t(pos);
        if (i0 >= n) {
            if (!v.loop) {
                v.position = double(n);
                return false;
            }
            pos -= double(n) * double(i0 / n);
            i0 %= n;
        }
        int64_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
        float t = float(pos - double(i0));
        float l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * t;
        float r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * t;
        out[2 * i] += l * v.gain;
        out[2 * i + 1] += r * v.gain;
        pos += step;
    }
    v.position = pos;
    return true;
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
        if (v.sounding && v.data) v.sounding = mix_voice(v, out, frames, mixer.rate);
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

uint64_t mixer_play(int sound, std::shared_ptr<const SoundData> data, float gain, bool loop) {
    AudioLock lock;
    if (mixer.rate <= 0 || !data) return 0;
    Voice& v = slot_for(sound);
    v.data = std::move(data);
    v.sound = sound;
    v.id = mixer.next_id++;
    v.position = 0;
    v.gain = gain;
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
    std::vector<std::shared_ptr<const SoundData>> released;  // freed after the lock
    AudioLock lock;
    for (Voice& v : mixer.voices) {
        if (v.sound != sound || v.id == 0) continue;
        released.push_back(std::move(v.data));
        v = Voice{};
    }
}

void mixer_set_gain(int sound, float gain) {
    AudioLock lock;
    for (Voice& v : mixer.voices) {
        if (v.sound == sound) v.gain = gain;
    }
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
