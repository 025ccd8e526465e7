// The second gain the music channel is lowered by while the text is spoken:
// half the amplitude sample for sample, on top of the reader's channel gain,
// and with the factor back at 1 the very samples it had before; the effects
// channel is not lowered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/providers/headless/headless.h"

namespace {

std::vector<float> render_from_start(int sound, int frames) {
    kit_stop_sound(sound);
    kit_play_sound(sound, KIT_PLAY_LOOP);
    std::vector<float> out(size_t(frames) * 2);
    mixer_render(out.data(), frames);
    return out;
}

TEST(MusicDuck, HalvesTheDuckedSoundOnlyAndOneChangesNothing) {
    headless_reset();
    ASSERT_EQ(kit_init(), 0);
    const int music = kit_load_sound(VELMORA_SOURCE_DIR "/game/data/BGM_0001.wav");
    const int other = kit_load_sound(VELMORA_SOURCE_DIR "/game/data/se_bell1.wav");
    ASSERT_GT(music, 0);
    ASSERT_GT(other, 0);
    kit_set_sound_channel(music, KIT_CHANNEL_MUSIC);
    kit_set_sound_volume(music, 200);  // a gain below 1, as the scripts set it
    kit_set_channel_gain(KIT_CHANNEL_MUSIC, 0.8f);  // and the reader's music volume
    const int frames = 4096;
    const std::vector<float> plain = render_from_start(music, frames);
    kit_set_channel_duck(KIT_CHANNEL_MUSIC, 0.5f);
    const std::vector<float> ducked = render_from_start(music, frames);
    kit_set_channel_duck(KIT_CHANNEL_MUSIC, 1.0f);
    const std::vector<float> restored = render_from_start(music, frames);
    kit_stop_sound(music);
    kit_set_channel_duck(KIT_CHANNEL_MUSIC, 0.5f);
    const std::vector<float> other_plain = render_from_start(other, frames);
    kit_set_channel_duck(KIT_CHANNEL_MUSIC, 1.0f);
    const std::vector<float> other_alone = render_from_start(other, frames);
    kit_set_channel_gain(KIT_CHANNEL_MUSIC, 1.0f);
    kit_end();

    bool any_sound = false;
    for (size_t i = 0; i < plain.size(); ++i) {
        any_sound |= plain[i] != 0;
        ASSERT_FLOAT_EQ(ducked[i], plain[i] * 0.5f) << "sample " << i;
    }
    EXPECT_TRUE(any_sound);
    EXPECT_EQ(restored, plain) << "bit for bit once the factor is 1 again";
    EXPECT_EQ(other_plain, other_alone) << "another sound is not lowered";
}

}  // namespace
