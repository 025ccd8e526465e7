// The slot files as the reader may leave them: hand-edited, damaged,
// truncated. Every case has one defined outcome, and the other slots stay as
// they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "commands/dispatch.h"
#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "platform/files/file_calls.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/system_fixture.h"

namespace {

// Slot files are written by hand in the form the engine uses, then probed, restored, overwritten
// or drawn, and the engine's globals and the files are compared with one expected outcome. A slot
// is judged in two steps: probe_slot tells used, empty or missing without changing the game, and
// restore_slot, called here only for usable slots, brings the values into range and puts them into
// the globals. Those globals keep their values between cases, so the tests first set them to
// something else than they expect. Files of other slots are compared byte for byte where a case
// could disturb them.
std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// The eleven lines of a used slot, with one line replaced where a case says.
std::string state_with(int line, const std::string& text) {
    std::vector<std::string> lines = {sjis("2026年 1月 2日  3時 4分"), "data/000_0001.txt", " ", " ", " ", " ", " ",
                                      "2", "49", "1", "0"};
    // line counts from 1 as in the file; 0 replaces nothing and gives the undamaged state.
    if (line >= 1) lines[line - 1] = text;
    return crlf_lines(lines);
}

const std::string title_script =
    page_of(sjis("あい")) + page_of(sjis("うえ")) + page_of(sjis("おか")) + sjis("■");  // 145 cells

// One damaged slot and what must come of it. The defaults are the outcome of the undamaged files,
// so a case names only what its damage changes; for a slot that is not used they are never looked
// at.
struct DamageCase {
    const char* name;
    std::string state;
    std::optional<std::string> list;  // none: the list file is missing
    SlotState probed;
    // After restore_slot(1), for a used slot:
    int script_pos = 49;
    int page_count = 2;
    // Compared with page_starts from index 1 on, for as many entries as are given here. A trailing
    // 0 thus checks that nothing is left behind the pages that were read.
    std::vector<int> first_pages = {1, 49};
    int frame = 1, dim = 0;
    size_t spare2_length = 1;  // line 6 keeps at most its field's 31 bytes
};

std::vector<DamageCase> damage_cases() {
    const std::string list = "1\r\n49\r\n";
    std::vector<DamageCase> c;
    c.push_back({"as written", state_with(0, ""), list, SlotState::used});
    // The count becomes 0 and the list is then not taken over at all: both starts are 0 although
    // the file holds 1 and 49.
    c.push_back({"negative count", state_with(8, "-5"), list, SlotState::used, 49, 0, {0, 0}});
    {
        DamageCase d{"count beyond the record", state_with(8, "40000"), "1\r\n49\r\n60\r\n", SlotState::used};
        // Index 0 is not used for a page, so the highest count that stays inside the array is one
        // less than its capacity. The list has three entries, and the fourth start is therefore 0.
        d.page_count = page_starts_capacity - 1;
        d.first_pages = {1, 49, 60, 0};
        c.push_back(d);
    }
    c.push_back({"resume past the script", state_with(9, "999999"), list, SlotState::used, 145});
    c.push_back({"negative resume", state_with(9, "-7"), list, SlotState::used, 1});
    // The limit comes from the script the slot names: short.txt has nine letters and the end mark,
    // so 49 is cut to 10. The page starts are not cut to it, and 49 stays among them.
    c.push_back({"resume past a shorter script", state_with(2, "data/short.txt"), list, SlotState::used, 10});
    // A flag outside 0 and 1 becomes 0, so the 7 does not count as set.
    c.push_back({"flags out of range", crlf_lines({"d", "data/000_0001.txt", " ", " ", " ", " ", " ", "2", "49", "7", "-1"}),
                 list, SlotState::used, 49, 2, {1, 49}, 0, 0});
    // Text without a number and negative numbers give 0, and a number too large gives
    // script_capacity, so no start can point outside the script's array.
    c.push_back({"page starts not numbers or out of range", state_with(8, "3"), "abc\r\n-5\r\n99999999\r\n",
                 SlotState::used, 49, 3, {0, 0, script_capacity}});
    c.push_back({"list shorter than the count", state_with(8, "3"), "1\r\n", SlotState::used, 49, 3, {1, 0, 0}});
    c.push_back({"over-long date line", state_with(1, std::string(300, 'x')), list, SlotState::used});
    {
        DamageCase d{"over-long spare line keeps the lines after it", state_with(6, std::string(100, 's')), list,
                     SlotState::used};
        d.spare2_length = 31;
        c.push_back(d);
    }
    // At 19 characters this form still fits the path field; the next one names the same script
    // with 25 and does not, which makes the slot empty instead of using a cut path.
    c.push_back({"another form of the same path", state_with(2, "./data/000_0001.txt"), list, SlotState::used});
    c.push_back({"path longer than its field", state_with(2, "data/../data/000_0001.txt"), list, SlotState::empty});
    c.push_back({"script gone", state_with(2, "data/gone_001.txt"), list, SlotState::empty});
    c.push_back({"path names a directory", state_with(2, "data"), list, SlotState::empty});
    c.push_back({"empty path", state_with(2, ""), list, SlotState::empty});
    c.push_back({"lines missing at the end", crlf_lines({"d", "data/000_0001.txt", " ", " ", " "}), list,
                 SlotState::empty});
    c.push_back({"no line end at all", "2026", list, SlotState::empty});
    c.push_back({"empty file", "", list, SlotState::empty});
    // The first line alone decides: a complete, valid state after it does not make the slot used.
    c.push_back({"NO DATA first, a state after it", state_with(1, "NO DATA"), list, SlotState::empty});
    c.push_back({"list file missing", state_with(0, ""), std::nullopt, SlotState::missing});
    return c;
}

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scene.start(title_script));
        scene.write("data/short.txt", sjis("abcdefghi■"));
    }
    SystemScenario scene;
};

