// sounds.cpp — three pieces of music and six effects, synthesised. Music is
// rendered into a ring as long as a whole number of bars, notes that ring past
// the end folding back to the start, so every piece loops without a seam.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "make_game.h"

namespace make_game {

namespace {

constexpr float TAU = 6.2831853f;
constexpr int WAV_RATE = 22050;  // mono WAV keeps the folder small
constexpr int MP3_RATE = 44100;  // MPEG-1 Layer III needs 32, 44.1 or 48 kHz

// A mono buffer of samples that voices and effects are summed into. Values may pass 1 while
// mixing; normalise brings them back before writing.
struct Track {
    int rate;
    std::vector<float> s;
    bool ring;  // music: samples past the end fold back to the start
    Track(int r, float seconds, bool looped) : rate(r), s(size_t(seconds * r), 0.f), ring(looped) {}
    void add(long i, float v) {
        long n = long(s.size());
        // The second modulo handles negative indexes, where % gives a negative remainder. With n =
        // 100, index 103 lands on 3 and -2 on 98.
        if (ring) s[size_t(((i % n) + n) % n)] += v;
        else if (i >= 0 && i < n) s[size_t(i)] += v;
    }
};

// Note 69 is 440 Hz and 12 semitones double the pitch, so 81 gives 880 Hz.
float midi_hz(int note) { return 440.f * std::pow(2.f, (note - 69) / 12.f); }

// Multiples need not be whole. PAD's pair 1 and 1.003 drift against each other, a slow beating of
// about 0.66 Hz on a 220 Hz note, and MUSIC_BOX's 5.4 gives a metallic edge.
struct Voice {
    std::vector<std::pair<float, float>> partials;  // (multiple of the pitch, amplitude)
    float attack, decay, release_after;             // seconds; decay is the e-folding time
};

const Voice EPIANO{{{1, 1}, {2, 0.28f}, {3, 0.08f}, {4, 0.04f}}, 0.006f, 0.9f, 3.0f};
const Voice FLUTE{{{1, 1}, {2, 0.18f}, {3, 0.06f}}, 0.04f, 2.2f, 1.6f};
const Voice BASS{{{1, 1}, {2, 0.35f}, {3, 0.1f}}, 0.01f, 1.6f, 2.4f};
const Voice HARP{{{1, 1}, {2, 0.4f}, {3, 0.15f}, {5, 0.05f}}, 0.003f, 0.7f, 2.6f};
const Voice PAD{{{1, 1}, {1.003f, 0.8f}, {2, 0.2f}, {0.5f, 0.25f}}, 0.6f, 6.0f, 3.0f};
const Voice MUSIC_BOX{{{1, 1}, {3.0f, 0.25f}, {5.4f, 0.1f}}, 0.002f, 0.6f, 2.4f};

// One note: partials under an attack ramp and an exponential decay, cut off
// softly at `length` seconds (the note's written value).
void note(Track& t, float start, float length, int midi, float amp, const Voice& v) {
    float f = midi_hz(midi);
    // The note sounds past its written length by release_after, overlapping the notes that follow.
    // In a ring track this is what carries the last bar's tails into the first.
    float total = length + v.release_after;
    long first = long(start * t.rate), count = long(total * t.rate);
    for (long i = 0; i < count; ++i) {
        float time = float(i) / t.rate;
        // The decay runs from time zero, also under the attack ramp, so a slow attack such as
        // PAD's peaks slightly below full level.
        float env = std::min(1.f, time / v.attack) * std::exp(-time / v.decay);
        // After the written length a second decay, with a time constant of 0.25 s, multiplies the
        // first one.
        if (time > length) env *= std::exp(-(time - length) / 0.25f);
        float tail = std::min(1.f, (total - time) / 0.05f);  // never end on a step
        float sum = 0;
        for (auto [mult, a] : v.partials) sum += a * std::sin(TAU * f * mult * time);
        t.add(first + i, amp * env * tail * sum);
    }
}

// Scales the whole mix so its loudest sample equals peak. Amplitudes passed to note therefore
// matter only relative to each other within a piece. A silent track is left alone to avoid
// dividing by zero.
void normalise(Track& t, float peak) {
    float m = 0;
    for (float v : t.s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : t.s) v *= peak / m;
}

void write_sound(const Track& t, const std::filesystem::path& path, int format) {
    SF_INFO info{};
    info.samplerate = t.rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // With a null handle, sf_strerror reports why the last open failed.
    if (!f) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // The mask strips the subtype, so only the container type is compared. The level must be set
    // before the first samples are written; higher values compress more.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        double level = 0.6;  // a modest bit rate: these are quiet, simple sounds
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    // libsndfile takes floats in -1..1 as full scale by default, which is why tracks are
    // normalised below 1 first.
    sf_write_float(f, t.s.data(), sf_count_t(t.s.size()));
    sf_close(f);
    std::printf("  %s\n", path.filename().c_str());
}

void write_wav(const Track& t, const std::filesystem::path& path) {
    write_sound(t, path, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}
void write_mp3(const Track& t, const std::filesystem::path& path) {
    write_sound(t, path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

// ---- music

struct Chord {
    int root;                // bass note
    std::vector<int> tones;  // the broken chord, low to high
};

// The main theme: F major, a broken-chord piano under a plain flute tune.
Track main_theme() {
    // 96 beats a minute make a beat 0.625 s, so the 32 beats, eight bars of four, last 20 s.
    constexpr float beat = 60.f / 96;
    const Chord bars[8] = {{41, {53, 57, 60, 65}}, {36, {52, 55, 60, 64}}, {38, {50, 57, 62, 65}},
                           {34, {50, 53, 58, 62}}, {33, {53, 57, 60, 65}}, {43, {50, 55, 58, 62}},
                           {36, {52, 55, 60, 64}}, {36, {53, 55, 60, 65}}};
    // (beat in the piece, length in beats, note)
    const int tune[][3] = {{0, 1, 69},  {1, 1, 72},  {2, 1, 74},  {3, 1, 72},  {4, 2, 67},  {6, 1, 64},
                           {7, 1, 67},  {8, 1, 69},  {9, 1, 65},  {10, 1, 69}, {11, 1, 74}, {12, 3, 72},
                           {16, 1, 69}, {17, 1, 72}, {18, 1, 77}, {19, 1, 76}, {20, 2, 74}, {22, 1, 72},
                           {23, 1, 70}, {24, 1, 69}, {25, 1, 67}, {26, 1, 64}, {27, 1, 67}, {28, 3, 65}};
    Track t(WAV_RATE, 32 * beat, true);
    for (int bar = 0; bar < 8; ++bar) {
        float b0 = bar * 4 * beat;
        note(t, b0, 3.5f * beat, bars[bar].root, 0.5f, BASS);
        // Indexes into the chord's tones, one per half beat: eight of them fill the bar's four
        // beats. Each chord therefore needs four tones.
        const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int e = 0; e < 8; ++e)
            note(t, b0 + e * beat / 2, beat / 2, bars[bar].tones[order[e]], 0.16f, EPIANO);
    }
    // The 0.95 starts each note's release slightly before the next one, so repeated or stepwise
    // notes stay distinct.
    for (auto& n : tune) note(t, n[0] * beat, n[1] * beat * 0.95f, n[2], 0.3f, FLUTE);
    normalise(t, 0.6f);
    return t;
}

// By the sea: a slow harp over a soft pad, A minor.
Track sea_theme() {
    constexpr float beat = 60.f / 66;
    const Chord bars[8] = {{45, {57, 60, 64, 69}}, {41, {57, 60, 65, 69}}, {36, {55, 60, 64, 67}},
                           {43, {55, 59, 62, 67}}, {45, {57, 60, 64, 72}}, {41, {57, 60, 65, 72}},
                           {43, {55, 59, 62, 71}}, {40, {56, 59, 64, 68}}};
    Track t(MP3_RATE, 32 * beat, true);
    for (int bar = 0; bar < 8; ++bar) {
        float b0 = bar * 4 * beat;
        note(t, b0, 4 * beat, bars[bar].root, 0.36f, BASS);
        for (int tone : bars[bar].tones) note(t, b0, 4 * beat, tone, 0.05f, PAD);
        const int order[8] = {0, 1, 2, 3, 2, 3, 1, 2};
        // The harp plays the pad's chord tones an octave higher, so the two do not cover each
        // other.
        for (int e = 0; e < 8; ++e) note(t, b0 + e * beat / 2, beat / 2, bars[bar].tones[order[e]] + 12, 0.13f, HARP);
    }
    const int bell[][2] = {{2, 76}, {10, 77}, {18, 79}, {26, 76}, {29, 74}};
    // Bell notes are also raised an octave: the listed 76 sounds as 88. They start at the given
    // beat of the whole piece, not of a bar.
    for (auto& n : bell) note(t, n[0] * beat, 2 * beat, n[1] + 12, 0.08f, MUSIC_BOX);
    normalise(t, 0.55f);
    return t;
}

// Night: a music box over four descending seventh chords.
Track night_theme() {
    constexpr float beat = 60.f / 72;
    const Chord bars[4] = {{41, {57, 60, 64, 65}}, {40, {55, 59, 62, 64}}, {38, {57, 60, 62, 65}},
                           {36, {55, 59, 60, 64}}};
    const int box[][2] = {{0, 81}, {1, 84}, {2, 88}, {4, 83}, {5, 86}, {7, 79},
                          {8, 81}, {9, 84}, {10, 89}, {12, 88}, {13, 84}, {14, 83}};
    // 16 beats at 72 a minute give a loop of about 13.3 s. This length has to match the four bars
    // below, or the fold would fall off the beat.
    Track t(WAV_RATE, 16 * beat, true);
    for (int bar = 0; bar < 4; ++bar) {
        float b0 = bar * 4 * beat;
        note(t, b0, 4 * beat, bars[bar].root, 0.3f, BASS);
        for (int tone : bars[bar].tones) note(t, b0, 4 * beat, tone, 0.07f, PAD);
    }
    for (auto& n : box) note(t, n[0] * beat, beat, n[1], 0.16f, MUSIC_BOX);
    normalise(t, 0.5f);
    return t;
}

// ---- effects

struct Noise {
    // The generator's state, which must be seeded with a nonzero value: the shifts and xors turn
    // zero into zero for ever. Fixed seeds make the effects the same on every run.
    uint32_t s;
    float next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        // The low 24 bits are mapped to -1 up to just under 1; 0x800000 gives 0.
        return (s & 0xFFFFFF) / float(0x800000) - 1.f;
    }
};

// A one-pole filter that moves y a fraction a towards each input: a cutoff of 500 Hz at 22050
// samples a second gives about 0.13. The state carries over between samples, so each signal needs
// its own instance. Input minus output gives the matching high-pass, used below.
struct LowPass {
    float y = 0;
    float run(float x, float cutoff, int rate) {
        float a = 1 - std::exp(-TAU * cutoff / rate);
        return y += a * (x - y);
    }
};

// Rounds the first and last milliseconds so an effect starts and stops silently.
void soften_ends(Track& t, float seconds = 0.01f) {
    // Capping at half the track keeps the two ramps from overlapping. When n is 0 the loop does
    // not run, so the division by n is never reached.
    size_t n = std::min(t.s.size() / 2, size_t(seconds * t.rate));
    for (size_t i = 0; i < n; ++i) {
        float k = float(i) / n;
        t.s[i] *= k;
        t.s[t.s.size() - 1 - i] *= k;
    }
}

Track bell() {
    Track t(WAV_RATE, 1.8f, false);
    // Ratios that are not whole multiples make the tone ring like metal rather than like a string.
    const float ratios[] = {1, 2.32f, 4.25f, 6.63f}, amps[] = {1, 0.5f, 0.3f, 0.15f};
    // Two strikes at slightly different pitches, the second 0.32 s later and at 0.6 of the level,
    // sounding over the first one's tail.
    for (auto [start, f] : {std::pair{0.f, 2093.f}, std::pair{0.32f, 2217.f}})
        for (long i = 0; i < long(t.s.size()); ++i) {
            float time = float(i) / t.rate - start;
            if (time < 0) continue;
            float v = 0;
            // Higher partials die faster: the decay rates are 2.2, 3.7, 5.2 and 6.7 per second, so
            // the tone grows purer as it fades.
            for (int p = 0; p < 4; ++p) v += amps[p] * std::exp(-time * (2.2f + p * 1.5f)) * std::sin(TAU * f * ratios[p] * time);
            t.add(i, v * std::min(1.f, time / 0.002f) * (start > 0 ? 0.6f : 1.f));
        }
    normalise(t, 0.5f);
    soften_ends(t, 0.05f);
    return t;
}

Track door() {
    Track t(WAV_RATE, 1.3f, false);
    Noise n{7};
    LowPass lp1, lp2;
    float phase = 0;
    for (long i = 0; i < long(t.s.size()); ++i) {
        float time = float(i) / t.rate;
        // The hinge: a rough, wavering tone that swells and fades.
        if (time < 0.7f) {
            float f = 210 + 60 * std::sin(time * 9) + 30 * fbm(time * 40, 0, 2, 3);
            // The pitch changes with every sample, so the phase is accumulated. Computing it as f
            // * time would make it jump whenever f moved.
            phase += f / t.rate;
            float saw = 2 * (phase - std::floor(phase)) - 1;
            float env = std::sin(time / 0.7f * 3.14159f);
            // The difference of the two low-passes keeps roughly the band between 300 and 1400 Hz.
            // Each needs its own state, although both take the same saw.
            t.add(i, 0.25f * env * (lp1.run(saw, 1400, t.rate) - lp2.run(saw, 300, t.rate)));
        }
        // The door meeting its frame.
        float k = time - 0.78f;
        if (k >= 0) {
            // A 78 Hz tone carries the weight of the thump, and a much shorter burst of noise
            // gives the contact. It starts 0.08 s after the hinge has faded out.
            float thump = std::exp(-k / 0.07f) * std::sin(TAU * 78 * k) + 0.3f * std::exp(-k / 0.02f) * n.next();
            t.add(i, 0.9f * thump * std::min(1.f, k / 0.002f));
        }
    }
    normalise(t, 0.6f);
    soften_ends(t);
    return t;
}

Track footsteps() {
    Track t(WAV_RATE, 3.0f, false);
    Noise n{11};
    for (int step = 0; step < 6; ++step) {
        // Steps start every 0.47 s, the last at 2.43 s, and with 0.16 s each they end well inside
        // the 3 s track. Every second one is softer, like a left and a right foot.
        float start = 0.08f + step * 0.47f, amp = step % 2 ? 0.8f : 1.f;
        // New filters start each step from silence, while the noise runs on across steps so that
        // no two sound identical.
        LowPass low, grit;
        for (long i = 0; i < long(0.16f * t.rate); ++i) {
            float time = float(i) / t.rate;
            float x = n.next();
            float body = low.run(x, 500, t.rate) * std::exp(-time / 0.03f) * 4;
            // Subtracting the low-passed noise leaves the part above about 2500 Hz, which outlasts
            // the body: 0.05 s against 0.03 s.
            float crunch = (x - grit.run(x, 2500, t.rate)) * std::exp(-time / 0.05f) * 0.25f;
            t.add(long(start * t.rate) + i, amp * (body + crunch) * std::min(1.f, time / 0.003f));
        }
    }
    normalise(t, 0.5f);
    soften_ends(t);
    return t;
}

Track train() {
    Track t(WAV_RATE, 5.0f, false);
    Noise n{17};
    LowPass rumble;
    for (long i = 0; i < long(t.s.size()); ++i) {
        float time = float(i) / t.rate;
        // The train comes in over 1.2 s and fades away between 3.6 and 5 s.
        float env = smoothstep(0, 1.2f, time) * (1 - smoothstep(3.6f, 5.f, time));
        t.add(i, 0.5f * env * rumble.run(n.next(), 120, t.rate) * 3);
    }
    // Wheels over the rail joints: ka-tan, ko-ton.
    for (float beat = 0.2f; beat < 4.6f; beat += 0.9f)
        for (auto [off, pitch] : {std::pair{0.f, 180.f}, std::pair{0.17f, 150.f}}) {
            // The approach and departure curve is read once per knock, at its start, so the joints
            // swell and fade with the rumble. Pairs start at 0.2, 1.1, 2.0, 2.9 and 3.8 s.
            float start = beat + off, env = smoothstep(0, 1.2f, start) * (1 - smoothstep(3.6f, 5.f, start));
            LowPass lp;
            for (long i = 0; i < long(0.12f * t.rate); ++i) {
                float time = float(i) / t.rate;
                float v = (0.6f * std::sin(TAU * pitch * time) + lp.run(n.next(), 900, t.rate) * 2) * std::exp(-time / 0.025f);
                t.add(long(start * t.rate) + i, env * v * std::min(1.f, time / 0.002f));
            }
        }
    normalise(t, 0.55f);
    soften_ends(t);
    return t;
}

// Surf: noise whose brightness and loudness follow slow swells.
Track surf(int rate, float seconds, const std::vector<float>& swells, uint32_t seed) {
    Track t(rate, seconds, false);
    Noise n{seed};
    LowPass lp, hp;
    for (long i = 0; i < long(t.s.size()); ++i) {
        float time = float(i) / t.rate, level = 0.15f;
        for (float at : swells) {
            float k = time - at;
            // Each swell rises as a square over the 1.2 s before its moment, reaches 1 there, then
            // decays. Halfway up, at k = -0.6, it adds 0.25. Overlapping swells add up.
            if (k > -1.2f && k < 3.f) level += k < 0 ? std::pow(1 + k / 1.2f, 2.f) : std::exp(-k / 0.9f);
        }
        float x = n.next();
        // The cutoff follows the level, so louder surf is also brighter: 630 Hz at the resting
        // 0.15, at most 2500 Hz. The cap holds only for the cutoff; the loudness below uses the
        // full level.
        float v = lp.run(x, 300 + 2200 * std::min(level, 1.f), t.rate);
        // Takes out what lies below about 60 Hz, which would use up headroom in normalise without
        // being heard as surf.
        v -= hp.run(v, 60, t.rate);
        t.add(i, v * level);
    }
    normalise(t, 0.5f);
    soften_ends(t, 0.4f);
    return t;
}

}  // namespace

// Each track is rendered, written and dropped in turn. A failed open throws out of here, leaving
// the files already written. Anything passed to write_mp3 has to be rendered at MP3_RATE, as
// sea_theme and the second surf are.
void make_sounds(const std::filesystem::path& data) {
    write_wav(main_theme(), data / "BGM_0001.wav");
    write_mp3(sea_theme(), data / "BGM_0002.mp3");
    write_wav(night_theme(), data / "BGM_0003.wav");
    write_wav(bell(), data / "se_bell1.wav");
    write_wav(door(), data / "se_door1.wav");
    write_wav(footsteps(), data / "se_step1.wav");
    write_wav(train(), data / "se_train.wav");
    write_wav(surf(WAV_RATE, 7.f, {1.4f, 4.4f}, 23), data / "se_wave2.wav");
    write_mp3(surf(MP3_RATE, 2.4f, {1.0f}, 29), data / "se_wave1.mp3");
}

}  // namespace make_game
