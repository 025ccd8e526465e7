// The two sound channels: which channel a command starts, how it plays, the
// volume steps of the fades, and what bgm_path says afterwards.
#include <utility>

#include "command_fixture.h"
#include "commands/sound.h"

using namespace fixture;

namespace {

// The volume of a channel as seen at every pump, in runs of equal values.
class VolumeRecorder {
public:
    // The hook holds this recorder's address and refers to the caller's own handle variable, so
    // both must stay in place while the recorder lives. Reading the variable afresh at every pump
    // lets the recording follow a command that puts a new handle in it.
    explicit VolumeRecorder(const int& channel) {
        headless_set_pump_hook([this, &channel] {
            int v = kit_sound_volume(channel);
            if (runs.empty() || runs.back().first != v)
                runs.push_back({v, 1});
            else
                ++runs.back().second;
        });
    }
    // Removes the hook, which would otherwise write through a dangling pointer at the next pump.
    ~VolumeRecorder() { headless_set_pump_hook({}); }
    // The volumes held for exactly one 10 ms step each, in order.
    std::vector<int> steps() const {
        std::vector<int> out;
        // A pump is one millisecond of the virtual clock, so ten pumps make a step. Runs of {0,
        // 3000}, {1, 10}, {2, 10} give 1, 2: longer and shorter holds drop out.
        for (auto [v, n] : runs)
            if (n == 10) out.push_back(v);
        return out;
    }
    std::vector<std::pair<int, int>> runs;
};

// Both ends count when the step lands on them: sequence(1, 253, 3) gives 1, 4 and so on up to 253,
// 85 values. The step must have the sign of the direction and must not be 0, or the result is
// empty or the loop does not end.
std::vector<int> sequence(int from, int to, int step) {
    std::vector<int> out;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step) out.push_back(v);
    return out;
}

// The handle's first voice decides. A handle without a voice gives false too, so false means a
// single background play only together with kit_sound_playing.
bool voice_loops(int sound) {
    for (int i = 0; i < headless_voice_count(); ++i)
        if (headless_voice(i).sound == sound) return headless_voice(i).looping;
    return false;
}

}  // namespace

class SoundTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Files exist only as .wav and .mp3. The endings wa2, wa3, wa4 and mp2 in the commands
        // select a play mode, and the sound comes from one of these.
        for (const char* name : {"BGM_0001", "BGM_0002", "bgm_0001", "SE_00001"}) {
            ASSERT_TRUE(save_sound("data/" + std::string(name) + ".wav", 3000));
            // An MP3 where libsndfile can write one; otherwise WAV bytes, which
            // the decoder recognises by their content all the same.
            if (!save_sound("data/" + std::string(name) + ".mp3", 3000, true)) {
                ASSERT_TRUE(save_sound("data/" + std::string(name) + ".mp3", 3000));
            }
        }
    }
};

