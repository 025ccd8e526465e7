// Reading commands out of the cells, the type and name tables, the reports of
// missing files, names that must not leave data/, and the scene composition.
#include <string>

#include "command_fixture.h"
#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "text/page_loop.h"

using namespace fixture;

namespace {

// The back buffer as a missing-file report leaves it: the screen colour with
// the report drawn over it in white at (0, 30).
std::vector<uint32_t> expected_report(Rgb screen, const std::string& what) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_fill_box(0, 0, 800, 600, kit_color(screen.r, screen.g, screen.b));
    kit_draw_text(0, 30, kit_color(255, 255, 255), sjis("ファイルがありません%s").c_str(), what.c_str());
    return pixels(KIT_BACK_BUFFER);
}

}  // namespace

TEST_F(CommandTest, CommandsThatMatchNoRowOrAreCutOffDoNothing) {
    save_solid_jpeg("data/picture1.jpg", {200, 10, 10});
    struct Case {
        std::string cells;
    };
    const Case cases[] = {
        {"[picture1.JPG]"},  // type codes are case-sensitive
        {"[picture1.jpx]"},
        {"[frame_of.Com]"},
        {"[frame_oF.com]"},  // built-in names too
        {"[frame_o .com]"},
        {"[picture1.jp"},    // the script ends inside the type code
        {"[frame_of.co"},
        {"[frame_o"},
    };
    show_screen({30, 60, 90});
    const auto screen = pixels(KIT_BACK_BUFFER);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        Activity a = run(c.cells);
        EXPECT_EQ(a.flips, 0);
        EXPECT_EQ(a.pumps, 0);
        EXPECT_EQ(frame_visible, 1);
        EXPECT_STREQ(bg_path, " ");
        EXPECT_EQ(pixels(KIT_BACK_BUFFER), screen);
    }
}

TEST_F(CommandTest, CommandAtTheVeryEndOfTheBufferReadsNothingBeyondIt) {
    // The whole buffer is script; a "[" nine cells before its end.
    for (int i = 1; i <= script_capacity; ++i) script_cells[i] = ScriptCell{'x', 0, 0};
    const std::string tail = "[frame_of";
    for (size_t i = 0; i < tail.size(); ++i)
        script_cells[script_capacity - tail.size() + 1 + i] = ScriptCell{static_cast<unsigned char>(tail[i]), 0, 0};
    script_end = script_capacity;
    script_pos = script_capacity - int(tail.size()) + 1;
    run_command();
    EXPECT_EQ(frame_visible, 1);
}

TEST_F(CommandTest, SeparatorAndClosingCellAreNotRead) {
    const std::string cases[] = {"[frame_of.com]", "[frame_of_com_", "[frame_of]com.", "[frame_of.com"};
    for (const std::string& cells : cases) {
        SCOPED_TRACE(cells);
        frame_visible = 1;
        Activity a = run(cells);
        EXPECT_EQ(frame_visible, 0);
        EXPECT_EQ(a.flips, 0);
    }
    // Only the first byte of a double-byte cell counts: "ｍ" in the type code is
    // not "m", whatever its first byte.
    place_command("[frame_on.com]");
    script_cells[13] = ScriptCell{0x82, 'm', 0};
    frame_visible = 0;
    run_command();
    EXPECT_EQ(frame_visible, 0);
    script_cells[13] = ScriptCell{'m', 0x82, 0};  // a second byte is ignored
    run_command();
    EXPECT_EQ(frame_visible, 1);
}

TEST_F(CommandTest, MissingFilesReportByTheirGroupAndChangeNothing) {
    ASSERT_TRUE(save_sound("data/BGM_0001.wav", 500));
    run("[BGM_0001.wav]");
    const int music = bgm_sound;
    ASSERT_GT(music, 0);
    save_solid_jpeg("data/picture1.jpg", {200, 10, 10});
    run("[picture1.jp2]");
    const auto scene = pixels(scene_layer);
    const auto bg = pixels(bg_layer);

    struct Case {
        std::string cells;
        const char* shown;  // nullptr: nothing is drawn
        int flips;
        bool waits_for_input;
    };
    const Case cases[] = {
        {"[nosuch01.jpg]", nullptr, 0, false},
        {"[nosuch01.jp3]", nullptr, 0, false},
        {"[nosuch01.jp1]", "data/nosuch01.jpg", 1, true},
        {"[nosuch01.jp2]", "data/nosuch01.jpg", 1, true},
        {"[nosuch01.wav]", "nosuch01.", 0, false},
        {"[BGM_nosu.wa2]", "BGM_nosu.", 0, false},
        {"[nosuch01.wa3]", "nosuch01.", 0, false},
        {"[nosuch01.wa4]", "nosuch01.", 0, false},
        {"[BGM_nosu.mp3]", "BGM_nosu.", 0, false},
        {"[nosuch01.mp2]", "nosuch01.", 0, false},
    };
    const Rgb screen{30, 60, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        show_screen(screen);
        const auto before = pixels(KIT_BACK_BUFFER);
        // A reader who presses Return a while after the report appears.
        const int64_t press_at = headless_pump_count() + 40;
        headless_set_pump_hook([press_at] { headless_set_key(KIT_KEY_RETURN, headless_pump_count() >= press_at); });
        Activity a = run(c.cells);
        headless_set_pump_hook({});
        headless_set_key(KIT_KEY_RETURN, false);

        EXPECT_EQ(a.flips, c.flips);
        if (c.waits_for_input)
            EXPECT_GE(a.pumps, 40);
        else
            EXPECT_EQ(a.pumps, 0);
        const auto shown = pixels(KIT_BACK_BUFFER);
        if (c.shown) {
            EXPECT_FALSE(same_rgb(shown, before)) << "nothing was drawn";
            EXPECT_TRUE(same_rgb(shown, expected_report(screen, c.shown))) << "report text differs";
        } else {
            EXPECT_TRUE(same_rgb(shown, before)) << "something was drawn";
        }
        EXPECT_STREQ(bg_path, "data/picture1.jpg");
        EXPECT_STREQ(bgm_path, "data/BGM_0001.wav");
        EXPECT_EQ(bgm_sound, music);
        EXPECT_EQ(kit_sound_playing(music), 1);
        EXPECT_EQ(se_sound, 0);
        EXPECT_EQ(frame_visible, 0);
        EXPECT_EQ(pixels(scene_layer), scene);
        EXPECT_EQ(pixels(bg_layer), bg);
    }
}