TEST_F(SaveFilesTest, DamagedSlotFilesHaveOneDefinedOutcome) {
    const std::string slot2 = state_with(9, "97"), list2 = "1\r\n49\r\n97\r\n";
    for (const DamageCase& c : damage_cases()) {
        SCOPED_TRACE(c.name);
        // A case without a list writes none, so the list of the case before has to be gone first.
        std::filesystem::remove(scene.dir() / "save_list_01.txt");
        scene.write("save_01.txt", c.state);
        if (c.list) scene.write("save_list_01.txt", *c.list);
        // Slot 2 is written again for each case, so a change to it is reported under the case that
        // caused it.
        scene.write("save_02.txt", slot2);
        scene.write("save_list_02.txt", list2);

        for (int limit : {30, 256}) EXPECT_EQ(probe_slot(1, limit).state, c.probed) << "limit " << limit;
        if (c.probed == SlotState::used) {
            // Values no case expects, so a restore that skipped one of them would be noticed. The
            // flags start at 1 for the same reason, as the damaged ones must come out as 0.
            page_count = 7;
            resume_pos = 5;
            frame_visible = dim_flag = 1;
            restore_slot(1);
            EXPECT_EQ(script_pos, c.script_pos);
            EXPECT_EQ(resume_pos, c.script_pos);
            EXPECT_EQ(page_count, c.page_count);
            EXPECT_EQ(std::vector<int>(page_starts + 1, page_starts + 1 + c.first_pages.size()), c.first_pages);
            EXPECT_EQ(frame_visible, c.frame);
            EXPECT_EQ(dim_flag, c.dim);
            EXPECT_STREQ(bgm_path, " ");
            EXPECT_STREQ(bg_path, " ");
            EXPECT_STREQ(spare_strings[1], " ");
            EXPECT_EQ(std::strlen(spare_strings[2]), c.spare2_length);
            EXPECT_STREQ(spare_strings[3], " ");
        }
        EXPECT_EQ(scene.read("save_02.txt"), slot2);
        EXPECT_EQ(scene.read("save_list_02.txt"), list2);
        // A case may leave another script loaded; the next one starts from the title script again.
        scene.write("data/000_0001.txt", title_script);
        load_jump_script("data/000_0001.txt");
    }
}

// Slot files of 2 GiB (holes of zeros, so one endless line) cost what a slot
// can use: the probe never reads a page list, and a state file is read no
// further than 64 KiB.
TEST_F(SaveFilesTest, HugeSlotFilesCostWhatASlotCanUse) {
    constexpr off_t two_gib = 2LL << 30;
    const std::string state = state_with(0, "");
    scene.write("save_01.txt", state);
    scene.write("save_list_01.txt", "1\r\n49\r\n");
    // Lengthening a file this way adds zeros without writing them. The list keeps its two real
    // lines in front, while slot 2's state is zeros from the first byte and has no line end.
    ASSERT_EQ(truncate("save_list_01.txt", two_gib), 0);
    scene.write("save_02.txt", "");
    ASSERT_EQ(truncate("save_02.txt", two_gib), 0);
    scene.write("save_list_02.txt", "");
    ASSERT_EQ(truncate("save_list_02.txt", two_gib), 0);

    uint64_t before = file_bytes_read();
    EXPECT_EQ(probe_slot(1, 256).state, SlotState::used);
    // Exactly the state file's length: a single byte read from the list would show here.
    EXPECT_EQ(file_bytes_read() - before, state.size());
    before = file_bytes_read();
    EXPECT_EQ(probe_slot(2, 256).state, SlotState::empty);
    EXPECT_EQ(file_bytes_read() - before, 64u * 1024);

    // The load screen over both, and back: no more than the two probes.
    before = file_bytes_read();
    Reader reader;
    reader.hover(at::strip_x, at::strip_y).click(at::load_x, at::load_y).click(at::back_x, at::back_y).click(400, 590);
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    // Both slots are counted at their probe's cost, with room for one picture of 800 * 600 * 3 +
    // 54 = 1440054 bytes. Reading either list to its end would go far beyond this.
    EXPECT_LE(file_bytes_read() - before, 2 * (state.size() + 64 * 1024) + 1440054);

    // Restoring slot 1 reads its two pages, not its page list's holes.
    before = file_bytes_read();
    restore_slot(1);
    EXPECT_EQ(std::vector<int>(page_starts + 1, page_starts + 3), (std::vector<int>{1, 49}));
    EXPECT_LE(file_bytes_read() - before, state.size() + 64 * 1024 + 200000);
}

