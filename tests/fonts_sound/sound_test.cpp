// Sound: decoding, the play modes on the virtual clock, voices per handle,
// the volume scale as the mixer applies it, broken files, and sounds kept as
// their files and decoded while they play.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/fifo_guard.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_decode.h"

namespace {

constexpr int DEVICE_RATE = 48000;  // the headless provider's virtual device

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-sound-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        ASSERT_EQ(kit_init(), 0);
    }
    void TearDown() override {
        kit_end();
        std::filesystem::remove_all(dir_);
    }

    // A sine of `seconds` written with libsndfile; format e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
    std::string sine(const std::string& name, int rate, int channels, double seconds,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, double hz = 1000, double amplitude = 0.5) {
        long frames = std::lround(seconds * rate);
        std::vector<float> samples(size_t(frames) * channels);
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[size_t(i) * channels + c] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
        return write(name, rate, channels, format, samples);
    }
    // Interleaved samples written with libsndfile.
    std::string write(const std::string& name, int rate, int channels, int format, const std::vector<float>& samples) {
        std::string path = dir_ + "/" + name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        if (!f) return path;
        sf_writef_float(f, samples.data(), sf_count_t(samples.size() / channels));
        sf_close(f);
        return path;
    }
    std::string bytes(const std::string& name, const std::string& content) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

// Lets the virtual clock run, which renders the sound of that time.
void run_ms(int ms) {
    for (int i = 0; i < ms; ++i) kit_pump();
}

// Renders frames straight from the mixer and returns the left channel.
std::vector<float> render_left(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer_render(out.data(), frames);
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[size_t(i)] = out[size_t(i) * 2];
    return left;
}

float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

int rising_zero_crossings(const std::vector<float>& s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += s[i - 1] < 0 && s[i] >= 0;
    return n;
}

// Renders frames of interleaved stereo from the mixer in blocks of `block`.
std::vector<float> render(int frames, int block) {
    std::vector<float> out(size_t(frames) * 2);
    for (int done = 0; done < frames; done += block) mixer_render(out.data() + 2 * size_t(done), std::min(block, frames - done));
    return out;
}

// A mono or stereo file as libsndfile decodes it, as interleaved stereo.
std::vector<float> decoded_stereo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    std::vector<float> all(size_t(info.frames) * info.channels);
    all.resize(size_t(sf_readf_float(f, all.data(), info.frames)) * info.channels);
    sf_close(f);
    if (info.channels == 2) return all;
    std::vector<float> stereo;
    for (float v : all) stereo.insert(stereo.end(), {v, v});
    return stereo;
}

// The first frame where two stereo runs differ, or -1.
long first_difference(const std::vector<float>& got, const std::vector<float>& want, float tolerance = 0) {
    if (got.size() != want.size()) return long(std::min(got.size(), want.size()) / 2);
    for (size_t i = 0; i < got.size(); ++i)
        if (!(std::fabs(got[i] - want[i]) <= tolerance)) return long(i / 2);
    return -1;
}

// What the mixer played when it kept a whole sound decoded: `frames` device
// frames of the stereo samples s stepping at rate / device rate, linearly
// interpolated, looping or not, at full volume and clamped.
std::vector<float> whole_sound_mix(const std::vector<float>& s, int rate, bool loop, int frames) {
    std::vector<float> out(2 * size_t(frames), 0.0f);
    const int64_t n = int64_t(s.size() / 2);
    const double step = double(rate) / DEVICE_RATE;
    double pos = 0;
    for (int i = 0; i < frames; ++i) {
        int64_t i0 = int64_t(pos);
        if (i0 >= n) {
            if (!loop) break;
            pos -= double(n) * double(i0 / n);
            i0 %= n;
        }
        const int64_t i1 = i0 + 1 < n ? i0 + 1 : (loop ? 0 : i0);
        const float t = float(pos - double(i0));
        out[2 * i] = std::clamp(s[2 * i0] + (s[2 * i1] - s[2 * i0]) * t, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * t, -1.0f, 1.0f);
        pos += step;
    }
    return out;
}

// An MP3 with an ID3v2 tag of `tag_bytes` inside its stream, before the frame
// nearest its middle: decoding the block there reads through the whole tag.
std::string with_tag_inside(const std::string& mp3, size_t tag_bytes) {
    size_t at = mp3.find("\xFF\xFB", mp3.size() / 2);
    if (at == std::string::npos) at = mp3.find("\xFF\xF3", mp3.size() / 2);
    EXPECT_NE(at, std::string::npos);
    std::string tag("ID3\x03\x00\x00", 6);  // version 2.3, no flags
    for (int shift : {21, 14, 7, 0}) tag += char((tag_bytes >> shift) & 0x7F);
    tag += std::string(tag_bytes, '\0');
    return mp3.substr(0, at) + tag + mp3.substr(at);
}

}  // namespace

