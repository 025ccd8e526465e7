// Sound: decoding, the play modes on the virtual clock, voices per handle,
// the volume scale as the mixer applies it, and broken files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/fifo_guard.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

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
        std::string path = dir_ + "/" + name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        if (!f) return path;
        long frames = std::lround(seconds * rate);
        std::vector<float> samples(size_t(frames) * channels);
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[size_t(i) * channels + c] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
        sf_writef_float(f, samples.data(), frames);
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
    for (int rate : {8000, 22050, 44100, 48000, 96000}) {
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