TEST_F(SaveFilesTest, ProbeShowsTheDateLineCutToTheScreensLimit) {
    scene.write("save_01.txt", state_with(1, std::string(300, 'x')));
    scene.write("save_list_01.txt", "1\r\n");
    // The limit counts the closing zero byte, so 30 leaves 29 characters and 256 leaves 255.
    EXPECT_EQ(std::string(probe_slot(1, 30).line1), std::string(29, 'x'));
    EXPECT_EQ(std::string(probe_slot(1, 256).line1), std::string(255, 'x'));
    scene.write("save_01.txt", state_with(0, ""));
    EXPECT_STREQ(probe_slot(1, 30).line1, sjis("2026年 1月 2日  3時 4分").c_str());
}

TEST_F(SaveFilesTest, EmptyBgmPathAndNoPagesRoundTrip) {
    // Saving needs a snapshot for the thumbnail. The test makes it itself, as no menu is open, and
    // has to delete it and put back -1 afterwards.
    menu_snapshot = kit_make_surface(800, 600, 0);
    bgm_path[0] = '\0';
    page_count = 1;
    resume_pos = 1;
    write_slot_files(2);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
    // The first line is the time of the save and differs from run to run, so the comparison starts
    // after its line end. The count is written as page_count less one, which makes 0 here.
    EXPECT_EQ(scene.read("save_02.txt").substr(scene.read("save_02.txt").find("\r\n") + 2),
              crlf_lines({"data/000_0001.txt", "", " ", " ", " ", " ", "0", "1", "1", "1"}));
    EXPECT_EQ(scene.read("save_list_02.txt"), "");

    // Filled again before the restore, so that the empty path checked next must have come from the
    // file.
    std::strcpy(bgm_path, "data/BGM_0009.wav");
    restore_slot(2);
    EXPECT_STREQ(bgm_path, "");
    EXPECT_EQ(page_count, 0);
    EXPECT_EQ(script_pos, 1);
}

// A save that cannot be completed leaves the previous save whole.
TEST_F(SaveFilesTest, FailedSaveKeepsThePreviousSlot) {
    const std::string old_state = state_with(0, ""), old_bmp = "old thumbnail";
    scene.write("save_01.txt", old_state);
    scene.write("save01.bmp", old_bmp);
    // A directory under the list's name cannot be replaced by a file, so both the save and the
    // deletion fail at one of the three files. The other two must then not be changed either.
    std::filesystem::create_directory(scene.dir() / "save_list_01.txt");
    menu_snapshot = kit_make_surface(800, 600, 0);
    write_slot_files(1);
    write_empty_slot(1);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
    EXPECT_EQ(scene.read("save_01.txt"), old_state);
    EXPECT_EQ(scene.read("save01.bmp"), old_bmp);
}

TEST_F(SaveFilesTest, ThumbnailIsTheHalvedPictureOrNothing) {
    // A snapshot whose left half is red and right half blue.
    menu_snapshot = kit_make_surface(800, 600, 0);
    kit_set_draw_target(menu_snapshot);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_fill_box(0, 0, 800, 600, kit_color(200, 0, 0));
    const int blue = kit_make_surface(400, 600, 0);
    kit_set_draw_target(blue);
    kit_fill_box(0, 0, 400, 600, kit_color(0, 0, 200));
    kit_set_draw_target(menu_snapshot);
    kit_draw_image(400, 0, blue, 0);
    kit_delete_image(blue);
    write_slot_files(1);
    kit_delete_image(menu_snapshot);
    menu_snapshot = -1;
    scene.write("save02.bmp", "BM this is not a picture");
    std::filesystem::remove(scene.dir() / "save03.bmp");

    const int target = kit_make_surface(800, 600, 0);
    kit_set_draw_target(target);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 80, 0));
    // All three slots are drawn at the same place, slot 1 first. Slot 2's file is no picture and
    // slot 3 has none, so anything they drew would cover the red and blue checked below.
    for (int slot = 1; slot <= 3; ++slot) draw_slot_thumbnail(slot, 84, target);
    EXPECT_EQ(pixel_of(target, 569 + 20, 84 + 50), 0xC80000u);
    EXPECT_EQ(pixel_of(target, 569 + 110, 84 + 50), 0x0000C8u);
    // The last pixel inside: columns 0 to 132 and rows 0 to 99 belong to the thumbnail. One step
    // further in either direction the green fill, 80 or 0x50, must still be there.
    EXPECT_EQ(pixel_of(target, 569 + 132, 84 + 99), 0x0000C8u);
    EXPECT_EQ(pixel_of(target, 569 + 133, 84 + 50), 0x005000u);  // 133 x 100, no more
    EXPECT_EQ(pixel_of(target, 569 + 20, 84 + 100), 0x005000u);
    kit_delete_image(target);
}

}  // namespace
