// The reader's settings file: what it reads from good and damaged text, where
// it lives, that it survives a restart, and that a file which cannot be used
// gives the defaults and one line on stderr without ever blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "harness/fifo_guard.h"
#include "harness/scenario.h"

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    int bad_line;
    int music, effects, auto_wait;
    TextSpeed speed;
    bool skip_all, fullscreen, right_click_menu;
};

const ParseCase parse_cases[] = {
    {"Empty", "", 0, 100, 100, 100, TextSpeed::normal, false, false, false},
    {"EveryEntry",
     "[sound]\nmusic = 50\neffects = 0\n[reading]\ntext_speed = instant\nauto_wait = 200\nskip = all\n"
     "right_click = menu\n[screen]\nmode = fullscreen\n",
     0, 50, 0, 200, TextSpeed::instant, true, true, true},
    // A bad value keeps its default; the good entries around it still count.
    {"ValueOffTheSteps", "[sound]\nmusic = 55\neffects = 30\n", 2, 100, 30, 100, TextSpeed::normal, false, false, false},
    {"ValueOutOfRange", "[sound]\nmusic = 110\n", 2, 100, 100, 100, TextSpeed::normal, false, false, false},
    {"WordNotKnown", "[reading]\nauto_wait = 150\ntext_speed = warp\n", 3, 100, 100, 150, TextSpeed::normal, false, false, false},
    {"LineCutBeforeItsValue", "[sound]\nmusic = 40\neffects", 3, 40, 100, 100, TextSpeed::normal, false, false, false},
    {"SectionCut", "[sou", 1, 100, 100, 100, TextSpeed::normal, false, false, false},
    {"FirstOfSeveralBadLines", "[sound]\nmusic = -1\neffects = x\n", 2, 100, 100, 100, TextSpeed::normal, false, false, false},
    // Entries a later version may add are passed over quietly.
    {"UnknownEntries", "[sound]\nvoices = 30\n[colours]\nsky = blue\n", 0, 100, 100, 100, TextSpeed::normal, false, false, false},
    {"WindowsLineEndsAndComments", "; mine\r\n[screen]\r\nmode = window ; for now\r\n", 0, 100, 100, 100, TextSpeed::normal, false, false, false},
    // Bytes after a NUL are not read.
    {"BinaryGarbage", "\x01\xff\xfe\x80\x81\n\x00[sound]\nmusic=0\n", 1, 100, 100, 100, TextSpeed::normal, false, false, false},
};

class SettingsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SettingsParse, ReadsGoodEntriesAndNamesTheFirstDamagedLine) {
    const ParseCase& c = GetParam();
    ReaderSettings s;
    EXPECT_EQ(parse_settings(c.text, std::strlen(c.text) + (std::string(c.name) == "BinaryGarbage" ? 17 : 0), s),
              c.bad_line);
    EXPECT_EQ(s.music_volume, c.music);
    EXPECT_EQ(s.effects_volume, c.effects);
    EXPECT_EQ(s.auto_wait_percent, c.auto_wait);
    EXPECT_EQ(s.text_speed, c.speed);
    EXPECT_EQ(s.skip_unread, c.skip_all);
    EXPECT_EQ(s.fullscreen, c.fullscreen);
    EXPECT_EQ(s.right_click_menu, c.right_click_menu);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsParse, ::testing::ValuesIn(parse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a whole file: the entries before the cut are read, nothing
// after it is invented, and the parse never fails in any other way.
TEST(SettingsFile, EveryCutOfAWholeFileKeepsWhatCameBeforeIt) {
    ReaderSettings chosen;
    chosen.music_volume = 30;
    chosen.right_click_menu = true;
    const std::string text = format_settings(chosen);
    for (size_t n = 0; n <= text.size(); ++n) {
        ReaderSettings s;
        parse_settings(text.data(), n, s);
        const bool music_line_whole = text.find("music = 30\n") + 10 < n;
        if (music_line_whole) {
            EXPECT_EQ(s.music_volume, 30) << n;
        }
        EXPECT_TRUE(s.music_volume == 30 || s.music_volume == 100) << n;
    }
}

class SettingsOnDisk : public ::testing::Test {
protected:
    std::string path() const { return settings_path(); }
    void write(const std::string& bytes) {
        ASSERT_EQ(mkdir((scene.dir() / "config").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((scene.dir() / "config/velmora").c_str(), 0700), 0);
        std::ofstream(path(), std::ios::binary) << bytes;
    }
    // Loads and returns what went to stderr.
    static std::string load() {
        ::testing::internal::CaptureStderr();
        load_settings();
        return ::testing::internal::GetCapturedStderr();
    }
    Scenario scene;  // XDG_CONFIG_HOME in its scratch folder
};

TEST_F(SettingsOnDisk, LivesUnderTheConfigHomeAndSurvivesARestart) {
    EXPECT_EQ(path(), (scene.dir() / "config/velmora/settings.ini").string());
    EXPECT_EQ(load(), "");  // no file: the defaults, nothing said
    reader_settings.music_volume = 50;
    reader_settings.text_speed = TextSpeed::fast;
    ASSERT_EQ(save_settings(), 0);  // makes the folders
    reset_settings_state();
    EXPECT_EQ(load(), "");
    EXPECT_EQ(reader_settings.music_volume, 50);
    EXPECT_EQ(reader_settings.text_speed, TextSpeed::fast);

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", scene.dir().c_str(), 1);
    EXPECT_EQ(path(), (scene.dir() / ".config/velmora/settings.ini").string());
}

TEST_F(SettingsOnDisk, ADamagedLineIsNamedOnceAndTheRestIsRead) {
    write("[sound]\nmusic = 70\neffects = loud\n[reading]\nskip = never\n");
    const std::string said = load();
    EXPECT_NE(said.find("settings.ini:3:"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(reader_settings.music_volume, 70);
    EXPECT_EQ(reader_settings.effects_volume, 100);
}

TEST_F(SettingsOnDisk, AHugeFileGivesTheDefaultsAndOneLine) {
    write("[sound]\nmusic = 10\n" + std::string(10 * 1024 * 1024, '#'));
    const std::string said = load();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("settings.ini"), std::string::npos);
    EXPECT_EQ(reader_settings.music_volume, 100);
}

TEST_F(SettingsOnDisk, AFifoNeverBlocks) {
    ASSERT_EQ(mkdir((scene.dir() / "config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((scene.dir() / "config/velmora").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    std::string said;
    EXPECT_TRUE(returns_without_blocking(path(), [&] { said = load(); }));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(reader_settings.music_volume, 100);
}

// A command-line option wins for the run; the kept value stays in the file.
TEST(SettingsOptions, TheCommandLineOverridesForTheRunOnly) {
    ReaderSettings kept;
    kept.text_speed = TextSpeed::instant;
    kept.skip_unread = true;
    kept.fullscreen = true;
    AppOptions given;
    given.text_speed = TextSpeed::fast;
    given.text_speed_given = true;
    given.fullscreen_given = true;  // --windowed
    apply_settings_to_options(kept, given);
    EXPECT_EQ(given.text_speed, TextSpeed::fast);
    EXPECT_FALSE(given.fullscreen);
    EXPECT_TRUE(given.skip_unread);
    EXPECT_EQ(kept.text_speed, TextSpeed::instant);
}

}  // namespace