TEST_F(SoundTest, EachStartCommandPicksItsChannelAndPlayMode) {
    enum Channel { music, effect };
    enum Play { loops, background, waited };
    struct Case {
        const char* cells;
        Channel channel;
        Play play;
        // An mp2 fade rises from 1 in steps of 3, and 1 + 84 * 3 = 253 is the last value that does
        // not pass 255.
        int ends_at_volume;
    };
    const Case cases[] = {
        {"[BGM_0001.wav]", music, loops, 255},
        {"[bgm_0001.wav]", effect, waited, 255},  // lower case is no music
        {"[BGM_0001.wa2]", music, loops, 255},
        {"[SE_00001.wa2]", effect, waited, 255},
        {"[BGM_0001.wa3]", effect, background, 255},  // always an effect
        {"[BGM_0001.wa4]", effect, background, 255},
        {"[BGM_0001.mp3]", music, loops, 255},
        {"[SE_00001.mp3]", effect, waited, 255},
        {"[BGM_0001.mp2]", music, loops, 253},
        {"[SE_00001.mp2]", effect, background, 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        run("[BGM_0002.wav]");  // music already playing
        const int old_music = bgm_sound;
        // A marker, so that an effect which touched the record would show.
        std::strcpy(bgm_path, "before");
        // Cleared so that a handle above 0 afterwards must come from this command and not from an
        // earlier case.
        se_sound = 0;
        const int clock = headless_clock();
        run(c.cells);
        const int took = headless_clock() - clock;
        // Index 0 is the bracket, 1 to 8 the name and 9 the dot, so index 10 tells the wa endings
        // from the mp ones: "[BGM_0001.mp2]" gives BGM_0001 and mp3.
        const std::string name(c.cells + 1, 8);
        const char* ext = c.cells[10] == 'm' ? "mp3" : "wav";
        const int started = c.channel == music ? bgm_sound : se_sound;
        ASSERT_GT(started, 0);
        EXPECT_EQ(kit_sound_volume(started), c.ends_at_volume);
        if (c.channel == music) {
            EXPECT_EQ(bgm_path, "data/" + name + "." + ext);
            EXPECT_EQ(kit_sound_playing(old_music), 0) << "the old music is deleted";
        } else {
            EXPECT_STREQ(bgm_path, "before");
            EXPECT_EQ(bgm_sound, old_music);
        }
        switch (c.play) {
            case loops: EXPECT_TRUE(voice_loops(started)); break;
            case background:
                EXPECT_EQ(kit_sound_playing(started), 1);
                EXPECT_FALSE(voice_loops(started));
                break;
            case waited:
                EXPECT_EQ(kit_sound_playing(started), 0);
                EXPECT_GE(took, 3000) << "the script waits for the effect's end";
                break;
        }
    }
}

TEST_F(SoundTest, FadesStepTheVolumeEveryTenMilliseconds) {
    struct Case {
        const char* before;  // a command run first
        const char* cells;
        int* channel;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {nullptr, "[BGM_0001.wa2]", &bgm_sound, sequence(1, 255, 1)},
        {nullptr, "[BGM_0001.mp2]", &bgm_sound, sequence(1, 253, 3)},
        {nullptr, "[SE_00001.wa4]", &se_sound, sequence(1, 255, 1)},
        {nullptr, "[SE_00001.mp2]", &se_sound, sequence(1, 253, 3)},
        {"[BGM_0001.wav]", "[bgm_fade.com]", &bgm_sound, sequence(255, 0, -1)},
        {"[SE_00001.wa3]", "[sou_fade.com]", &se_sound, sequence(255, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        if (c.before) run(c.before);
        std::vector<int> steps;
        {
            // Created after the preparing command, whose volumes must not be recorded, and scoped
            // so that the hook is gone before the next case.
            VolumeRecorder recorder(*c.channel);
            run(c.cells);
            steps = recorder.steps();
        }
        EXPECT_EQ(steps, c.steps);
    }
    // The effect of "wa2" plays at full volume while the music is held at 0,
    // and the music then comes back over 255 steps.
    run("[BGM_0001.wav]");
    // The music already runs at full volume here. The command mutes it before its first pump, so
    // the first run is the silence.
    VolumeRecorder recorder(bgm_sound);
    run("[SE_00001.wa2]");
    // One run at 0 and 255 rising ones. The assertion also keeps front() from being called on an
    // empty vector.
    ASSERT_GE(recorder.runs.size(), 256u);
    EXPECT_EQ(recorder.runs.front().first, 0);
    EXPECT_GE(recorder.runs.front().second, 1500) << "silent for the effect's length";
    EXPECT_EQ(recorder.steps(), sequence(1, 255, 1));
    EXPECT_EQ(kit_sound_volume(se_sound), 255);
}

TEST_F(SoundTest, EffectThatSilencesTheMusicWaitsForTheFadeEvenWithoutMusic) {
    Activity a = run("[SE_00001.wa2]");
    EXPECT_EQ(bgm_sound, 0);
    // The effect's 3000 ms, then 255 steps of 10 ms.
    EXPECT_GE(a.clock_ms, 3000 + 2550);
    EXPECT_LT(a.clock_ms, 3000 + 2550 + 1100);
}

TEST_F(SoundTest, StopsAndFadesEndTheChannelAndMusicStopsClearTheRecord) {
    run("[BGM_0001.wav]");
    run("[SE_00001.wa3]");
    const int music = bgm_sound, effect = se_sound;

    run("[sou_stop.com]");
    EXPECT_EQ(kit_sound_playing(effect), 0);
    EXPECT_EQ(kit_sound_playing(music), 1);
    EXPECT_STREQ(bgm_path, "data/BGM_0001.wav");

    run("[bgm_stop.com]");
    EXPECT_EQ(kit_sound_playing(music), 0);
    EXPECT_STREQ(bgm_path, "");
    EXPECT_EQ(bgm_sound, music) << "a stopped handle is kept until the next start";

    run("[BGM_0001.wav]");
    Activity fade = run("[bgm_fade.com]");
    EXPECT_EQ(kit_sound_playing(bgm_sound), 0);
    // A deleted handle would report -1, so 0 shows that the faded sound is still loaded.
    EXPECT_EQ(kit_sound_volume(bgm_sound), 0);
    EXPECT_STREQ(bgm_path, "");
    // The way down holds 256 volumes, 255 to 0 inclusive, for 10 ms each, one step more than the
    // rise from 1 to 255.
    EXPECT_EQ(fade.clock_ms, 2560);

    // With no music at all the fade still takes its time.
    bgm_sound = 0;
    std::strcpy(bgm_path, "x");
    Activity idle = run("[bgm_fade.com]");
    EXPECT_EQ(idle.clock_ms, 2560);
    EXPECT_STREQ(bgm_path, "");
}

TEST_F(SoundTest, UndecodableMusicSilencesTheChannelButIsRecorded) {
    // The upper-case BGM_ sends the file to the music channel. Its bytes open with RIFF but lack
    // the WAVE mark, so loading fails.
    scenario.write("data/BGM_bad1.wav", "RIFF but not really a wave file");
    run("[BGM_0001.wav]");
    // Kept aside because the failed load replaces bgm_sound with -1.
    const int music = bgm_sound;
    run("[BGM_bad1.wav]");
    EXPECT_EQ(bgm_sound, -1);
    EXPECT_EQ(kit_sound_playing(music), 0);
    EXPECT_STREQ(bgm_path, "data/BGM_bad1.wav");
    // Everything on the silent channel is a no-op.
    Activity a = run("[bgm_stop.com]");
    EXPECT_EQ(a.flips, 0);
    EXPECT_STREQ(bgm_path, "");
}