TEST(VolumeScale, FiftyLog10InHundredthsOfADecibel) {
    struct Case { int volume, hundredths; } cases[] = {
        {-5, -10000}, {0, -10000}, {1, -10000}, {2, -10000}, {3, -9647}, {25, -5043},
        {64, -3001},  {128, -1496}, {200, -527}, {253, -17},  {254, -8},  {255, 0}, {256, 0}, {100000, 0},
    };
    for (auto c : cases) EXPECT_EQ(kit_volume_gain_hundredths_db(c.volume), c.hundredths) << c.volume;
}

// A wait lasts the sound's length whatever its rate, channel count or format.
TEST_F(Sound, PlayAndWaitLastsTheSoundsLength) {
    struct Case { const char* name; int rate, channels, format; int slack_ms; } cases[] = {
        {"stereo48.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3},
        {"mono22.wav", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3},
        {"six44.wav", 44100, 6, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3},
        {"mono8k.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 3},
        // The encoder pads a frame or two at either end.
        {"mono44.mp3", 44100, 1, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 60},
    };
    for (auto c : cases) {
        int h = kit_load_sound(sine(c.name, c.rate, c.channels, 0.5, c.format).c_str());
        ASSERT_GT(h, 0) << c.name;
        int before = headless_clock();
        kit_play_sound(h, KIT_PLAY_WAIT);
        EXPECT_NEAR(headless_last_wait_ms(), 500, c.slack_ms) << c.name;
        EXPECT_EQ(headless_clock() - before, headless_last_wait_ms()) << c.name;
        EXPECT_EQ(kit_sound_playing(h), 0) << c.name;
    }
}

TEST_F(Sound, WaitEndsEarlyWhenTheWindowIsGone) {
    int h = kit_load_sound(sine("long.wav", 48000, 2, 2.0).c_str());
    int start = headless_clock();
    headless_set_pump_hook([&] {
        if (headless_clock() - start >= 100) headless_destroy_window();
    });
    kit_play_sound(h, KIT_PLAY_WAIT);
    EXPECT_NEAR(headless_last_wait_ms(), 100, 3);
}

// Every rate plays at its own pitch: a 1 kHz tone stays 1 kHz on the device.
TEST_F(Sound, ResamplesToTheDeviceRate) {
    for (int rate : {8000, 22050, 44100, 48000, 96000, 192000}) {
        int h = kit_load_sound(sine("tone.wav", rate, 1, 0.5).c_str());
        ASSERT_GT(h, 0);
        kit_play_sound(h, KIT_PLAY_BACK);
        auto left = render_left(DEVICE_RATE / 10);
        EXPECT_NEAR(rising_zero_crossings(left), 100, 1) << rate;
        EXPECT_NEAR(peak(left), 0.5, 0.03) << rate;
        kit_delete_sound(h);
    }
}

TEST_F(Sound, VolumeScalesTheAmplitudeByItsDecibels) {
    int h = kit_load_sound(sine("tone.wav", 48000, 2, 1.0).c_str());
    kit_play_sound(h, KIT_PLAY_BACK);
    struct Case { int volume; double amplitude; } cases[] = {
        {255, 0.5}, {128, 0.5 * std::pow(10, -14.96 / 20)}, {25, 0.5 * std::pow(10, -50.43 / 20)}, {2, 0}, {0, 0},
    };
    for (auto c : cases) {
        kit_set_sound_volume(h, c.volume);  // takes effect on the sounding voice at once
        EXPECT_NEAR(peak(render_left(480)), c.amplitude, 0.002) << c.volume;
        EXPECT_EQ(kit_sound_volume(h), c.volume);
    }
}

TEST_F(Sound, AFourthPlayRestartsTheOldestOfThreeVoices) {
    int h = kit_load_sound(sine("effect.wav", 48000, 2, 1.0).c_str());
    for (int i = 0; i < 3; ++i) {
        kit_play_sound(h, KIT_PLAY_BACK);
        run_ms(100);
    }
    EXPECT_EQ(kit_sound_playing(h), 3);
    ASSERT_EQ(headless_voice_count(), 3);
    EXPECT_EQ(headless_voice(0).position, 300 * 48);  // oldest first
    kit_play_sound(h, KIT_PLAY_BACK);
    ASSERT_EQ(kit_sound_playing(h), 3);
    std::vector<int> positions;
    for (int i = 0; i < 3; ++i) positions.push_back(headless_voice(i).position);
    EXPECT_EQ(positions, (std::vector<int>{200 * 48, 100 * 48, 0}));
    EXPECT_EQ(headless_voice(0).sound, h);
    EXPECT_FALSE(headless_voice(0).looping);
}

TEST_F(Sound, LoopsSeamlesslyAndStopKeepsTheVolume) {
    int h = kit_load_sound(sine("loop.wav", 22050, 1, 0.1).c_str());
    kit_set_sound_volume(h, 128);
    kit_play_sound(h, KIT_PLAY_LOOP);
    run_ms(350);
    ASSERT_EQ(kit_sound_playing(h), 1);
    HeadlessVoice v = headless_voice(0);
    EXPECT_TRUE(v.looping);
    EXPECT_EQ(v.volume, 128);
    EXPECT_NEAR(v.position, 2205 / 2, 1);  // 3.5 loops of 2205 frames
    // 1 kHz in 0.1 s is whole periods, so the loop joins without a step.
    auto left = render_left(4800);
    for (size_t i = 1; i < left.size(); ++i) ASSERT_LT(std::fabs(left[i] - left[i - 1]), 0.05) << i;

    kit_stop_sound(h);
    EXPECT_EQ(kit_sound_playing(h), 0);
    EXPECT_EQ(kit_sound_volume(h), 128);
    kit_play_sound(h, KIT_PLAY_BACK);
    EXPECT_EQ(headless_voice(0).volume, 128);
    EXPECT_EQ(headless_voice(0).position, 0);  // from the start
}

TEST_F(Sound, DeleteStopsAndInvalidHandlesAreIgnored) {
    int h = kit_load_sound(sine("a.wav", 48000, 2, 1.0).c_str());
    kit_play_sound(h, KIT_PLAY_LOOP);
    kit_delete_sound(h);
    EXPECT_EQ(headless_voice_count(), 0);
    EXPECT_EQ(kit_sound_volume(h), -1);
    for (int bad : {h, 0, -1, 12345}) {
        kit_play_sound(bad, KIT_PLAY_WAIT);
        kit_set_sound_volume(bad, 10);
        kit_stop_sound(bad);
        kit_delete_sound(bad);
        EXPECT_EQ(kit_sound_playing(bad), 0);
        EXPECT_EQ(kit_sound_volume(bad), -1);
    }
    EXPECT_EQ(headless_voice_count(), 0);
    // Ending the kit stops and frees everything.
    int g = kit_load_sound(sine("b.wav", 48000, 2, 1.0).c_str());
    kit_play_sound(g, KIT_PLAY_LOOP);
    kit_end();
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(headless_voice_count(), 0);
    EXPECT_EQ(kit_sound_volume(g), -1);
}

// Broken files load as -1, or load what decodes and play it to its end.
TEST_F(Sound, BrokenFilesFailOrPlayWhatDecodes) {
    std::string wav = read(sine("good.wav", 44100, 2, 0.5));
    std::string mp3 = read(sine("good.mp3", 44100, 2, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    std::string huge_header = wav.substr(0, 44);
    for (int at : {4, 40}) huge_header[at] = huge_header[at + 1] = huge_header[at + 2] = huge_header[at + 3] = '\xFF';
    std::string scrambled = mp3;
    for (size_t i = mp3.size() / 3; i < mp3.size() * 2 / 3; i += 7) scrambled[i] = char(i * 31);
    struct Case { const char* name; std::string content; int max_ms; } cases[] = {
        {"empty.wav", "", 0},
        {"text.wav", "not a sound at all", 0},
        {"header.wav", wav.substr(0, 44), 0},
        {"huge_header.wav", huge_header + std::string(1000, '\0'), 500},
        {"half.wav", wav.substr(0, wav.size() / 2), 260},
        {"odd.wav", wav.substr(0, 44 + 4001), 30},
        {"half.mp3", mp3.substr(0, mp3.size() / 2), 600},
        {"scrambled.mp3", scrambled, 600},
        {"tail.mp3", mp3.substr(mp3.size() / 2), 600},
    };
    for (const auto& c : cases) {
        int h = kit_load_sound(bytes(c.name, c.content).c_str());
        if (h == -1) continue;
        kit_play_sound(h, KIT_PLAY_WAIT);
        EXPECT_LE(headless_last_wait_ms(), c.max_ms) << c.name;
        kit_delete_sound(h);
    }
    // A header claiming one frame a second would hold a wait for days.
    std::string slow = wav;
    slow[24] = 1, slow[25] = slow[26] = slow[27] = 0;
    EXPECT_EQ(kit_load_sound(bytes("slow.wav", slow).c_str()), -1);
    EXPECT_EQ(kit_load_sound((dir_ + "/missing.wav").c_str()), -1);
    EXPECT_EQ(kit_load_sound(nullptr), -1);
    EXPECT_EQ(kit_load_sound(dir_.c_str()), -1);
}

namespace {

// Loads a sound and keeps what the kit printed on stderr.
int load_reporting(const std::string& path, std::string& printed) {
    testing::internal::CaptureStderr();
    const int h = kit_load_sound(path.c_str());
    printed = testing::internal::GetCapturedStderr();
    return h;
}

}  // namespace

// Only RIFF WAVE and MP3 load, whatever the name says: every other format
// libsndfile knows is refused (a FLAC of silence at 1000 Hz holds 9 hours in
// 110 KB). An MP3 may open with an ID3v2 tag.
TEST_F(Sound, OnlyWaveAndMp3LoadWhateverTheName) {
    struct Case { const char* name; int rate, format; bool loads; } cases[] = {
        {"se_bell1.wav", 1000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"aiff.wav", 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false},
        {"vorbis.wav", 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"au.wav", 44100, SF_FORMAT_AU | SF_FORMAT_PCM_16, false},
        {"w64.wav", 44100, SF_FORMAT_W64 | SF_FORMAT_PCM_16, false},
        {"wave.mp3", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"mp3.wav", 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
        {"half_rate.mp3", 22050, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
    };
    for (const auto& c : cases) {
        std::string printed;
        const int h = load_reporting(sine(c.name, c.rate, 1, 0.5, c.format), printed);
        EXPECT_EQ(h > 0, c.loads) << c.name;
        if (c.loads) continue;
        EXPECT_NE(printed.find(std::string(c.name) + ": not a RIFF WAVE or MP3"), std::string::npos) << printed;
    }
    // An ID3v2 tag of 300 bytes (its size in 7-bit bytes) before the first frame.
    std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x02\x2C", 10) + std::string(300, '\0');
    EXPECT_GT(kit_load_sound(bytes("tagged.mp3", tag + read(dir_ + "/mp3.wav")).c_str()), 0);
}

// Playing time is limited to 30 minutes, counted in time: at 1000 frames a
// second that is 1.8 MB of 8-bit WAV. A file over 64 MB is refused unread.
TEST_F(Sound, LimitsOfTimeAndSize) {
    struct Case { const char* name; double seconds; bool loads; } cases[] = {
        {"thirty.wav", 1800, true},
        {"thirty_and_one.wav", 1801, false},
    };
    for (const auto& c : cases) {
        std::string printed;
        const int h = load_reporting(sine(c.name, 1000, 1, c.seconds, SF_FORMAT_WAV | SF_FORMAT_PCM_U8), printed);
        EXPECT_EQ(h > 0, c.loads) << c.name;
        kit_delete_sound(h);
        if (c.loads) continue;
        EXPECT_NE(printed.find(std::string(c.name) + ": sound longer than 30 minutes"), std::string::npos) << printed;
    }
    // A sound that plays, padded past 64 MB (a sparse file: nothing is written).
    const std::string padded = bytes("padded.wav", read(sine("short.wav", 44100, 1, 0.1)));
    ASSERT_EQ(truncate(padded.c_str(), (64LL << 20) + 1), 0);
    std::string printed;
    EXPECT_EQ(load_reporting(padded, printed), -1);
    EXPECT_NE(printed.find("padded.wav: sound file over 64 MB"), std::string::npos) << printed;
}

// A FIFO in place of a sound fails at once instead of waiting for a writer.
TEST_F(Sound, FifoFailsWithoutBlocking) {
    const std::string fifo = dir_ + "/fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int h = 0;
    EXPECT_TRUE(returns_without_blocking(fifo, [&] { h = kit_load_sound(fifo.c_str()); }));
    EXPECT_EQ(h, -1);
}

// The line that refuses a file echoes a long path cut to 300 characters.
TEST_F(Sound, RefusalLineCutsALongPath) {
    const std::string folder = dir_ + "/" + std::string(250, 'f');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = folder + "/" + std::string(100, 'p') + ".wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string printed;
    EXPECT_EQ(load_reporting(fifo, printed), -1);
    EXPECT_EQ(printed, "velmora: " + fifo.substr(0, 300) + "\xE2\x80\xA6: not a regular file\n");
}

// ---------------------------------------------------------------- decoded while playing

constexpr int WAV = SF_FORMAT_WAV, MP3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A voice plays what libsndfile decodes from the file, across the blocks it
// decodes and the loop's seam, whether it converts WAV samples itself or
// decodes through libsndfile. At the device's rate nothing is interpolated,
// so every sample must match: exactly where the kit converts, and to the last
// bit of a float where libsndfile decodes (mpg123 may round a sample's last
// bit differently once it has gone back to the start).
TEST_F(Sound, VoicesPlayTheFileAsDecodedAcrossBlocksAndTheLoop) {
    constexpr float LAST_BIT = 2e-7f;
    struct Case { const char* name; int channels, format; float tolerance; } cases[] = {
        {"pcm16.wav", 2, WAV | SF_FORMAT_PCM_16, 0},      {"pcm24.wav", 1, WAV | SF_FORMAT_PCM_24, 0},
        {"u8.wav", 2, WAV | SF_FORMAT_PCM_U8, 0},         {"float.wav", 2, WAV | SF_FORMAT_FLOAT, 0},
        {"ima.wav", 1, WAV | SF_FORMAT_IMA_ADPCM, 0},     {"stereo.mp3", 2, MP3, LAST_BIT},
        {"mono.mp3", 1, MP3, LAST_BIT},
    };
    for (const auto& c : cases) {
        // 0.13 s: the loop's seam falls inside a decoded block.
        const std::string path = sine(c.name, DEVICE_RATE, c.channels, 0.13, c.format, 700, 0.5);
        const std::vector<float> file = decoded_stereo(path);
        const long n = long(file.size() / 2);
        ASSERT_GT(n, 1000) << c.name;
        int h = kit_load_sound(path.c_str());
        ASSERT_GT(h, 0) << c.name;
        kit_play_sound(h, KIT_PLAY_LOOP);
        std::vector<float> want;
        for (long i = 0; i < n * 5 / 2; ++i) want.insert(want.end(), {file[2 * size_t(i % n)], file[2 * size_t(i % n) + 1]});
        EXPECT_EQ(first_difference(render(int(n * 5 / 2), 1000), want, c.tolerance), -1) << c.name;
        kit_delete_sound(h);
    }
}

// Three voices of one handle each decode on their own: what sounds is the
// sum of the file at three positions.
TEST_F(Sound, ThreeVoicesOfOneHandleDecodeApart) {
    for (int format : {WAV | SF_FORMAT_PCM_16, MP3}) {
        const std::string path = sine("three", DEVICE_RATE, 2, 0.25, format, 440, 0.3);
        const std::vector<float> file = decoded_stereo(path);
        int h = kit_load_sound(path.c_str());
        kit_play_sound(h, KIT_PLAY_BACK);
        render(1000, 480);
        kit_play_sound(h, KIT_PLAY_BACK);
        render(1500, 480);
        kit_play_sound(h, KIT_PLAY_BACK);
        ASSERT_EQ(kit_sound_playing(h), 3);
        constexpr int frames = 4000;
        std::vector<float> want(2 * size_t(frames));
        for (size_t i = 0; i < want.size(); ++i) want[i] = file[i + 2 * 2500] + file[i + 2 * 1500] + file[i];
        EXPECT_EQ(first_difference(render(frames, 480), want, 1e-6f), -1) << format;
        kit_delete_sound(h);
    }
}

// Stopping or deleting a handle whose voices are in the middle of a block
// frees their decoders at once; the others play on, and a new play starts
// from the first frame.
TEST_F(Sound, StopAndDeleteWhileVoicesDecode) {
    const std::string mp3 = sine("music.mp3", DEVICE_RATE, 2, 0.5, MP3, 440, 0.3);
    const std::string wav = sine("effect.wav", DEVICE_RATE, 2, 0.5, WAV | SF_FORMAT_PCM_16, 660, 0.3);
    int music = kit_load_sound(mp3.c_str()), effect = kit_load_sound(wav.c_str());
    const int64_t music_alone = headless_sound_bytes(music);
    for (int i = 0; i < 3; ++i) {
        kit_play_sound(music, KIT_PLAY_LOOP);
        kit_play_sound(effect, KIT_PLAY_LOOP);
        render(777, 333);
    }
    EXPECT_GT(headless_sound_bytes(music), music_alone);
    kit_stop_sound(music);
    EXPECT_EQ(headless_sound_bytes(music), music_alone) << "the stopped voices' decoders are freed";
    EXPECT_EQ(kit_sound_playing(effect), 3);
    EXPECT_GT(peak(render_left(1000)), 0.0f) << "the effect plays on";
    kit_delete_sound(effect);
    EXPECT_EQ(headless_voice_count(), 0);
    EXPECT_EQ(peak(render_left(1000)), 0.0f);
    kit_play_sound(music, KIT_PLAY_BACK);
    const std::vector<float> file = decoded_stereo(mp3);
    EXPECT_EQ(first_difference(render(3000, 1000), std::vector<float>(file.begin(), file.begin() + 6000)), -1);
}

// A loaded sound holds its file's bytes, not its decoded samples; each voice
// adds a small window. (Kept as float, 10 s of 44.1 kHz stereo took 3.5 MB
// whatever the file, and a sound up to 256 MB.)
TEST_F(Sound, ALoadedSoundHoldsItsFileAndEachVoiceASmallWindow) {
    constexpr int64_t VOICE_BYTES = 64 << 10;  // a voice's window and block, with room
    for (int format : {WAV | SF_FORMAT_PCM_16, MP3}) {
        const std::string path = sine("ten_seconds", 44100, 2, 10.0, format);
        const int64_t file_bytes = int64_t(std::filesystem::file_size(path));
        int h = kit_load_sound(path.c_str());
        const int64_t loaded = headless_sound_bytes(h);
        EXPECT_GE(loaded, file_bytes) << format;
        EXPECT_LE(loaded, file_bytes + 1024) << format;
        for (int i = 0; i < 4; ++i) kit_play_sound(h, KIT_PLAY_BACK);
        EXPECT_LE(headless_sound_bytes(h), loaded + 3 * VOICE_BYTES) << format;
        kit_delete_sound(h);
        EXPECT_EQ(headless_sound_bytes(h), -1);
    }
}

// WAV samples the kit converts itself load with their coding (after matching
// libsndfile sample for sample); other codings and MP3 go through libsndfile.
// Samples that are not numbers play as silence either way.
TEST_F(Sound, WavCodingsThatPlayStraightFromTheFile) {
    // Three channels: the kit folds them to stereo itself.
    struct Case { const char* name; int channels, format; SoundCodec codec; } cases[] = {
        {"u8.wav", 3, WAV | SF_FORMAT_PCM_U8, SoundCodec::pcm_u8},     {"16.wav", 3, WAV | SF_FORMAT_PCM_16, SoundCodec::pcm_16},
        {"24.wav", 3, WAV | SF_FORMAT_PCM_24, SoundCodec::pcm_24},     {"32.wav", 3, WAV | SF_FORMAT_PCM_32, SoundCodec::pcm_32},
        {"f32.wav", 3, WAV | SF_FORMAT_FLOAT, SoundCodec::float_32},   {"f64.wav", 3, WAV | SF_FORMAT_DOUBLE, SoundCodec::float_64},
        {"ext.wav", 2, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, SoundCodec::pcm_16},
        {"ulaw.wav", 3, WAV | SF_FORMAT_ULAW, SoundCodec::sndfile},     {"ima.wav", 2, WAV | SF_FORMAT_IMA_ADPCM, SoundCodec::sndfile},
        {"mp3.wav", 2, MP3, SoundCodec::sndfile},
    };
    for (const auto& c : cases) {
        const std::string bytes = read(sine(c.name, 22050, c.channels, 0.2, c.format));
        auto sound = decode_sound_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->codec, c.codec) << c.name;
        EXPECT_EQ(sound->channels, c.channels) << c.name;
    }
    // A WAV cut short mid-frame plays the whole frames before the cut.
    const std::string cut = read(sine("cut.wav", 22050, 2, 0.2)).substr(0, 44 + 4001);
    auto sound = decode_sound_from_memory(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->codec, SoundCodec::pcm_16);
    EXPECT_EQ(sound->frames(), 1000);

    const float nan = std::nanf(""), inf = INFINITY;
    for (int format : {WAV | SF_FORMAT_FLOAT, WAV | SF_FORMAT_DOUBLE}) {
        int h = kit_load_sound(write("odd.wav", DEVICE_RATE, 1, format, {0.5f, nan, inf, -inf, -0.25f}).c_str());
        kit_play_sound(h, KIT_PLAY_BACK);
        EXPECT_EQ(render_left(5), (std::vector<float>{0.5f, 0, 0, 0, -0.25f})) << format;
        kit_delete_sound(h);
    }
    // Huge finite samples that add up past the float range when more than two
    // channels are folded down are silence too, never an infinity.
    const float huge[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    float folded[2] = {1, 1};
    fold_to_stereo(huge, 1, 4, folded);
    EXPECT_TRUE(std::isfinite(folded[0]) && std::isfinite(folded[1])) << folded[0] << " " << folded[1];
}

// Every sound of the demo game plays as the whole-file decode did: the same
// samples, stepped to the device's rate and interpolated the same way,
// looping or ending where it did.
TEST_F(Sound, DemoGameSoundsPlayAsTheWholeFileDecodeDid) {
    const std::filesystem::path data = std::filesystem::path(VELMORA_SOURCE_DIR) / "game" / "data";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".wav" && ext != ".mp3") continue;
        const std::string path = entry.path().string();
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << path;
        sf_close(f);
        const std::vector<float> file = decoded_stereo(path);
        // The mixer's frames for the whole sound and then some: a looping
        // voice goes round once more, one that does not loop falls silent.
        const int frames = int(int64_t(file.size() / 2) * DEVICE_RATE / info.samplerate) + 3000;
        for (bool loop : {false, true}) {
            int h = kit_load_sound(path.c_str());
            ASSERT_GT(h, 0) << path;
            kit_play_sound(h, loop ? KIT_PLAY_LOOP : KIT_PLAY_BACK);
            const float tolerance = ext == ".mp3" ? 1e-6f : 0.0f;
            EXPECT_EQ(first_difference(render(frames, 1024), whole_sound_mix(file, info.samplerate, loop, frames), tolerance), -1)
                << path << (loop ? " looping" : "");
            EXPECT_EQ(kit_sound_playing(h), loop ? 1 : 0) << path;
            kit_delete_sound(h);
        }
        ++checked;
    }
    EXPECT_GE(checked, 9);
}

// A sound whose decoding reads through a megabyte of tag in one block is not
// decoded on the audio thread: the engine thread decodes it ahead at every
// pump, and it plays the same samples. Should the pumps stop for longer than
// its ring lasts, the voice waits silent where it is, and goes on from the
// very frame once the next pump has decoded more.
TEST_F(Sound, UnevenSoundsDecodeAheadAtEveryPump) {
    const std::string even = sine("even.mp3", DEVICE_RATE, 2, 0.5, MP3, 440, 0.4);
    const std::string uneven = bytes("uneven.mp3", with_tag_inside(read(even), 1 << 20));
    const std::string content = read(uneven);
    auto sound = decode_sound_from_memory(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->uneven);
    const std::string plain = read(even);
    EXPECT_FALSE(decode_sound_from_memory(reinterpret_cast<const uint8_t*>(plain.data()), plain.size())->uneven);

    const std::vector<float> file = decoded_stereo(uneven);
    const long n = long(file.size() / 2);
    ASSERT_EQ(n, 24000);
    std::vector<float> want;
    for (long i = 0; i < 8 * n; ++i) want.insert(want.end(), {file[2 * size_t(i % n)], file[2 * size_t(i % n) + 1]});
    constexpr float LAST_BIT = 2e-7f;

    int h = kit_load_sound(uneven.c_str());
    ASSERT_GT(h, 0);
    kit_play_sound(h, KIT_PLAY_LOOP);
    std::vector<float> got;
    for (int done = 0; done < 4 * n; done += 1000) {
        const std::vector<float> block = render(1000, 1000);
        got.insert(got.end(), block.begin(), block.end());
        mixer_pump();
    }
    EXPECT_EQ(first_difference(got, std::vector<float>(want.begin(), want.begin() + 8 * n), LAST_BIT), -1);
    kit_stop_sound(h);

    // No pump: the ring and the window hold all but the last frame's successor.
    kit_play_sound(h, KIT_PLAY_LOOP);
    constexpr int RING_AND_WINDOW = 131072;
    const int before_dry = RING_AND_WINDOW - 1;
    const std::vector<float> dry = render(before_dry + 500, 1024);
    std::vector<float> want_dry(want.begin(), want.begin() + 2 * before_dry);
    want_dry.resize(dry.size(), 0.0f);
    EXPECT_EQ(first_difference(dry, want_dry, LAST_BIT), -1);
    EXPECT_EQ(kit_sound_playing(h), 1) << "a voice waiting for its ring still sounds";
    mixer_pump();
    const std::vector<float> again = render(2000, 1024);
    EXPECT_EQ(first_difference(again, std::vector<float>(want.begin() + 2 * before_dry, want.begin() + 2 * (before_dry + 2000)), LAST_BIT), -1);
    kit_delete_sound(h);
}

// A sound whose bytes stop decoding while a voice plays it (they decoded
// whole when it loaded; here they are cut behind the loader's back) plays
// silence to its counted end and ends there: nothing is read past the bytes.
// A WAV whose data no longer holds its frames gets no voice at all.
TEST_F(Sound, BytesThatGiveOutMidPlayEndCleanly) {
    const std::string mp3 = read(sine("cut.mp3", DEVICE_RATE, 2, 0.5, MP3, 440, 0.4));
    struct Case { const char* name; std::string bytes; } cases[] = {
        {"even", mp3}, {"uneven", with_tag_inside(mp3, 1 << 20)},
    };
    for (auto& c : cases) {
        auto sound = decode_sound_from_memory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_TRUE(sound) << c.name;
        const int64_t n = sound->frames();
        sound->file.set_size(sound->file.size() * 3 / 4);
        const uint64_t voice = mixer_play(900, sound, 1.0f, false);
        ASSERT_NE(voice, 0u) << c.name;
        mixer_pump();
        const std::vector<float> head = render(int(n) - 1, 1024);
        EXPECT_GT(peak(std::vector<float>(head.begin(), head.begin() + 2000)), 0.3f) << c.name;
        EXPECT_EQ(peak(std::vector<float>(head.end() - 2000, head.end())), 0.0f) << c.name << ": silence after the cut";
        EXPECT_TRUE(mixer_voice_sounding(voice)) << c.name << ": the counted length holds";
        render(2, 2);
        EXPECT_FALSE(mixer_voice_sounding(voice)) << c.name;
        mixer_stop(900);
    }
    const std::string wav = read(sine("cut.wav", DEVICE_RATE, 2, 0.5));
    auto sound = decode_sound_from_memory(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    ASSERT_TRUE(sound);
    sound->file.set_size(sound->file.size() / 2);
    EXPECT_EQ(mixer_play(901, sound, 1.0f, false), 0u);
}

// A longest sound: 30 minutes of 16 kHz stereo 8-bit WAV, 58 MB (it would
// have taken 230 MB as float), costs its file's bytes loaded, and a small
// window more playing.
TEST_F(Sound, ThirtyMinutesOfWavCostsItsFileSize) {
    constexpr int RATE = 16000;
    const std::string path = dir_ + "/long.wav";
    {
        SF_INFO info{};
        info.samplerate = RATE;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> block(2 * RATE);
        for (size_t i = 0; i < block.size(); ++i) block[i] = short(int(i * 37 % 2000) - 1000);
        for (int s = 0; s < 30 * 60; ++s) sf_writef_short(f, block.data(), RATE);
        sf_close(f);
    }
    const int64_t file_bytes = int64_t(std::filesystem::file_size(path));
    ASSERT_LT(file_bytes, int64_t(MAX_SOUND_FILE_BYTES));
    int h = kit_load_sound(path.c_str());
    ASSERT_GT(h, 0);
    EXPECT_LE(headless_sound_bytes(h), file_bytes + 1024);
    kit_play_sound(h, KIT_PLAY_LOOP);
    run_ms(50);
    EXPECT_LE(headless_sound_bytes(h), file_bytes + (64 << 10));
    kit_delete_sound(h);
}

namespace {

// The reader's channel gains: music (marked so by the engine) at 50 % is
// half of today's samples, effects beside it unchanged, 100 % exactly
// today's samples, 0 % silence; a change reaches voices already sounding.
TEST_F(Sound, ChannelGainScalesItsOwnChannelOnly) {
    const std::string tone = sine("tone.wav", 48000, 2, 1.0);
    auto render_both = [&](float music_gain, std::vector<float>& music, std::vector<float>& effect) {
        kit_set_channel_gain(KIT_CHANNEL_MUSIC, music_gain);
        for (int channel : {KIT_CHANNEL_MUSIC, KIT_CHANNEL_EFFECTS}) {
            const int h = kit_load_sound(tone.c_str());
            kit_set_sound_channel(h, channel);
            kit_play_sound(h, KIT_PLAY_BACK);
            (channel == KIT_CHANNEL_MUSIC ? music : effect) = render(4800, 512);
            kit_delete_sound(h);
        }
    };
    std::vector<float> music_full, effect_full, music_half, effect_half, music_none, effect_none;
    render_both(1.0f, music_full, effect_full);
    render_both(0.5f, music_half, effect_half);
    render_both(0.0f, music_none, effect_none);
    EXPECT_EQ(music_full, effect_full);  // 100 %: bit for bit what an effect gives
    EXPECT_EQ(effect_half, effect_full);
    ASSERT_EQ(music_half.size(), music_full.size());
    for (size_t i = 0; i < music_full.size(); ++i) ASSERT_NEAR(music_half[i], 0.5f * music_full[i], 1e-6f) << i;
    EXPECT_EQ(peak(music_none), 0.0f);

    kit_set_channel_gain(KIT_CHANNEL_MUSIC, 1.0f);
    const int h = kit_load_sound(tone.c_str());
    kit_set_sound_channel(h, KIT_CHANNEL_MUSIC);
    kit_play_sound(h, KIT_PLAY_LOOP);
    kit_set_channel_gain(KIT_CHANNEL_MUSIC, 0.0f);
    EXPECT_EQ(peak(render(4800, 512)), 0.0f);
    kit_set_channel_gain(KIT_CHANNEL_MUSIC, 7.0f);  // clamped: never louder than the script asks
    EXPECT_EQ(kit_channel_gain(KIT_CHANNEL_MUSIC), 1.0f);
}

}  // namespace
