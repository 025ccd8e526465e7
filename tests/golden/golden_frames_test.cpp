// Whole readings replayed on the headless kit with the program's ordinary
// inputs only (left button, Return, Space, left Shift, the pointer), every
// presented frame compared with a committed record: nothing the reader does
// with these inputs may look different unless the record is rewritten on
// purpose. The readings walk every character class, mark, command and menu
// path. Rewrite the record with VELMORA_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "harness/scripted_reading.h"
#include "harness/shift_jis.h"
#include "text/page_loop.h"

namespace {

using When = ReaderAction::When;

const std::string record_path = std::string(VELMORA_SOURCE_DIR) + "/tests/golden/frames.txt";

// ---------------------------------------------------------------- fixture game

// Pictures without pure (0, 255, 0), so the colour key never matters.
void write_interface_pictures(const std::string& data) {
    using fixture::save_picture;
    save_picture(data + "frame_nomal.png", 800, 600, [](int, int y) {
        return y >= 430 ? 0xC0182A70u : 0u;  // a translucent panel under the text
    });
    auto ramp = [](int x, int) { return uint32_t(std::min(255, 5 * x)) << 24; };
    save_picture(data + "fademask.png", 150, 600, ramp);
    save_picture(data + "fill_black.png", 150, 600, ramp);
    save_picture(data + "system_left.png", 230, 600, [](int x, int y) {
        const bool item = x >= 23 && x <= 150 && ((y >= 96 && y <= 240) || (y >= 415 && y <= 485));
        return item ? 0xFF6080C0u : (x < 200 ? 0xE0202040u : 0u);
    });
    save_picture(data + "yes_no_dialog.png", 530, 150, [](int x, int y) {
        const bool button = y >= 90 && y <= 125 && ((x >= 74 && x <= 234) || (x >= 274 && x <= 434));
        return button ? 0xFFD0A040u : 0xF0303030u;
    });
    save_picture(data + "save_menu.png", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(40 + x / 8) << 16 | uint32_t(20 + y / 8) << 8 | 90u;
    });
    save_picture(data + "load_menu.png", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(90) << 16 | uint32_t(20 + y / 8) << 8 | uint32_t(40 + x / 8);
    });
    save_picture(data + "history.jpg", 800, 600, [](int x, int y) {
        return y >= 560 && x >= 230 && x <= 630 ? 0xFF806040u : 0xFF101828u;
    });
}

void write_backgrounds(const std::string& data) {
    using fixture::save_picture;
    save_picture(data + "bg_one01.jpg", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 200 / 800 + 30) << 16 | uint32_t(y * 150 / 600 + 40) << 8 | 60u;
    });
    save_picture(data + "bg_two01.jpg", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(30) << 16 | uint32_t(x * 100 / 800 + 60) << 8 | uint32_t(y * 180 / 600 + 50);
    });
}

