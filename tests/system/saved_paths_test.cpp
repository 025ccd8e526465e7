// The paths a save file names (script, music, background) come from outside
// the game: one that leads out of the game folder is never opened, the slot
// shows as NO DATA on both screens, and the terminal names the file and line.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "commands/dispatch.h"
#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "harness/terminal_lines.h"
#include "system/load_screen.h"
#include "system/save_files.h"
#include "system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// A used slot's eleven lines, with line `line` replaced by text.
std::string state_with(int line, const std::string& text) {
    std::vector<std::string> lines = {sjis("2026年 1月 2日  3時 4分"), "data/000_0001.txt", " ", " ", " ", " ", " ",
                                      "2", "49", "1", "0"};
    lines[line - 1] = text;
    return crlf_lines(lines);
}

const std::string title_script = page_of(sjis("あい")) + page_of(sjis("うえ")) + sjis("■");  // 97 cells
const std::string small_script = sjis("かきくけこ■");

// Whether a file was opened (by any path, through links too) since the watch
// began or was last asked. Opening is what inotify sees; resolving a path,
// as the rule does, is not.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0) << file;
    }
    ~OpenWatch() { close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool opened() {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (read(fd_, buffer, sizeof buffer) > 0) any = true;
        return any;
    }

private:
    int fd_;
};

// A file outside the game folder, with a name short enough for a saved path.
class OutsideFile {
public:
    OutsideFile() {
        char name[] = "/tmp/vlXXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, small_script.data(), small_script.size()), ssize_t(small_script.size()));
        close(fd);
        path_ = name;
    }
    ~OutsideFile() { unlink(path_.c_str()); }
    OutsideFile(const OutsideFile&) = delete;
    OutsideFile& operator=(const OutsideFile&) = delete;
    const std::string& path() const { return path_; }
    std::string name() const { return fs::path(path_).filename().string(); }

private:
    std::string path_;
};

class SavedPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scene.start(title_script));
        scene.write("save_list_01.txt", "1\r\n49\r\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(sibling(), ec);
    }
    // A folder beside the game whose name begins with the game folder's.
    std::string sibling() const { return scene.dir().string() + "x"; }

    SystemScenario scene;
    TerminalLines terminal;
    OutsideFile outside;
};

const char* const field_name[5] = {"", "", "script", "music", "background"};

char* field_of(int line) { return line == 2 ? script_path : line == 3 ? bgm_path : bg_path; }

TEST_F(SavedPathsTest, PathsOutOfTheGameAreRefusedInEveryField) {
    const std::string game = scene.dir().string();
    fs::create_directories(sibling());
    scene.write("inroot.txt", small_script);
    scene.write("data/target_1.txt", small_script);
    scene.write("data/abcdefghij.txt", small_script);
    scene.write("data/abcdefghijk.txt", small_script);
    std::ofstream(sibling() + "/f.txt") << small_script;
    fs::create_symlink(outside.path(), scene.dir() / "data/lnk.txt");
    fs::create_symlink("target_1.txt", scene.dir() / "data/in_lnk.txt");
    fs::create_symlink(sibling() + "/f.txt", scene.dir() / "data/sib.txt");

    struct Case {
        const char* name;
        std::string path;     // as line 2, 3 or 4 of the state file holds it
        std::string watched;  // the file the path reaches
        const char* why;      // the reason told on the terminal; null: allowed
    };
    const Case cases[] = {
        {"absolute", outside.path(), outside.path(), "absolute"},
        {"leading ..", "../" + outside.name(), outside.path(), "a .. step"},
        {"climbing out in the middle", "data/../../" + outside.name(), outside.path(), "a .. step"},
        {".. that stays in the game", "data/../inroot.txt", game + "/inroot.txt", "a .. step"},
        {"link in data/ out of the game", "data/lnk.txt", outside.path(), "leads outside the game folder"},
        {"link to a folder named like the game", "data/sib.txt", sibling() + "/f.txt",
         "leads outside the game folder"},
        {"not under data/", "inroot.txt", game + "/inroot.txt", "not under data/"},
        {"link that stays in data/", "data/in_lnk.txt", game + "/data/target_1.txt", nullptr},
        {"19 bytes, the longest a save holds", "data/abcdefghij.txt", game + "/data/abcdefghij.txt", nullptr},
        {"20 bytes", "data/abcdefghijk.txt", game + "/data/abcdefghijk.txt", "longer than a saved path can be"},
    };
    for (int line = 2; line <= 4; ++line) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(field_name[line]) + ": " + c.name);
            scene.write("save_01.txt", state_with(line, c.path));
            OpenWatch watch(c.watched);
            const std::string told =
                c.why ? "velmora: save_01.txt line " + std::to_string(line) + ": refused the path " + c.path + " (" +
                            c.why + ")\n"
                      : "";

            // The save screen and the load screen probe alike.
            for (int limit : {30, 256}) EXPECT_EQ(probe_slot(1, limit).state, c.why ? SlotState::empty : SlotState::used);
            EXPECT_EQ(terminal.take(), told + told);

            // The page being read: page 2 of the title script, its start 49.
            load_jump_script("data/000_0001.txt");
            std::strcpy(bgm_path, " ");
            std::strcpy(bg_path, " ");
            page_count = 3;
            page_starts[1] = 1;
            page_starts[2] = resume_pos = 49;
            script_pos = 60;
            frame_visible = dim_flag = 1;
            restore_slot(1);
            EXPECT_EQ(terminal.take(), told);
            EXPECT_EQ(watch.opened(), c.why == nullptr);
            if (c.why) {
                // Nothing of the slot was taken: the page being read begins again.
                EXPECT_STREQ(field_of(line), line == 2 ? "data/000_0001.txt" : " ");
                EXPECT_EQ(script_pos, 49);
                EXPECT_EQ(page_count, 2);
                EXPECT_EQ(frame_visible, 1);
                EXPECT_EQ(dim_flag, 1);
            } else {
                EXPECT_EQ(field_of(line), c.path);
                EXPECT_EQ(dim_flag, 0);
            }
        }
    }
}

