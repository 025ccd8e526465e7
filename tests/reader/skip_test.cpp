// Ctrl held: characters set at once, and the waits of pages already read
// move on by themselves after one present, stopping at the first page not
// read yet — across a restart of the program, a load and the return to the
// title. --skip-unread lets Ctrl through every page but the end.
#include <string>

#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "reader/reader_fixture.h"

namespace {

using When = ReaderAction::When;

// Cells a Shift-JIS text takes in the buffer (a CR LF pair is one).
int cells_of(const std::string& bytes) {
    int cells = 0;
    for (size_t i = 0; i < bytes.size(); ++cells) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) || b == 0x0D ? 2 : 1;
    }
    return cells;
}

// Four pages: the first begins with a command and has a ▲ in its first
// column, the second begins with an empty column (it records no start), the
// third has a ▲, the fourth none; then the end mark.
const std::string command = "[frame_on.com]";
const std::string page1 = sjis("あ▲い\r\n") + repeat(sjis("あい\r\n"), 15);
const std::string page2 = "\r\n" + repeat(sjis("う\r\n"), 15);
const std::string page3 = sjis("え▲お\r\n") + repeat(sjis("えお\r\n"), 15);
const std::string page4 = page_of(sjis("か"));
const std::string script = command + page1 + page2 + page3 + page4 + sjis("■");

const int page1_wait = cells_of(command + sjis("あ")) + 1;  // the ▲ cells
const int page3_wait = cells_of(command + page1 + page2 + sjis("え")) + 1;
const int page4_start = cells_of(command + page1 + page2 + page3) + 1;
const int end_mark = cells_of(script);

class SkipTest : public ::testing::Test {
protected:
    // A first reading: clicks through `waits` waits, then the window's close
    // button (which writes the record).
    void read_first(int waits, const std::function<void(ScriptedReading&, int)>& at_wait = {}) {
        scene.start(script);
        ScriptedReading reader(300);
        for (int i = 0; i < waits; ++i) {
            if (at_wait) at_wait(reader, i);
            reader.click(400, 300);
        }
        reader.look([] { headless_request_close(); });
        reader.record([] { page_loop(); });
        ASSERT_EQ(reader.exit_status(), 0);
        ASSERT_TRUE(std::filesystem::exists(read_dat()));
    }
    // The program started again over the same game, Ctrl held.
    void restart_with_ctrl() {
        scene.start(script);
        headless_set_key(KIT_KEY_LCONTROL, true);
    }
    TextScenario scene;
};

TEST_F(SkipTest, CtrlMovesThroughPagesReadBeforeARestartAndStopsAtTheFirstNew) {
    read_first(3);  // page 1's ▲ and full page, page 2's full page
    restart_with_ctrl();
    const int flips_at_start = headless_flip_count();
    int flips = 0, stopped_at = 0, after_repress = 0, after_click = 0;
    ScriptedReading reader(300);
    reader.look([&] {
        flips = headless_flip_count() - flips_at_start;
        stopped_at = script_pos;
    });
    reader.hold_key(KIT_KEY_LCONTROL, false).hold_key(KIT_KEY_LCONTROL, true);  // let go, press again
    reader.look([&] { after_repress = script_pos; });
    reader.click(400, 300).look([&] { after_click = script_pos; });
    EXPECT_TRUE(read_with(reader));

    EXPECT_EQ(stopped_at, page3_wait) << "at page 3's ▲, the first wait not read";
    // No character presented itself: one present for page 1's ▲, one flip for
    // each full page, and the scene's fade at each page change.
    EXPECT_EQ(flips, 1 + 1 + 54 + 1 + 54 + 1);
    EXPECT_EQ(after_repress, page3_wait) << "pressing Ctrl again does not pass it";
    EXPECT_EQ(after_click, page4_start) << "a click does; page 3 is not read yet, so its full page waits";
    EXPECT_EQ(column_x, 80 - 44) << "at the end of page 3";
}

TEST_F(SkipTest, EitherCtrlPassesAReadWaitOnlyWhileTheWindowIsActive) {
    struct Case {
        const char* name;
        int key;
        bool active;
        bool passes;
    };
    const Case cases[] = {
        {"left Ctrl", KIT_KEY_LCONTROL, true, true},
        {"right Ctrl", KIT_KEY_RCONTROL, true, true},
        {"window inactive", KIT_KEY_LCONTROL, false, false},
    };
    read_first(2);  // page 1 read
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.start(script);
        int at = 0;
        ScriptedReading reader(300);
        // A tap at the wait: pressed while the wait polls, then let go.
        reader.look([&] { headless_set_active(c.active); });
        reader.key_press(c.key);
        reader.look([&] { at = script_pos; });
        read_with(reader);
        EXPECT_EQ(at == page1_wait, !c.passes);
        headless_set_active(true);
        kit_end();
    }
}

TEST_F(SkipTest, ALoadedPageAndThoseReadAfterItArePassed) {
    // Saved at page 1's full page; pages 1 to 3 read.
    read_first(5, [](ScriptedReading& r, int wait) {
        if (wait == 1) r.look([] { write_slot_files(1); });
    });
    restart_with_ctrl();
    load_request = 1;  // as the load screen leaves it
    int stopped_at = 0;
    bool page_shown = false;
    ScriptedReading reader(2000);  // the restore fades the music for longer without a frame
    reader.look([&] {
        stopped_at = script_pos;
        page_shown = has_ink(text_layer, 740, 0, 784, 600);
    });
    EXPECT_TRUE(read_with(reader));
    EXPECT_EQ(stopped_at, end_mark);
    EXPECT_TRUE(page_shown) << "page 4's full page, the first not read";
}

TEST_F(SkipTest, TheRecordOutlivesTheReturnToTheTitle) {
    scene.start(script);
    int stopped_at = 0;
    ScriptedReading reader(300);
    for (int i = 0; i < 3; ++i) reader.click(400, 300);  // pages 1 and 2 read
    // At page 3's ▲: the menu, the title, yes; one more click serves the restart.
    reader.hover(30, 300).hover(400, 300).click(50, 430).click(290, 330).click(400, 300);
    reader.hold_key(KIT_KEY_LCONTROL, true).look([&] { stopped_at = script_pos; });
    EXPECT_TRUE(read_with(reader));
    EXPECT_EQ(stopped_at, page3_wait);
}

TEST_F(SkipTest, SkipUnreadPassesEveryPageButStopsAtTheEnd) {
    scene.start(script);
    app_options.skip_unread = true;
    headless_set_key(KIT_KEY_LCONTROL, true);
    int stopped_at = 0;
    bool page_shown = true;
    ScriptedReading reader(300);
    reader.look([&] {
        stopped_at = script_pos;
        page_shown = has_ink(text_layer, 740, 0, 784, 600);
    });
    EXPECT_TRUE(read_with(reader));
    EXPECT_EQ(stopped_at, end_mark);
    EXPECT_FALSE(page_shown) << "the empty page after the end mark waits";
}

}  // namespace
