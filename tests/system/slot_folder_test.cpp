// Where the slots live and what the screens do when they cannot be written:
// a read-only game folder sends them to the reader's own folder; a folder
// that nothing can be written to, a full disk or a folder in a slot file's
// place leave the slots as they were, and the screens go on answering.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "harness/shift_jis.h"
#include "platform/files/file_calls.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/system_fixture.h"
#include "system/user_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string three_pages = page_of(sjis("あい")) + page_of(sjis("うえ")) + page_of(sjis("おか")) + sjis("■");
const std::string slot_names[] = {"save_01.txt", "save_list_01.txt", "save01.bmp", "save_02.txt",
                                  "save_list_02.txt", "save_03.txt", "save_list_03.txt"};

// Where the failure note stands on the save screen.
bool failure_note_shown() { return has_light(KIT_FRONT_BUFFER, 265, 543, 440, 562); }

class SlotFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-xdg-XXXXXX";
        xdg_ = mkdtemp(tmpl);
        if (const char* old = getenv("XDG_DATA_HOME")) old_xdg_ = old, had_xdg_ = true;
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        file_seams_reset();
    }
    void TearDown() override {
        file_seams_reset();
        if (had_xdg_) setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::remove_all(xdg_, ec);
    }

    // The reader's own folder for the scene's game.
    fs::path own_folder() const {
        return fs::path(xdg_) / "velmora" / user_folder_game_name(fs::current_path().string());
    }
    std::string game_listing() const {
        std::string out;
        for (const std::string& name : slot_names)
            if (fs::exists(scene.dir() / name)) out += name + " ";
        return out;
    }

    // Reads to page 2, then saves into slot 1 through the menu and goes back.
    static Reader& save_into_slot_1(Reader& reader, const std::function<void()>& look_after) {
        return reader.click(400, 300)
            .hover(at::strip_x, at::strip_y)
            .click(at::save_x, at::save_y)
            .click(at::slot_x, at::slot_y[1])
            .click(at::yes_x, at::yes_y)
            .look(look_after)
            .click(at::back_x, at::back_y);
    }

    std::string xdg_;
    std::string old_xdg_;
    bool had_xdg_ = false;
    SystemScenario scene;
};

// A game folder that refuses writes: every slot lives in the reader's own
// folder, read and written there alike, and comes back in the next run.
TEST_F(SlotFolderTest, ReadOnlyGameFolderKeepsTheSlotsInTheReadersFolder) {
    for (int error : {EROFS, EACCES}) {
        SCOPED_TRACE(std::strerror(error));
        SystemScenario run;
        // The reader's folder lies outside the game folder that refuses writes
        // (a scenario keeps it in its own scratch folder otherwise).
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        fs::remove_all(own_folder());
        file_fail_changes_under(run.dir().c_str(), error);
        ASSERT_NO_FATAL_FAILURE(run.start(three_pages));
        bool note = true;
        int resume_at_save = 0;
        Reader reader;
        save_into_slot_1(reader, [&] {
            note = failure_note_shown();
            resume_at_save = resume_pos;
        });
        EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
        EXPECT_FALSE(note);
        EXPECT_FALSE(fs::exists(run.dir() / "save_01.txt"));
        EXPECT_EQ(slot_folder, own_folder().string() + "/");
        for (const char* name : {"save_01.txt", "save_list_01.txt", "save01.bmp", "save_03.txt"})
            EXPECT_TRUE(fs::exists(own_folder() / name)) << name;

        // The next run: the slot is found again and loads.
        kit_end();
        engine_reset();
        headless_reset();
        ASSERT_NO_FATAL_FAILURE(run.start(three_pages));
        Reader loader;
        loader.hover(at::strip_x, at::strip_y)
            .click(at::load_x, at::load_y)
            .click(at::slot_x, at::slot_y[1])
            .click(at::yes_x, at::yes_y)
            .move_away();
        EXPECT_EQ(SystemScenario::run_page_loop(loader), 1);
        EXPECT_EQ(resume_pos, resume_at_save);
        EXPECT_EQ(resume_pos, 49);
        for (const std::string& name : slot_names) EXPECT_FALSE(fs::exists(run.dir() / name)) << name;
    }
}