// A path under data/ that names nothing is a missing file, as it always was:
// the slot needs its script, not its music or background, and nothing is told.
TEST_F(SavedPathsTest, MissingFilesUnderDataAreNotRefused) {
    fs::create_symlink("/nonexistent/x.txt", scene.dir() / "data/dangle.txt");
    for (const char* missing : {"data/gone_001.txt", "data/dangle.txt"}) {
        SCOPED_TRACE(missing);
        scene.write("save_01.txt", state_with(2, missing));
        EXPECT_EQ(probe_slot(1, 256).state, SlotState::empty);
        scene.write("save_01.txt", state_with(3, missing));
        EXPECT_EQ(probe_slot(1, 256).state, SlotState::used);
        scene.write("save_01.txt", state_with(4, missing));
        EXPECT_EQ(probe_slot(1, 256).state, SlotState::used);
        restore_slot(1);
        EXPECT_STREQ(bg_path, missing);
        EXPECT_EQ(terminal.take(), "");
    }
}

// The load screen never opens what a refused slot names, draws it exactly as
// an empty slot, and a press on its row does nothing.
TEST_F(SavedPathsTest, LoadScreenShowsARefusedSlotAsNoData) {
    fs::create_symlink(outside.path(), scene.dir() / "data/lnk.txt");
    scene.write("save_01.txt", state_with(2, "data/lnk.txt"));
    OpenWatch watch(outside.path());
    std::vector<uint32_t> refused_screen, empty_screen;
    Reader reader;
    reader.hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .look([&] { refused_screen = pixels_of(KIT_FRONT_BUFFER); })
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)  // where a question's yes would be
        .click(at::back_x, at::back_y)
        .click(400, 590)
        .look([&] { scene.write("save_01.txt", crlf_lines(std::vector<std::string>(9, "NO DATA"))); })
        .hover(at::strip_x, at::strip_y)
        .click(at::load_x, at::load_y)
        .look([&] { empty_screen = pixels_of(KIT_FRONT_BUFFER); })
        .click(at::back_x, at::back_y)
        .click(400, 590);
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);
    EXPECT_FALSE(watch.opened());
    EXPECT_EQ(load_request, 0);
    EXPECT_STREQ(script_path, "data/000_0001.txt");
    ASSERT_FALSE(refused_screen.empty());
    EXPECT_TRUE(refused_screen == empty_screen);
    const std::string told = terminal.take();
    EXPECT_NE(told.find("velmora: save_01.txt line 2: refused the path data/lnk.txt (leads outside the game folder)\n"),
              std::string::npos)
        << told;
}

}  // namespace
