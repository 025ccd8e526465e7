// Saving through the menu, deleting, and loading back, as a reader does it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>

#include "commands/dispatch.h"
#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/system_fixture.h"

namespace {

// Ends every line with CR LF, the last one too, so the result can be compared with a slot file
// byte for byte.
std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// An emptied slot keeps its state file, but with nine lines in place of the eleven a used one has.
const std::string empty_state = crlf_lines(std::vector<std::string>(9, "NO DATA"));
// The page list of an empty slot still holds one entry, the start of page 1; positions in the
// script count from 1.
const std::string empty_list = "1\r\n";

// Appends v lowest byte first: 600 in 4 bytes becomes 58 02 00 00. Past the eighth byte it writes
// zeros instead of shifting, since shifting a 64-bit value by 64 or more is undefined; the 16-byte
// run of zeros in the BMP header relies on that.
void put_le(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(i < 8 ? v >> (8 * i) & 255 : 0);
}

// An 800 x 600 24-bit bottom-up BMP of the given pixels, written out here
// field by field.
std::string bmp_of(const std::vector<uint32_t>& px) {
    // A row takes 800 * 3 = 2400 bytes, already a multiple of 4, so no padding is needed. With the
    // 54 header bytes the file comes to 1440054.
    std::string out = "BM";
    put_le(out, 54 + 2400 * 600, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, 800, 4);
    put_le(out, 600, 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);
    put_le(out, 2400 * 600, 4);
    put_le(out, 0, 16);  // resolution and palette counts: none
    // A positive height in the header means the bottom row is stored first, so y runs downwards.
    for (int y = 599; y >= 0; --y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = px[size_t(y) * 800 + x];
            // The pixels hold red in bits 16 to 23 and blue in the lowest byte, while a 24-bit BMP
            // wants blue, green, red.
            out += char(p & 255);
            out += char(p >> 8 & 255);
            out += char(p >> 16 & 255);
        }
    return out;
}

// The ASSERT macros return from this helper alone; the calling test goes on, with the failure
// recorded.
void save_solid_jpeg(const std::string& path, uint32_t rgb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, 0xFF000000u | rgb);
    // Quality 100 keeps the decoded colour close enough for the tolerance of 2 used on the pixels
    // later.
    ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 100), 0);
    SDL_FreeSurface(s);
}

// A short WAV of silence, enough for the music channel to loop.
void save_wav(const std::string& path) {
    // One channel of 16-bit samples, 2 bytes a frame: 4410 frames at 44100 a second last a tenth
    // of a second and take 8820 bytes. The RIFF size is 36 more, 8856, as it leaves out its own
    // first 8 bytes.
    std::string wav = "RIFF";
    const int frames = 4410;
    put_le(wav, 36 + frames * 2, 4);
    wav += "WAVEfmt ";
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);
    put_le(wav, 1, 2);
    put_le(wav, 44100, 4);
    put_le(wav, 88200, 4);
    put_le(wav, 2, 2);
    put_le(wav, 16, 2);
    wav += "data";
    put_le(wav, frames * 2, 4);
    wav += std::string(frames * 2, '\0');
    std::ofstream(path, std::ios::binary) << wav;
}

class SaveLoadTest : public ::testing::Test {
protected:
    SystemScenario scene;
};

