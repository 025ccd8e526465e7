// The four picture transitions: how many frames each presents, what it waits,
// what it leaves on the screen and in the layers.
#include <map>

#include "command_fixture.h"

using namespace fixture;

namespace {

constexpr Rgb old_screen{40, 80, 120};

Rgb dimmed(Rgb c) { return {c.r * 150 / 255, c.g * 150 / 255, c.b * 150 / 255}; }
Rgb scaled(Rgb c, int keep) { return {c.r * keep / 255, c.g * keep / 255, c.b * keep / 255}; }

}  // namespace

class PictureTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        save_solid_jpeg("data/picture1.jpg", {200, 100, 50});
        // The colour the decoder gives back for the fixture.
        const int decoded = kit_load_image("data/picture1.jpg");
        picture = rgb_of(pixel(decoded, 10, 10));
        kit_delete_image(decoded);
        show_screen(old_screen);
    }
    Rgb picture{};
};

TEST_F(PictureTest, TransitionsPresentWaitAndLeaveTheirPicture) {
    struct Case {
        const char* type;
        int dim;
        int flips;
        int waits_ms;       // the sum of the pauses
        int extra_pumps;    // pumps that are neither a present's nor a pause's
        bool composed;      // the dimmed scene with the frame is on the screen at the end
    };
    const Case cases[] = {
        {"jpg", 1, 52 + 54, 0, 0, true},
        {"jpg", 0, 52, 0, 0, false},
        {"jp1", 1, 34 + 54, 34 * 10, 34, true},
        {"jp1", 0, 34, 34 * 10, 34, false},
        {"jp2", 1, 1, 0, 0, false},
        {"jp3", 1, 256 + 54, 255 * 20, 0, true},
        {"jp3", 0, 256, 255 * 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " dim " << c.dim);
        dim_flag = c.dim;
        frame_visible = 1;
        std::strcpy(bg_path, " ");
        show_screen(old_screen);
        Activity a = run(std::string("[picture1.") + c.type + "]");

        EXPECT_EQ(a.flips, c.flips);
        EXPECT_EQ(a.pumps, c.flips + c.waits_ms + c.extra_pumps);
        EXPECT_STREQ(bg_path, "data/picture1.jpg");
        EXPECT_TRUE(near_rgb(pixel(bg_layer, 400, 500), picture, 0));

        const uint32_t top = pixel(KIT_BACK_BUFFER, 400, 100), panel = pixel(KIT_BACK_BUFFER, 400, 500);
        if (c.composed) {
            EXPECT_TRUE(near_rgb(top, dimmed(picture)));
            EXPECT_TRUE(near_rgb(panel, frame_colour));
            EXPECT_TRUE(same_rgb(pixels(KIT_BACK_BUFFER), pixels(scene_layer)));
        } else if (std::string(c.type) == "jp1") {
            // The last step: the mask's columns 1 to 50 over each strip, mask
            // column c having alpha 5c.
            for (int x : {0, 25, 49, 750, 799})
                EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, x, 300), scaled(picture, 255 - 5 * (1 + x % 50))))
                    << "x " << x;
        } else {
            EXPECT_TRUE(near_rgb(top, picture));
            EXPECT_TRUE(near_rgb(panel, picture));  // no frame on the screen yet
        }
        if (std::string(c.type) == "jp2") {
            EXPECT_EQ(dim_flag, 0);
            EXPECT_EQ(frame_visible, 0);
            EXPECT_TRUE(near_rgb(pixel(scene_layer, 400, 500), picture, 0));
        } else {
            // scene_layer holds the frame whether or not it reached the screen.
            EXPECT_TRUE(near_rgb(pixel(scene_layer, 400, 500), frame_colour));
        }
    }
}

