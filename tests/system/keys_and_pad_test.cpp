// The whole demo game read with the keyboard alone, and again with a pad
// alone: save to slot 2, read on, load slot 2 back, page back in the
// history, hide and show the text, return to the title and quit through the
// dialog, turn the music down in the settings, the pointer never moved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/dispatch.h"
#include "harness/scenario.h"
#include "harness/scripted_reading.h"
#include "system/history.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

namespace {

namespace fs = std::filesystem;
using When = ReaderAction::When;

// What the reader does, by key or by pad button.
enum class Act { menu, back, up, down, left, right, choose, history, hide, settings };

struct Control {
    int key;
    int pad;
};
constexpr Control controls[] = {
    {KIT_KEY_ESCAPE, KIT_PAD_START}, {KIT_KEY_ESCAPE, KIT_PAD_B}, {KIT_KEY_UP, KIT_PAD_UP},
    {KIT_KEY_DOWN, KIT_PAD_DOWN},    {KIT_KEY_LEFT, KIT_PAD_LEFT}, {KIT_KEY_RIGHT, KIT_PAD_RIGHT},
    {KIT_KEY_RETURN, KIT_PAD_A},     {KIT_KEY_PGUP, KIT_PAD_LB},   {KIT_KEY_H, KIT_PAD_Y},
    {KIT_KEY_F1, KIT_PAD_BACK},
};

class Hands {
public:
    Hands(ScriptedReading& r, bool pad) : r_(r), pad_(pad) {}
    Hands& press(Act a, int times = 1) {
        for (int i = 0; i < times; ++i) {
            const Control c = controls[int(a)];
            if (pad_) {
                r_.look([c] { headless_set_pad_button(c.pad, true); });
                r_.look([c] { headless_set_pad_button(c.pad, false); }, When::now);
            } else {
                r_.key_press(c.key);
            }
        }
        return *this;
    }
    Hands& look(std::function<void()> fn) {
        r_.look(std::move(fn));
        return *this;
    }

private:
    ScriptedReading& r_;
    bool pad_;
};

// The menu's items top to bottom: load, save, history, hide, title, quit,
// settings. The focus starts on load; the first press only shows it.
void open_menu_item(Hands& h, int item) {
    h.press(Act::menu).press(Act::down, 1 + item).press(Act::choose);
}
// The dialog's focus starts on No: show it, go to Yes, choose.
void answer_yes(Hands& h) { h.press(Act::left, 2).press(Act::choose); }

void shot(const char* name) {
    if (const char* dir = std::getenv("VELMORA_SHOTS"))
        headless_save_back_buffer_png((std::string(dir) + "/" + name + ".png").c_str());
}

class KeysAndPad : public ::testing::TestWithParam<bool> {};

TEST_P(KeysAndPad, ReadSaveLoadHistoryHideTitleAndQuitWithoutThePointer) {
    Scenario s;
    const fs::path data = fs::path(VELMORA_SOURCE_DIR) / "game" / "data";
    for (const auto& entry : fs::directory_iterator(data))
        s.copy_from_source("game/data/" + entry.path().filename().string(),
                           "data/" + entry.path().filename().string());
    headless_set_mouse(500, 300);
    headless_set_pump_limit(30'000'000);

    int saved_page = -1, page_after_reading_on = -1, loaded_page = -1;
    int history_first = -1, history_after = -1;
    bool slot_used = false, hidden = false, title_restarted = false;
    uint32_t before_hide = 0;
    std::string kept;
    ScriptedReading r(3000);
    Hands h(r, GetParam());
    h.press(Act::choose, 2);
    h.look([] { shot("reading"); });
    h.press(Act::menu).look([] { shot("menu"); }).press(Act::down, 2).look([] { shot("menu_focus"); });
    h.press(Act::choose).press(Act::down, 2).look([] { shot("save_focus"); }).press(Act::choose);
    h.press(Act::left).look([] { shot("dialog_focus"); }).press(Act::left).press(Act::choose);
    h.look([&] {
        saved_page = page_count;
        slot_used = probe_slot(2, 30).state == SlotState::used;
    });
    h.press(Act::back);  // the save screen closes the menu with it
    h.press(Act::choose, 6).look([&] { page_after_reading_on = page_count; });
    open_menu_item(h, 0);
    h.press(Act::down, 2).press(Act::choose);
    answer_yes(h);
    h.look([&] { loaded_page = page_count; });
    h.press(Act::choose, 3);
    h.press(Act::history).look([&] { history_first = history_page; }).press(Act::up).look([&] {
        history_after = history_page;
    });
    h.press(Act::back);
    h.look([&] { before_hide = kit_image_pixels(KIT_FRONT_BUFFER, nullptr, nullptr)[400 * 800 + 300]; });
    h.press(Act::hide).look([&] {
        hidden = kit_image_pixels(KIT_FRONT_BUFFER, nullptr, nullptr)[400 * 800 + 300] != before_hide;
    });
    h.press(Act::hide);
    // The settings: the first press shows the focus on the music, ← turns it down.
    h.press(Act::settings).press(Act::down).press(Act::left).look([] { shot("settings"); }).press(Act::back);
    h.look([&] { kept = s.read("config/velmora/settings.ini"); });
    open_menu_item(h, 4);
    answer_yes(h);
    h.look([&] { title_restarted = page_count <= 2; });
    open_menu_item(h, 5);
    answer_yes(h);

    r.record([] { main_loop(); });
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.exit_status(), 0);
    EXPECT_TRUE(slot_used);
    EXPECT_GT(page_after_reading_on, saved_page);
    EXPECT_EQ(loaded_page, saved_page);
    EXPECT_GE(history_first, 2);
    EXPECT_EQ(history_after, history_first - 1);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(title_restarted);
    EXPECT_NE(kept.find("music = 90\n"), std::string::npos) << kept;
}

INSTANTIATE_TEST_SUITE_P(ByKeyboardAndByPad, KeysAndPad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pad" : "Keyboard"; });

}  // namespace