// A page of sixteen short columns, each ended by a line break.
std::string page_of(const std::string& column) {
    std::string page;
    for (int i = 0; i < 16; ++i) page += column + "\r\n";
    return page;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// ---------------------------------------------------------------- readings

struct Reading {
    std::string name;
    std::vector<uint64_t> frames;
};

constexpr int strip_x = 30, strip_y = 300;

// Every character class, ruby of every class (also in the hanging place), the
// hanging punctuation, line breaks and an empty column, ● ★ ▲, a page that
// begins with a line break, marks and a command at a page boundary, the end
// mark and the empty pages after it; read with clicks, Return, a held button
// and a held left Shift.
Reading text_reading() {
    Scenario s;
    const std::string data = (s.dir() / "data/").string();
    write_interface_pictures(data);
    write_backgrounds(data);
    std::string page1;
    page1 += sjis("[bg_one01.jpg]{ふり}漢字と「かな」ー――～…（い）\r\n");
    page1 += sjis("ぁっャ、。　") + "aB1x\r\n";
    page1 += repeat(sjis("ま"), 19) + sjis("。す●★は▲い\r\n");
    page1 += repeat(sjis("の"), 19) + sjis("{よみ}字{ー…}か{っ、}な\r\n\r\n");
    page1 += repeat(sjis("あ\r\n"), 9);
    const std::string boundary = sjis("▲[frame_of.com]●★");
    const std::string page2 = "\r\n" + sjis("ほ{かな}ん▲と\r\n") + repeat(sjis("う\r\n"), 14);
    const std::string page3 = sjis("しふと▲で{るび}す――") + "\r\n" + sjis("おわり■");
    s.write("data/000_0001.txt", page1 + boundary + page2 + page3);
    EXPECT_EQ(start_up(), 0);

    ScriptedReading reader;
    reader.click(400, 300);                                      // the ▲ of page 1
    reader.key_press(KIT_KEY_RETURN);                            // the full page
    reader.click(400, 300);                                      // the ▲ at the boundary
    // At page 2's ▲: Return held passes it, and the button held with it
    // hurries the rest of the page.
    reader.hold_key(KIT_KEY_RETURN, true);
    reader.add(ReaderAction::input(When::now, 400, 300, KIT_MOUSE_LEFT, {}, 0, 120));
    reader.add(ReaderAction::input(When::now, -1, -1, 0, {{KIT_KEY_RETURN, false}}));
    reader.hold_key(KIT_KEY_LSHIFT, true);                       // at page 2's end
    reader.click(400, 300);
    reader.hold_key(KIT_KEY_LSHIFT, false);                      // page 3 waits, full
    reader.key_press(KIT_KEY_SPACE);
    reader.click(400, 300);                                      // past an empty page
    Reading r{"text", reader.record([] { page_loop(); })};
    EXPECT_TRUE(reader.finished());
    return r;
}

// Every picture transition, every built-in effect, the sound commands, a
// missing picture's report and the jump to a second script.
Reading commands_reading() {
    Scenario s;
    const std::string data = (s.dir() / "data/").string();
    write_interface_pictures(data);
    write_backgrounds(data);
    fixture::save_sound(data + "tone_001.wav", 120);
    fixture::save_sound(data + "BGM_0001.wav", 300);
    std::string script;
    script += sjis("[bg_one01.jpg]あい{るび}う[txtwrite.com]え▲\r\n");
    script += sjis("[bg_two01.jp1]か[frame_of.com]き[bg_one01.jp2]く[frame_on.com][bright_u.com]け");
    script += sjis("[bright_d.com][bg_two01.jp3]こ▲\r\n");
    script += sjis("[fill_blk.com]さ[curtain1.com]し[white_01.com]す[white_02.com]せ");
    script += sjis("[black_01.com]そ[black_02.com]た▲\r\n");
    script += sjis("[BGM_0001.wa2][tone_001.wav][tone_001.wa2][tone_001.wa3][tone_001.wa4]ち");
    script += sjis("[bgm_fade.com][sou_fade.com]つ[BGM_0001.wav][bgm_stop.com][sou_stop.com]て\r\n");
    script += sjis("[missing1.jp1]と[000_0002.txt]");
    s.write("data/000_0001.txt", script);
    s.write("data/000_0002.txt", sjis("な{かな}に") + "\r\n" + sjis("ぬ■"));
    EXPECT_EQ(start_up(), 0);

    ScriptedReading reader;
    for (int i = 0; i < 3; ++i) reader.click(400, 300);  // three ▲
    reader.click(400, 300);                               // the missing picture's report
    reader.click(400, 300);                               // the second script's full page
    Reading r{"commands", reader.record([] { page_loop(); })};
    EXPECT_TRUE(reader.finished());
    return r;
}

// The side menu from a page wait and from a character being drawn: hide
// text, the history with every button, a save with its question, a load, the
// return to the title answered no and yes, and quitting answered no and yes.
Reading menu_reading() {
    Scenario s;
    const std::string data = (s.dir() / "data/").string();
    write_interface_pictures(data);
    write_backgrounds(data);
    std::string script = sjis("[bg_one01.jpg]");
    for (const char* column : {"あい", "うえ", "おか", "きく", "けこ", "さし", "すせ"}) script += page_of(sjis(column));
    s.write("data/000_0001.txt", script + sjis("■"));
    EXPECT_EQ(start_up(), 0);

    ScriptedReading reader;
    auto open_menu = [&reader] {
        reader.hover(400, 300);
        reader.hover(strip_x, strip_y, When::now);
        reader.hover(400, 300, When::idle);  // the menu waits; the pointer leaves the strip
    };
    for (int page = 0; page < 3; ++page) reader.click(400, 300);  // to page 4
    open_menu();
    reader.click(80, 225).click(600, 100);                       // hide text, then back
    reader.click(80, 185);                                       // history
    for (auto [x, y] : {std::pair{410, 580}, {470, 585}, {300, 578}, {245, 580}, {410, 580}})
        reader.click(x, y);
    reader.click(570, 580);                                      // close the history
    reader.click(50, 150).click(300, 100).click(290, 330);       // save into slot 1: yes
    reader.click(640, 550);                                      // back: the menu closes
    reader.hover(400, 300);
    reader.click(400, 300);                                      // page 5 begins
    reader.hover(strip_x, strip_y, When::after_frames, 40);      // the menu from a character
    reader.hover(400, 300, When::idle);
    reader.click(400, 590);                                      // closed beside the panel
    reader.click(400, 300);                                      // page 6
    open_menu();
    reader.click(50, 110).click(300, 100).click(290, 330);       // load slot 1: yes
    reader.hover(400, 300);
    open_menu();                                                 // page 4 again
    reader.click(50, 430).click(490, 330);                       // title: no
    reader.click(50, 430).click(290, 330);                       // title: yes
    reader.click(400, 300);                                      // the wait still takes a click
    open_menu();
    reader.click(40, 470).click(490, 330);                       // quit: no
    reader.click(40, 470).click(290, 330);                       // quit: yes
    Reading r{"menu", reader.record([] { page_loop(); })};
    EXPECT_TRUE(reader.finished());
    EXPECT_EQ(reader.exit_status(), 0);
    return r;
}

// ---------------------------------------------------------------- the record

using Record = std::map<std::string, std::vector<uint64_t>>;

Record read_record() {
    Record record;
    std::ifstream in(record_path);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("reading ", 0) == 0) {
            std::istringstream(line.substr(8)) >> name;
            record[name];
            continue;
        }
        record[name].push_back(std::strtoull(line.c_str(), nullptr, 16));
    }
    return record;
}