TEST_F(PictureTest, StripWipeSlidesTheMaskWindowAcrossSixteenStrips) {
    // Step k (from 0) shows the window at mask column 100 - 3k over every strip.
    std::map<int, std::vector<uint32_t>> frames;
    const int first = headless_flip_count() + 1;
    headless_set_flip_hook([&] {
        int step = headless_flip_count() - first;
        if (step == 0 || step == 25) frames[step] = pixels(KIT_FRONT_BUFFER);
    });
    dim_flag = 0;
    run("[picture1.jp1]");
    headless_set_flip_hook({});
    ASSERT_EQ(frames.size(), 2u);
    // Offset 100: columns 100 to 149 of the mask, all solid black.
    EXPECT_TRUE(near_rgb(frames[0][300 * 800 + 0], {0, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(frames[0][300 * 800 + 799], {0, 0, 0}, 0));
    // Offset 25: mask column 25 + x % 50 with alpha min(255, 5 (25 + x % 50)).
    for (int x : {0, 10, 50, 60, 760}) {
        int alpha = std::min(255, 5 * (25 + x % 50));
        EXPECT_TRUE(near_rgb(frames[25][300 * 800 + x], scaled(picture, 255 - alpha))) << "x " << x;
    }
}

TEST_F(PictureTest, CrossFadeAccumulatesOverTheOldScreen) {
    // After the first step of "jpg" the screen is 1/255 of the way there; the
    // next steps are laid over that result, not over a kept copy.
    std::vector<Rgb> seen;
    headless_set_flip_hook([&] { seen.push_back(rgb_of(pixel(KIT_FRONT_BUFFER, 100, 100))); });
    dim_flag = 0;
    run("[picture1.jpg]");
    headless_set_flip_hook({});
    ASSERT_EQ(seen.size(), 52u);
    double expect = old_screen.r;
    for (int i = 0; i < 51; ++i) {
        double a = (1 + 5 * i) / 255.0;
        expect = picture.r * a + expect * (1 - a);
        EXPECT_NEAR(seen[i].r, expect, 2.0) << "step " << i;
    }
    EXPECT_EQ(seen.back().r, picture.r);
}

TEST_F(PictureTest, SmallOrBrokenPicturesKeepWhatTheLayersHeld) {
    save_solid_jpeg("data/small001.jpg", {0, 0, 250}, 400, 300);
    scenario.write("data/broken01.jpg", "not a picture at all");
    run("[picture1.jp2]");

    Activity small = run("[small001.jp2]");
    EXPECT_EQ(small.flips, 1);
    EXPECT_TRUE(near_rgb(pixel(bg_layer, 10, 10), {0, 0, 250}, 3));
    EXPECT_TRUE(near_rgb(pixel(bg_layer, 600, 500), picture, 0));  // the rest of the old one
    EXPECT_TRUE(near_rgb(pixel(scene_layer, 600, 500), picture, 0));

    const auto bg = pixels(bg_layer);
    dim_flag = 0;
    Activity broken = run("[broken01.jpg]");
    EXPECT_EQ(broken.flips, 52);  // the transition runs on the old picture
    EXPECT_STREQ(bg_path, "data/broken01.jpg");
    EXPECT_EQ(pixels(bg_layer), bg);
}

TEST_F(PictureTest, TheGamesOwnMaskAndCurtainEndOnTheWholePictureAndOnBlack) {
    // The game's mask is clear up to about column 55 and its curtain up to
    // about column 60, both solid from column 100.
    for (const char* name : {"fademask.png", "fill_black.png"})
        scenario.copy_from_source(std::string("game/data/") + name, std::string("data/") + name);
    kit_delete_image(fademask_image);
    kit_delete_image(fill_black_image);
    fademask_image = kit_load_image("data/fademask.png");
    fill_black_image = kit_load_image("data/fill_black.png");
    ASSERT_NE(fademask_image, -1);
    ASSERT_NE(fill_black_image, -1);

    std::vector<uint32_t> first_frame;
    headless_set_flip_hook([&] {
        if (first_frame.empty()) first_frame = pixels(KIT_FRONT_BUFFER);
    });
    dim_flag = 0;
    run("[picture1.jp1]");
    headless_set_flip_hook({});
    EXPECT_TRUE(near_rgb(first_frame[300 * 800 + 425], {0, 0, 0}, 0)) << "the wipe starts from black";
    for (int x : {0, 49, 50, 425, 799}) EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, x, 300), picture, 0)) << x;

    for (const char* cells : {"[fill_blk.com]", "[curtain1.com]"}) {
        SCOPED_TRACE(cells);
        run("[picture1.jp2]");
        run(cells);
        for (int x : {0, 49, 50, 425, 799}) EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, x, 300), {0, 0, 0}, 0)) << x;
    }
}