TEST_F(SaveLoadTest, SaveWritesTheThreeFilesByteForByteAndDeleteEmptiesTheSlot) {
    ASSERT_NO_FATAL_FAILURE(
        scene.start(page_of(sjis("あい")) + page_of(sjis("うえ")) + page_of(sjis("おか")) + sjis("■")));
    // The state file begins with the time of saving, so the clock is fixed. One-digit values show
    // that they are padded with a space; the 7 seconds are not saved.
    headless_set_local_time({2026, 3, 4, 5, 6, 7});
    std::vector<uint32_t> snapshot;
    std::string state_after_save, list_after_save, bmp_after_save;
    std::string state_after_delete, list_after_delete;
    bool delete_label_shown = false, delete_label_gone = true;
    Reader reader;
    reader.click(400, 300)  // on to page 2
        .hover(at::strip_x, at::strip_y)
        .look([&] { snapshot = pixels_of(menu_snapshot); })
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .look([&] {
            // Read at this step because the delete that follows rewrites both text files.
            state_after_save = scene.read("save_01.txt");
            list_after_save = scene.read("save_list_01.txt");
            bmp_after_save = scene.read("save01.bmp");
            delete_label_shown = has_light(KIT_FRONT_BUFFER, 514, 134, 545, 150);
        })
        .click(at::delete_x, at::delete_y[1])
        .click(at::yes_x, at::yes_y)
        .look([&] {
            delete_label_gone = !has_light(KIT_FRONT_BUFFER, 514, 134, 545, 150);
            state_after_delete = scene.read("save_01.txt");
            list_after_delete = scene.read("save_list_01.txt");
        })
        .click(at::delete_x, at::delete_y[2])  // an empty slot's label: asks to save
        .click(at::yes_x, at::yes_y)
        .click(at::back_x, at::back_y);
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);

    // The third and fourth lines are the music and background paths, a single space when there is
    // none. The 49 is where page 2 starts, after the 48 cells of page 1, and the last line is the
    // dimming flag.
    EXPECT_EQ(state_after_save, crlf_lines({sjis("2026年 3月 4日  5時 6分"), "data/000_0001.txt", " ", " ", " ", " ",
                                            " ", "2", "49", "1", "1"}));
    EXPECT_EQ(list_after_save, "1\r\n49\r\n");
    // Fatal on a mismatch, because bmp_of indexes all 480000 pixels without checking the size.
    ASSERT_EQ(snapshot.size(), 800u * 600u);
    EXPECT_EQ(bmp_after_save.size(), 1440054u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print more than a megabyte of bytes.
    EXPECT_TRUE(bmp_after_save == bmp_of(snapshot));
    EXPECT_TRUE(delete_label_shown);

    // Deleting leaves the empty form and the old thumbnail; the other slots
    // were created empty when the screen was first built.
    EXPECT_TRUE(delete_label_gone);
    EXPECT_EQ(state_after_delete, empty_state);
    EXPECT_EQ(list_after_delete, empty_list);
    EXPECT_TRUE(scene.read("save01.bmp") == bmp_after_save);
    EXPECT_EQ(scene.read("save_03.txt"), empty_state);
    EXPECT_EQ(scene.read("save_list_03.txt"), empty_list);
    EXPECT_FALSE(std::filesystem::exists(scene.dir() / "save03.bmp"));
    // The press on empty slot 2's label saved into it.
    EXPECT_EQ(scene.read("save_02.txt"), state_after_save);
    // Same page and same fixed clock, so slot 2 must match what slot 1 held before its delete.
    EXPECT_EQ(scene.read("save_list_02.txt"), list_after_save);
    EXPECT_TRUE(scene.read("save02.bmp") == bmp_after_save);
    EXPECT_EQ(menu_snapshot, -1);
}