TEST_F(CommandTest, NamesNeverReachOutsideData) {
    save_solid_jpeg("abcde.jpg", {250, 0, 0});          // the working directory
    save_solid_jpeg("data/ab.jpg", {250, 0, 0});        // what a name cut at a zero byte would name
    save_solid_jpeg("data/ab", {250, 0, 0});
    save_solid_jpeg("data/..\\abcde.jpg", {250, 0, 0});  // a separator elsewhere
    save_solid_jpeg("data/sub/pict.jpg", {0, 250, 0});
    std::filesystem::create_directories(scenario.dir() / "data/x");
    save_solid_jpeg(".jpg", {250, 0, 0});  // data/x/../../.jpg

    struct Case {
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"../abcde", false},
        {std::string("ab\0cdefg", 8), false},
        {"..\\abcde", false},
        {"x/../../", false},
        {"sub/pict", true},  // a folder inside data/ is fine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(bg_path, " ");
        headless_set_key(KIT_KEY_SPACE, false);
        const int64_t press_at = headless_pump_count() + 5;
        headless_set_pump_hook([press_at] { headless_set_key(KIT_KEY_SPACE, headless_pump_count() >= press_at); });
        Activity a = run("[" + c.name + ".jp2]");
        headless_set_pump_hook({});
        EXPECT_EQ(a.flips, 1);  // the cut, or the report
        if (c.loads) {
            EXPECT_EQ(bg_path, "data/" + c.name + ".jpg");
            EXPECT_TRUE(near_rgb(pixel(bg_layer, 10, 10), {0, 250, 0}, 3));
        } else {
            EXPECT_STREQ(bg_path, " ");
            EXPECT_GE(a.pumps, 5);  // waited for the key
        }
    }
    // The same names as sounds and scripts.
    save_sound("abcde.wav", 100);
    std::strcpy(bgm_path, " ");
    run("[../abcde.wav]");
    EXPECT_EQ(se_sound, 0);
    scenario.write("abcde.txt", "x");
    const std::string before = script_path;
    run("[../abcde.txt]");
    EXPECT_EQ(script_path, before);
    EXPECT_EQ(restart_flag, 0);
}

TEST_F(CommandTest, ComposeSceneDimsTheBackgroundAndLaysTheFrameOnTop) {
    const Rgb bg{200, 100, 50};
    const Rgb dimmed{200 * 150 / 255, 100 * 150 / 255, 50 * 150 / 255};
    struct Case {
        int dim, frame;
        int flips;  // the fade of the new scene, with dimming only
        Rgb above_panel, panel;
    };
    const Case cases[] = {
        {1, 1, 54, dimmed, frame_colour},
        {1, 0, 54, dimmed, dimmed},
        {0, 1, 0, bg, frame_colour},
        {0, 0, 0, bg, bg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dim " << c.dim << " frame " << c.frame);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_set_draw_target(bg_layer);
        kit_fill_box(0, 0, 800, 600, kit_color(bg.r, bg.g, bg.b));
        show_screen({5, 5, 5});
        dim_flag = c.dim;
        frame_visible = c.frame;
        const int flips = headless_flip_count();
        compose_scene();
        EXPECT_EQ(headless_flip_count() - flips, c.flips);
        EXPECT_TRUE(near_rgb(pixel(scene_layer, 400, 100), c.above_panel));
        EXPECT_TRUE(near_rgb(pixel(scene_layer, 400, 500), c.panel));
        if (c.dim)
            EXPECT_TRUE(same_rgb(pixels(KIT_BACK_BUFFER), pixels(scene_layer)));
        else
            EXPECT_TRUE(near_rgb(pixel(KIT_BACK_BUFFER, 400, 100), {5, 5, 5}, 0));
    }
}