// Nothing can be written anywhere (the reader's folder refuses too): the
// screens are built without going round, show every slot empty, a save says
// it failed on the screen and why on stderr, and the screen still answers.
TEST_F(SlotFolderTest, NothingWritableNeitherLoopsNorLosesTheScreen) {
    file_fail_changes_under("/tmp/", EROFS);  // the game folder and the reader's folder alike
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    headless_set_pump_limit(5'000'000);
    bool note_after_failure = false, note_on_entry = true, save_shown_empty = false;
    bool load_shown_empty = false;
    Reader reader;
    reader.hover(at::strip_x, at::strip_y)
        .click(at::save_x, at::save_y)
        .look([&] { note_on_entry = failure_note_shown(); })
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .look([&] {
            note_after_failure = failure_note_shown();
            save_shown_empty = !has_light(KIT_FRONT_BUFFER, 514, 134, 545, 150);  // no "Delete"
        })
        .click(at::back_x, at::back_y)
        .hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .look([&] { load_shown_empty = !has_light(KIT_FRONT_BUFFER, 514, 134, 545, 150); })
        .click(at::slot_x, at::slot_y[1])  // an empty slot: nothing
        .click(at::back_x, at::back_y)
        .click(400, 590);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(note_on_entry);
    EXPECT_TRUE(note_after_failure);
    EXPECT_TRUE(save_shown_empty);
    EXPECT_TRUE(load_shown_empty);
    EXPECT_NE(said.find("slot 1 could not be written"), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(EROFS)), std::string::npos) << said;
    EXPECT_EQ(load_request, 0);
    EXPECT_EQ(game_listing(), "");
}

// The reader's folder removed while the player runs (a cleaner, the reader
// by hand) is made again by the next save, which goes through.
TEST_F(SlotFolderTest, ReadersFolderRemovedWhileRunningIsMadeAgainAtTheNextSave) {
    file_fail_changes_under(scene.dir().c_str(), EROFS);
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    bool first_saved = false, note_after_second = true;
    Reader reader;
    save_into_slot_1(reader, [&] {
        first_saved = fs::exists(own_folder() / "save_01.txt");
        fs::remove_all(own_folder());
    });
    reader.hover(at::strip_x, at::strip_y)
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[2])
        .click(at::yes_x, at::yes_y)
        .look([&] { note_after_second = failure_note_shown(); })
        .click(at::back_x, at::back_y);
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    EXPECT_TRUE(first_saved);
    EXPECT_FALSE(note_after_second);
    EXPECT_TRUE(fs::exists(own_folder() / "save_02.txt"));
    EXPECT_EQ(game_listing(), "");
}

// Neither the game folder nor the reader's folder can be written: each
// opening of a screen says once why, the reader's folder included, not once
// a slot.
TEST_F(SlotFolderTest, NeitherFolderWritableIsToldOnceAScreenWithBothReasons) {
    std::ofstream(xdg_ + "/blocker") << "a file where the reader's folder would be made";
    const std::string blocked = xdg_ + "/blocker";
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    file_fail_changes_under(scene.dir().c_str(), EROFS);
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    headless_set_pump_limit(5'000'000);
    Reader reader;
    reader.hover(at::strip_x, at::strip_y)
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)  // the same reason again: not told twice
        .click(at::back_x, at::back_y)
        .hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .click(at::back_x, at::back_y)
        .click(400, 590);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "velmora: slot 1 could not be written: the reader's folder " + blocked + "/velmora/" +
                             user_folder_game_name(fs::current_path().string()) +
                             "/ cannot be made: Not a directory (the game folder refuses writes too: " +
                             std::strerror(EROFS) + ")\n";
    EXPECT_EQ(said, line + line);
    EXPECT_EQ(game_listing(), "");
}