void write_record(const Record& record) {
    std::ofstream out(record_path);
    out << "# Every frame of the readings in golden_frames_test.cpp, one hash a frame.\n"
           "# Rewritten by running the test binary with VELMORA_UPDATE_GOLDEN=1.\n";
    for (const auto& [name, frames] : record) {
        out << "reading " << name << " " << frames.size() << "\n";
        char hex[17];
        for (uint64_t h : frames) {
            std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
            out << hex << "\n";
        }
    }
}

void expect_as_recorded(const Reading& r) {
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && *update == '1') {
        Record record = read_record();
        record[r.name] = r.frames;
        write_record(record);
        GTEST_SKIP() << "record of " << r.name << " rewritten: " << record_path;
    }
    const Record record = read_record();
    auto it = record.find(r.name);
    ASSERT_NE(it, record.end()) << "no recorded frames";
    const std::vector<uint64_t>& want = it->second;
    size_t first_difference = 0;
    while (first_difference < want.size() && first_difference < r.frames.size() &&
           want[first_difference] == r.frames[first_difference])
        ++first_difference;
    EXPECT_EQ(r.frames.size(), want.size()) << "frames presented";
    EXPECT_EQ(first_difference, std::min(want.size(), r.frames.size())) << "first frame that differs";
}

TEST(GoldenFrames, TextReadingLooksAsRecorded) { expect_as_recorded(text_reading()); }
TEST(GoldenFrames, CommandsReadingLooksAsRecorded) { expect_as_recorded(commands_reading()); }
TEST(GoldenFrames, MenuReadingLooksAsRecorded) { expect_as_recorded(menu_reading()); }

}  // namespace
