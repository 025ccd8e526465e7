// Start-up, the main loop's exits and end_program, on the headless provider.
#include <gtest/gtest.h>

#include <iterator>

#include "app/fixture_pictures.h"
#include "app/layers.h"
#include "commands/dispatch.h"
#include "harness/scenario.h"
#include "text/glyph.h"
#include "text/page_loop.h"

namespace {

constexpr uint32_t frame_colour = 0x00C86432;  // (200, 100, 50)

// Alpha 0, 0x80 and 0xFF in turn along x, so a blended copy would show.
uint32_t frame_pixel(int x, int) {
    static const uint32_t alphas[3] = {0x00, 0x80, 0xFF};
    return alphas[x % 3] << 24 | frame_colour;
}

void write_fixed_pictures(Scenario& s) {
    auto at = [&](const char* name) { return (s.dir() / "data" / name).string(); };
    ASSERT_TRUE(write_png(at("frame_nomal.png"), 800, 600, true, frame_pixel));
    // Pure green at x = 0 is the colour key; red elsewhere.
    ASSERT_TRUE(write_png(at("fademask.png"), 4, 2, false,
                          [](int x, int) { return x == 0 ? 0xFF00FF00u : 0xFFFF0000u; }));
    ASSERT_TRUE(write_png(at("fill_black.png"), 8, 8, false, [](int, int) { return 0xFF000000u; }));
    ASSERT_TRUE(write_png(at("system_left.png"), 300, 600, true, [](int, int) { return 0x80FFFFFFu; }));
}

struct LayerShape {
    const char* name;
    const int* handle;
    int w, h;
    bool alpha;
};

}  // namespace

TEST(StartUp, MakesEveryLayerWithItsSizeAndAlpha) {
    Scenario s;
    write_fixed_pictures(s);
    frame_visible = dim_flag = 0;
    restart_flag = 1;
    page_starts[3] = 42;
    ASSERT_EQ(start_up(), 0);

    EXPECT_EQ(headless_window_title(), "Velmora");
    const LayerShape shapes[] = {
        {"text_shadow_layer", &text_shadow_layer, 800, 600, true},
        {"text_layer", &text_layer, 800, 600, true},
        {"glyph_surface", &glyph_surface, 100, 100, true},
        {"glyph_backing", &glyph_backing, 50, 50, true},
        {"overlay_layer", &overlay_layer, 800, 600, true},
        {"capture_layer", &capture_layer, 800, 600, true},
        {"scene_layer", &scene_layer, 800, 600, false},
        {"bg_layer", &bg_layer, 800, 600, false},
        {"frame_layer", &frame_layer, 800, 600, true},
        {"startup_panel_surface", &startup_panel_surface, 300, 600, true},
        {"fademask_image", &fademask_image, 4, 2, false},
        {"fill_black_image", &fill_black_image, 8, 8, false},
    };
    for (const LayerShape& l : shapes) {
        SCOPED_TRACE(l.name);
        int w = 0, h = 0;
        ASSERT_EQ(kit_image_size(*l.handle, &w, &h), 0);
        EXPECT_EQ(w, l.w);
        EXPECT_EQ(h, l.h);
        EXPECT_EQ(kit_image_has_alpha(*l.handle) != 0, l.alpha);
    }
    // The kit hands out picture handles in increasing order, so they show the
    // order in which start-up made the surfaces and loaded the pictures.
    const int made_in_order[] = {text_shadow_layer, text_layer,     glyph_surface, glyph_backing,
                                 overlay_layer,     capture_layer,  scene_layer,   bg_layer,
                                 fademask_image,    fill_black_image, frame_layer, startup_panel_surface};
    for (size_t i = 1; i < std::size(made_in_order); ++i)
        EXPECT_LT(made_in_order[i - 1], made_in_order[i]) << "made out of order at " << i;
    // The loader's scratch surface is left as the draw target.
    EXPECT_EQ(kit_draw_target(), startup_panel_surface);

    EXPECT_EQ(frame_visible, 1);
    EXPECT_EQ(dim_flag, 1);
    EXPECT_EQ(restart_flag, 0);
    EXPECT_EQ(page_starts[3], 0);
    EXPECT_EQ(headless_flip_count(), 0);
}

TEST(StartUp, FrameLayerHoldsTheFramePictureWithItsAlphaAsIs) {
    Scenario s;
    write_fixed_pictures(s);
    ASSERT_EQ(start_up(), 0);
    for (int x : {1, 2, 4, 5, 799}) {
        for (int y : {0, 300, 599}) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            EXPECT_EQ(pixel_at(frame_layer, x, y), frame_pixel(x, y));
        }
    }
    EXPECT_EQ(pixel_at(frame_layer, 0, 0) >> 24, 0u);
}

TEST(StartUp, ColourKeyIsInForceForTheFixedPictures) {
    Scenario s;
    write_fixed_pictures(s);
    ASSERT_EQ(start_up(), 0);
    clear_layer(overlay_layer);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, fademask_image, 1);
    EXPECT_EQ(pixel_at(overlay_layer, 0, 0) >> 24, 0u);  // the key colour stays out
    EXPECT_EQ(pixel_at(overlay_layer, 1, 0), 0xFFFF0000u);
}

TEST(StartUp, MissingFixedPicturesLeaveTheirLayersEmpty) {
    Scenario s;  // an empty data folder
    ASSERT_EQ(start_up(), 0);
    EXPECT_EQ(fademask_image, -1);
    EXPECT_EQ(fill_black_image, -1);
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(frame_layer, &w, &h);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w * h, 800 * 600);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(px[i] >> 24, 0u) << "pixel " << i;
}

TEST(StartUp, KitThatCannotStartEndsWithMinusOneAndDrawsNothing) {
    Scenario s;
    write_fixed_pictures(s);
    headless_fail_next_init(true);
    EXPECT_EQ(Scenario::run_main_loop(), -1);
    EXPECT_EQ(headless_flip_count(), 0);
    EXPECT_EQ(headless_pump_count(), 0);
    EXPECT_FALSE(headless_window_open());
    EXPECT_EQ(frame_layer, -1);
    EXPECT_EQ(text_layer, -1);
}

// Both ways out of a running program end with status 0 and the kit ended:
// the close request through end_program, the window gone through main_loop's return.
TEST(MainLoop, EndsWithStatusZeroOnCloseRequestOrWindowGone) {
    struct Case {
        const char* name;
        void (*act)();
    } cases[] = {
        {"close request", headless_request_close},
        {"window gone", headless_destroy_window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        write_fixed_pictures(s);
        s.write("data/000_0001.txt", "\x81\xa1");  // the end mark: the game starts, and waits
        headless_set_pump_limit(1'000'000);
        headless_set_pump_hook([&] {
            if (headless_pump_count() == 200) c.act();
        });
        EXPECT_EQ(Scenario::run_main_loop(), 0);
        EXPECT_GE(headless_pump_count(), 200);
        EXPECT_FALSE(headless_window_open());
    }
}

TEST(EndProgram, EndsTheKitAndExitsWithZero) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(Scenario::run([]() -> int { end_program(); }), 0);
    EXPECT_FALSE(headless_window_open());
}