// A game a package installed (the marker beside data/) is never written,
// even by a reader who could: the slots live in the reader's folder, and a
// temporary left in the game folder stays as it is.
TEST_F(SlotFolderTest, InstalledGameIsNeverWritten) {
    scene.write("velmora-installed.txt", "installed\n");
    scene.write("save_01.txt.new", "a temporary of someone else's");
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    std::set<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(scene.dir())) before.insert(e.path().string());
    Reader reader;
    save_into_slot_1(reader, [] {});
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    std::set<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(scene.dir())) after.insert(e.path().string());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::exists(scene.dir() / "save_01.txt.new"));
    EXPECT_EQ(slot_folder, own_folder().string() + "/");
    for (const char* name : {"save_01.txt", "save_list_01.txt", "save01.bmp", "save_03.txt"})
        EXPECT_TRUE(fs::exists(own_folder() / name)) << name;
}

// A full disk in a game folder that holds a save: the save fails, the slot
// keeps every byte, and the next save that fits goes through without a note.
TEST_F(SlotFolderTest, FullDiskKeepsTheOldSlotWhole) {
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    Reader first;
    save_into_slot_1(first, [] {});
    EXPECT_EQ(SystemScenario::run_page_loop(first), 1);
    const std::string state = scene.read("save_01.txt"), list = scene.read("save_list_01.txt"),
                      bmp = scene.read("save01.bmp");
    ASSERT_EQ(bmp.size(), 1440054u);

    bool note_after_failure = false, note_after_success = true;
    Reader reader;
    reader.click(400, 300)  // page 3: the save would differ
        .hover(at::strip_x, at::strip_y)
        .click(at::save_x, at::save_y)
        .look([] { file_fail_changes_under(fs::current_path().c_str(), ENOSPC); })
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .look([&] {
            note_after_failure = failure_note_shown();
            file_seams_reset();
        })
        .click(at::slot_x, at::slot_y[2])
        .click(at::yes_x, at::yes_y)
        .look([&] { note_after_success = failure_note_shown(); })
        .click(at::back_x, at::back_y);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_TRUE(note_after_failure);
    EXPECT_FALSE(note_after_success);
    EXPECT_EQ(scene.read("save_01.txt"), state);
    EXPECT_EQ(scene.read("save_list_01.txt"), list);
    EXPECT_TRUE(scene.read("save01.bmp") == bmp);
    EXPECT_NE(scene.read("save_02.txt"), scene.read("save_01.txt"));  // page 3's save went through
    EXPECT_EQ(game_listing(), "save_01.txt save_list_01.txt save01.bmp save_02.txt save_list_02.txt save_03.txt "
                              "save_list_03.txt ");
}

// A folder where slot 2's page list should be: slot 2 shows empty on both
// screens, saving into it fails with the note, the other slots work.
TEST_F(SlotFolderTest, FolderInASlotFilesPlace) {
    fs::create_directory(scene.dir() / "save_list_02.txt");
    ASSERT_NO_FATAL_FAILURE(scene.start(three_pages));
    headless_set_pump_limit(5'000'000);
    bool note_after_slot_2 = false;
    Reader reader;
    reader.hover(at::strip_x, at::strip_y)
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[2])
        .click(at::yes_x, at::yes_y)
        .look([&] { note_after_slot_2 = failure_note_shown(); })
        .click(at::slot_x, at::slot_y[3])
        .click(at::yes_x, at::yes_y)
        .click(at::back_x, at::back_y);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::strerror(EISDIR)), std::string::npos);
    EXPECT_TRUE(note_after_slot_2);
    EXPECT_TRUE(fs::is_directory(scene.dir() / "save_list_02.txt"));
    EXPECT_EQ(probe_slot(2, 256).state, SlotState::missing);
    EXPECT_EQ(probe_slot(3, 256).state, SlotState::used);
    EXPECT_EQ(probe_slot(1, 256).state, SlotState::empty);
}

}  // namespace
