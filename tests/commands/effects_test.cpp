// The screen effects: the flag switches, the transitions to black and white,
// and the halo under the text.
#include <map>

#include "command_fixture.h"

using namespace fixture;

namespace {
constexpr Rgb old_screen{40, 80, 120};
constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
}  // namespace

TEST_F(CommandTest, FlagSwitchesChangeOnlyTheirFlag) {
    struct Case {
        const char* name;
        int frame, dim;  // after the command, starting from frame 1, dim 0
    };
    const Case cases[] = {
        {"frame_on", 1, 0}, {"frame_of", 0, 0}, {"bright_d", 1, 1}, {"bright_u", 1, 0}};
    show_screen(old_screen);
    const auto screen = pixels(KIT_BACK_BUFFER);
    const auto scene = pixels(scene_layer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_visible = 1;
        dim_flag = 0;
        Activity a = run(std::string("[") + c.name + ".com]");
        EXPECT_EQ(frame_visible, c.frame);
        EXPECT_EQ(dim_flag, c.dim);
        EXPECT_EQ(a.flips, 0);
        EXPECT_EQ(a.pumps, 0);
        EXPECT_EQ(pixels(KIT_BACK_BUFFER), screen);
        EXPECT_EQ(pixels(scene_layer), scene);
    }
}

TEST_F(CommandTest, TransitionsPresentWaitAndLeaveTheirColour) {
    const Rgb white_at_251{255 * 251 / 255 + old_screen.r * 4 / 255, 251 + old_screen.g * 4 / 255,
                           251 + old_screen.b * 4 / 255};
    struct Case {
        const char* name;
        int flips;
        int waits_ms;
        int extra_pumps;  // pumps that are neither a present's nor a pause's
        Rgb screen, scene;
    };
    const Case cases[] = {
        {"fill_blk", 101, 101 * 20 + 500, 101 * 16, black, black},
        {"curtain1", 97, 1000, 96, black, black},
        {"white_01", 255, 500, 255, white, white},
        {"white_02", 26, 0, 26, white_at_251, {251, 251, 251}},
        {"black_01", 52, 0, 51, black, black},
        {"black_02", 18, 0, 17, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show_screen(old_screen);
        Activity a = run(std::string("[") + c.name + ".com]");
        EXPECT_EQ(a.flips, c.flips);
        EXPECT_EQ(a.pumps, c.flips + c.waits_ms + c.extra_pumps);
        for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}}) {
            EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, x, y), c.screen)) << x << "," << y;
            EXPECT_TRUE(near_rgb(pixel(scene_layer, x, y), c.scene)) << x << "," << y;
        }
    }
}

TEST_F(CommandTest, CurtainCoversFromTheRightAndKeepsWhatItCovered) {
    std::map<int, std::vector<uint32_t>> frames;
    show_screen(old_screen);
    const int first = headless_flip_count() + 1;
    headless_set_flip_hook([&] {
        int step = headless_flip_count() - first;
        if (step == 39) frames[step] = pixels(KIT_FRONT_BUFFER);
    });
    run("[curtain1.com]");
    headless_set_flip_hook({});
    ASSERT_EQ(frames.size(), 1u);
    // Step 39 draws the curtain at x = 410; its columns from 51 on are solid.
    const auto& f = frames[39];
    EXPECT_TRUE(near_rgb(f[300 * 800 + 400], old_screen, 0));
    EXPECT_TRUE(near_rgb(f[300 * 800 + 461], black, 0));
    EXPECT_TRUE(near_rgb(f[300 * 800 + 799], black, 0));  // covered steps ago
}

TEST_F(CommandTest, FadesToAColourAreTrueCrossFades) {
    // Every step redraws the captured screen before the colour: step k shows
    // the colour at alpha 1 + 5k, not an accumulation.
    std::vector<Rgb> seen;
    show_screen(old_screen);
    headless_set_flip_hook([&] { seen.push_back(rgb_of(pixel(KIT_FRONT_BUFFER, 100, 100))); });
    run("[black_01.com]");
    headless_set_flip_hook({});
    ASSERT_EQ(seen.size(), 52u);
    for (int k : {0, 10, 25, 50}) {
        int alpha = 1 + 5 * k;
        EXPECT_NEAR(seen[k].b, old_screen.b * (255 - alpha) / 255.0, 1.0) << "step " << k;
    }
}

TEST_F(CommandTest, HaloFadesTheBlurredShadowInUnderTheSharpText) {
    // A white bar of text and, apart from it, the dark shadow of a ruby bar.
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(text_layer);
    kit_fill_box(600, 100, 640, 200, kit_color(255, 255, 255));
    kit_set_draw_target(text_shadow_layer);
    kit_fill_box(300, 100, 340, 200, kit_color(10, 10, 10));
    const auto text = pixels(text_layer), shadow = pixels(text_shadow_layer), scene = pixels(scene_layer);
    show_screen({100, 100, 100});

    Activity a = run("[txtwrite.com]");
    EXPECT_EQ(a.flips, 6);
    EXPECT_EQ(a.pumps, 6);
    EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, 620, 150), white, 0));
    // The shadow at alpha 70 over the captured screen, drawn once, not piled up.
    const int inside = 10 * 70 / 255 + 100 * (255 - 70) / 255;
    EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, 320, 150), {inside, inside, inside}, 2));
    // Blurred: the halo reaches a few pixels past the bar, fading out.
    const int near_edge = rgb_of(pixel(KIT_BACK_BUFFER, 342, 150)).r;
    EXPECT_GT(near_edge, inside);
    EXPECT_LT(near_edge, 100);
    EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, 100, 400), {100, 100, 100}, 0));
    EXPECT_EQ(pixels(text_layer), text);
    EXPECT_EQ(pixels(text_shadow_layer), shadow);
    EXPECT_EQ(pixels(scene_layer), scene);
}
