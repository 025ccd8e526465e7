// system_fixture.h — a started engine with the scripted reader
// (harness/scripted_reading.h) for the menu and its screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/layers.h"
#include "app/shell.h"
#include "harness/scenario.h"
#include "harness/scripted_reading.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

// The scripted reader with the steps the menu's tests speak in. A step waits
// for the engine to be idle (many pumps without a presented frame), sets the
// pointer and buttons and holds them for a few pumps.
class Reader : public ScriptedReading {
public:
    // More pumps than any fade or sound wait of the engine takes without a flip.
    static constexpr int idle_pumps = 3000;
    using When = ReaderAction::When;

    Reader() : ScriptedReading(idle_pumps) {}

    Reader& hover(int x, int y) { return step(ReaderAction::input(When::idle, x, y, 0)); }
    // A press at (x, y) once the engine waits, then the release.
    Reader& click(int x, int y) {
        step(ReaderAction::input(When::idle, x, y, KIT_MOUSE_LEFT));
        return step(ReaderAction::input(When::now, x, y, 0));
    }
    // A press with the pointer left where it is.
    Reader& press_here() {
        step(ReaderAction::input(When::idle, -1, -1, KIT_MOUSE_LEFT));
        return step(ReaderAction::input(When::now, -1, -1, 0));
    }
    Reader& move_away() { return step(ReaderAction::input(When::now, 400, 300, 0)); }
    // Looks at the engine once it waits, touching no input.
    Reader& look(std::function<void()> fn) {
        ScriptedReading::look(std::move(fn));
        return *this;
    }

private:
    Reader& step(ReaderAction a) {
        add(std::move(a));
        return *this;
    }
};

class SystemScenario : public Scenario {
public:
    // Writes the first script and runs start-up over it.
    void start(const std::string& script) {
        write("data/000_0001.txt", script);
        ASSERT_EQ(start_up(), 0);
        headless_set_mouse(400, 300);
    }

    // Runs fn with the reader; the exit status when the program ended, 1 when
    // the reader finished, 2 when fn returned by itself.
    static int run_with(Reader& reader, const std::function<void()>& fn) {
        switch (reader.run(fn)) {
            case ScriptedReading::Ended::reader_done: return 1;
            case ScriptedReading::Ended::exited: return reader.exit_status();
            case ScriptedReading::Ended::returned: break;
        }
        return 2;
    }
    static int run_page_loop(Reader& reader) {
        return run_with(reader, [] { page_loop(); });
    }
};

// The places the menu and its screens react at.
namespace at {
constexpr int strip_x = 30, strip_y = 300;
constexpr int save_x = 50, save_y = 150;
constexpr int load_x = 50, load_y = 110;
constexpr int history_x = 80, history_y = 185;
constexpr int hide_x = 80, hide_y = 225;
constexpr int title_x = 50, title_y = 430;
constexpr int quit_x = 40, quit_y = 470;
constexpr int yes_x = 290, yes_y = 330;
constexpr int no_x = 490, no_y = 330;
constexpr int back_x = 640, back_y = 550;
constexpr int slot_x = 300;
constexpr int slot_y[4] = {0, 100, 260, 400};
constexpr int delete_x = 530;
constexpr int delete_y[4] = {0, 139, 296, 444};
}  // namespace at

// A page of the fixture scripts: 16 short columns, each ended by CR LF.
inline std::string page_of(const std::string& column_text) {
    std::string page;
    for (int i = 0; i < 16; ++i) page += column_text + "\r\n";
    return page;
}

inline std::vector<uint32_t> pixels_of(int handle) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    return px ? std::vector<uint32_t>(px, px + size_t(w) * size_t(h)) : std::vector<uint32_t>{};
}

inline uint32_t pixel_of(int handle, int x, int y) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    if (!px || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
}

// Any light inside (x1, y1)-(x2, y2) of a target, right and bottom excluded.
inline bool has_light(int handle, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (pixel_of(handle, x, y) != 0) return true;
    return false;
}

inline std::vector<int> recorded_pages() {
    return std::vector<int>(page_starts + 1, page_starts + std::max(page_count, 1));
}
