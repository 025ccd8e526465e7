// golden_readings.h — whole readings of a small fixture game with the
// program's ordinary inputs, walking every character class, mark, command and
// menu path: replayed against a record of their frames (golden_frames_test)
// and at larger render scales (render_scale_test).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_fixture.h"
#include "harness/scripted_reading.h"
#include "harness/shift_jis.h"
#include "text/page_loop.h"

namespace golden {

using When = ReaderAction::When;

// ---------------------------------------------------------------- fixture game

// Pictures without pure (0, 255, 0), so the colour key never matters.
inline void write_interface_pictures(const std::string& data) {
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

inline void write_backgrounds(const std::string& data) {
    using fixture::save_picture;
    save_picture(data + "bg_one01.jpg", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 200 / 800 + 30) << 16 | uint32_t(y * 150 / 600 + 40) << 8 | 60u;
    });
    save_picture(data + "bg_two01.jpg", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(30) << 16 | uint32_t(x * 100 / 800 + 60) << 8 | uint32_t(y * 180 / 600 + 50);
    });
}

// A page of sixteen short columns, each ended by a line break.
inline std::string page_of(const std::string& column) {
    std::string page;
    for (int i = 0; i < 16; ++i) page += column + "\r\n";
    return page;
}

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// ---------------------------------------------------------------- readings

struct Reading {
    std::string name;
    std::vector<uint64_t> frames;
};

// How a reading runs: the kit's render scale, a look at every frame, and one
// at the end, while the game's folder (the current one) is still there.
struct ReadingSetup {
    int render_scale = 1;
    std::function<void()> each_frame;
    std::function<void()> after;
};

inline constexpr int strip_x = 30, strip_y = 300;

// Every character class, ruby of every class (also in the hanging place), the
// hanging punctuation, line breaks and an empty column, ● ★ ▲, a page that
// begins with a line break, marks and a command at a page boundary, the end
// mark and the empty pages after it; read with clicks, Return, a held button
// and a held left Shift.
inline Reading text_reading(const ReadingSetup& setup = {}) {
    Scenario s;
    kit_set_render_scale(setup.render_scale);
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
    reader.each_frame(setup.each_frame);
    Reading r{"text", reader.record([] { page_loop(); })};
    if (setup.after) setup.after();
    EXPECT_TRUE(reader.finished());
    return r;
}

// Every picture transition, every built-in effect, the sound commands, a
// missing picture's report and the jump to a second script.
inline Reading commands_reading(const ReadingSetup& setup = {}) {
    Scenario s;
    kit_set_render_scale(setup.render_scale);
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
    reader.each_frame(setup.each_frame);
    Reading r{"commands", reader.record([] { page_loop(); })};
    if (setup.after) setup.after();
    EXPECT_TRUE(reader.finished());
    return r;
}

// The side menu from a page wait and from a character being drawn: hide
// text, the history with every button, a save with its question, a load, the
// return to the title answered no and yes, and quitting answered no and yes.
inline Reading menu_reading(const ReadingSetup& setup = {}) {
    Scenario s;
    kit_set_render_scale(setup.render_scale);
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
    reader.each_frame(setup.each_frame);
    Reading r{"menu", reader.record([] { page_loop(); })};
    if (setup.after) setup.after();
    EXPECT_TRUE(reader.finished());
    EXPECT_EQ(reader.exit_status(), 0);
    return r;
}

}  // namespace golden
