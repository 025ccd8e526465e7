// present_frame, fade_in_scene and clear_layer on the headless provider.
#include <gtest/gtest.h>

#include <vector>

#include "app/fixture_pictures.h"
#include "app/layers.h"
#include "harness/scenario.h"

namespace {

constexpr uint32_t old_colour = 0xFF2040E0;
constexpr uint32_t scene_colour = 0xFFF0C010;

// A running kit with the layers made, the back buffer showing old_colour and
// scene_layer holding scene_colour.
void set_up_fade(Scenario&) {
    ASSERT_EQ(kit_init(), 0);
    make_layers();
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(scene_layer);
    kit_fill_box(0, 0, 800, 600, scene_colour & 0xFFFFFF);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, old_colour & 0xFFFFFF);
}

}  // namespace

TEST(PresentFrame, PumpsOnceThenFlips) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    int64_t pumps_at_flip = -1;
    headless_set_flip_hook([&] { pumps_at_flip = headless_pump_count(); });
    present_frame();
    EXPECT_EQ(headless_flip_count(), 1);
    EXPECT_EQ(pumps_at_flip, 1);
}

TEST(FadeInScene, FiftyFourPresentsEndingOnTheSceneWithTheLastThreeAlike) {
    Scenario s;
    set_up_fade(s);
    // Leftovers of earlier drawing that the fade must set right itself.
    kit_set_draw_brightness(0, 0, 0);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 10);
    kit_set_draw_target(text_layer);

    std::vector<uint32_t> shown;
    headless_set_flip_hook([&] { shown.push_back(pixel_at(KIT_FRONT_BUFFER, 400, 300)); });
    fade_in_scene();

    ASSERT_EQ(shown.size(), 54u);
    EXPECT_NE(shown.front(), old_colour);  // the first step already moves
    EXPECT_NE(shown.front(), scene_colour);
    for (size_t i = 51; i < 54; ++i) EXPECT_EQ(shown[i], scene_colour) << "present " << i;
    // The red channel only climbs, from 0x20 towards 0xF0.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE((shown[i] >> 16) & 0xFF, (shown[i - 1] >> 16) & 0xFF) << "present " << i;

    // Afterwards: the back buffer is the target and the alpha mode is at 255,
    // so a plain draw replaces what is there.
    EXPECT_EQ(kit_draw_target(), KIT_BACK_BUFFER);
    kit_set_draw_target(bg_layer);
    kit_fill_box(0, 0, 800, 600, 0x123456);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image(0, 0, bg_layer, 0);
    EXPECT_EQ(pixel_at(KIT_BACK_BUFFER, 10, 10), 0xFF123456u);
}

TEST(ClearLayer, ClearsAndLeavesTheLayerAsTarget) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    make_layers();
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_target(text_layer);
    kit_fill_box(0, 0, 800, 600, 0xFFFFFF);
    kit_set_draw_target(KIT_BACK_BUFFER);

    clear_layer(text_layer);
    EXPECT_EQ(kit_draw_target(), text_layer);
    EXPECT_EQ(pixel_at(text_layer, 0, 0), 0u);
    EXPECT_EQ(pixel_at(text_layer, 799, 599), 0u);
    // The next untargeted drawing lands on the layer.
    kit_fill_box(0, 0, 800, 600, 0x00FF00);
    EXPECT_EQ(pixel_at(text_layer, 5, 5), 0xFF00FF00u);
}