// Page 1 shows picture 1 with music 1; page 3 cuts to picture 2 (which turns
// frame and dimming off) and music 2. A save on page 2, a load on page 3.
TEST_F(SaveLoadTest, LoadBringsBackPageBackgroundFrameDimmingMusicAndHistory) {
    save_solid_jpeg((scene.dir() / "data/bg_00001.jpg").string(), 0x3060C0);
    save_solid_jpeg((scene.dir() / "data/bg_00002.jpg").string(), 0xC06030);
    save_wav((scene.dir() / "data/BGM_0001.wav").string());
    save_wav((scene.dir() / "data/BGM_0002.wav").string());
    const std::string page1 = "[bg_00001.jpg][BGM_0001.wav]" + page_of(sjis("あい"));
    const std::string page2 = page_of(sjis("うえ"));
    // The tag says .jp2 although the file on disk is a .jpg; the path the game ends up with is the
    // .jpg one, as checked before the load.
    const std::string page3 = "[bg_00002.jp2][BGM_0002.wav]" + page_of(sjis("おか"));
    ASSERT_NO_FATAL_FAILURE(scene.start(page1 + page2 + page3 + sjis("■")));

    std::vector<int> pages_at_save;
    int resume_at_save = 0;
    bool changed_before_load = false;
    Reader reader;
    reader.click(400, 300)
        .hover(at::strip_x, at::strip_y)
        .look([&] {
            // Taken with the menu open, before the save, as the reference for what the load must
            // bring back.
            pages_at_save = recorded_pages();
            resume_at_save = resume_pos;
        })
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .click(at::back_x, at::back_y)
        .click(400, 300)  // on to page 3: the other picture and music
        .look([&] {
            changed_before_load = std::strcmp(bg_path, "data/bg_00002.jpg") == 0 && dim_flag == 0 &&
                                  frame_visible == 0 && recorded_pages().size() == 3;
        })
        .hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .move_away();
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    // Without this the checks below could pass with no load at all, since page 3 would have left
    // the saved values in place.
    ASSERT_TRUE(changed_before_load);

    // The saved page was replayed from its first character and waits at its end.
    EXPECT_EQ(resume_at_save, 2 * 14 + 48 + 1);
    // Page 2 starts after two 14-character tags and the 48 cells of page 1, counted from 1: 28 +
    // 48 + 1 = 77.
    EXPECT_EQ(resume_pos, resume_at_save);
    // page_count stays one above the number of recorded pages. Replaying the page records its
    // start again, so a load that kept the old entry would leave the history one too long.
    EXPECT_EQ(page_count, int(pages_at_save.size()) + 1);
    EXPECT_EQ(recorded_pages(), pages_at_save);
    EXPECT_EQ(load_request, 0);
    EXPECT_STREQ(script_path, "data/000_0001.txt");
    EXPECT_STREQ(bg_path, "data/bg_00001.jpg");
    EXPECT_STREQ(page_bg_path, "data/bg_00001.jpg");
    EXPECT_STREQ(bgm_path, "data/BGM_0001.wav");
    EXPECT_EQ(frame_visible, 1);
    EXPECT_EQ(dim_flag, 1);
    // bg_layer undimmed, the scene at brightness 150.
    const uint32_t bg = pixel_of(bg_layer, 400, 300), scene_px = pixel_of(scene_layer, 400, 300);
    EXPECT_NEAR(int(bg >> 16 & 255), 0x30, 2);
    EXPECT_NEAR(int(bg & 255), 0xC0, 2);
    // Blue 0xC0 is 192, and 192 * 150 / 255 gives 112 in whole numbers.
    EXPECT_NEAR(int(scene_px & 255), 0xC0 * 150 / 255, 2);
    // The music plays looping at full volume.
    bool music_looping = false;
    // Other voices may exist, so the search is for one that both plays the current music and
    // loops.
    for (int i = 0; i < headless_voice_count(); ++i) {
        const HeadlessVoice v = headless_voice(i);
        if (v.sound == bgm_sound && v.looping) music_looping = true;
    }
    EXPECT_TRUE(music_looping);
    EXPECT_EQ(kit_sound_volume(bgm_sound), 253);
}

TEST_F(SaveLoadTest, LoadScreenBackButtonLeavesItShownUntilTheMenuCloses) {
    ASSERT_NO_FATAL_FAILURE(scene.start(page_of(sjis("あい")) + sjis("■")));
    std::vector<uint32_t> game_screen, load_screen;
    bool still_shown = false;
    Reader reader;
    // The screen before the menu opens, to be found again pixel for pixel once it closes.
    reader.look([&] { game_screen = pixels_of(KIT_FRONT_BUFFER); })
        .hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .look([&] { load_screen = pixels_of(KIT_FRONT_BUFFER); })
        .click(at::slot_x, at::slot_y[2])  // an empty slot: nothing
        .click(at::back_x, at::back_y)
        .look([&] { still_shown = pixels_of(KIT_FRONT_BUFFER) == load_screen; })
        .click(400, 590);
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    // On the save screen the back button closes the menu too; here it takes the further click near
    // the bottom edge.
    EXPECT_TRUE(still_shown);
    EXPECT_EQ(load_request, 0);
    EXPECT_EQ(pixels_of(KIT_FRONT_BUFFER), game_screen);
}

}  // namespace
