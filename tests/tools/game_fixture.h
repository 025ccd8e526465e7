// game_fixture.h — a small game in a scratch folder for the author tools:
// the demo's fixed interface pictures, a background, a sound and scripts the
// test writes.
#pragma once

#include <string>
#include <vector>

#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "tools/common/script_text.h"
#include "tools/proof/pictures.h"

// The demo's fixed interface pictures: with them a game checks clean.
inline const std::vector<std::string> fixed_picture_names = {
    "frame_nomal.png", "fademask.png",  "fill_black.png", "system_left.png",
    "yes_no_dialog.png", "save_menu.png", "load_menu.png", "history.jpg"};

class GameFixture : public Scenario {
public:
    // With the fixed pictures, data/bg_sky01.jpg (800x600) and data/se_bell1.wav.
    GameFixture() {
        for (const std::string& name : fixed_picture_names) copy_from_source("game/data/" + name, "data/" + name);
        copy_from_source("game/data/bg_sky01.jpg", "data/bg_sky01.jpg");
        copy_from_source("game/data/se_bell1.wav", "data/se_bell1.wav");
        start_tool_kit();
    }
    // A w x h picture of one colour, written as PNG whatever the name says.
    void write_picture(const std::string& path, int w, int h, uint32_t argb = 0xFF336699) {
        Picture p;
        p.w = w;
        p.h = h;
        p.px.assign(size_t(w) * size_t(h), argb);
        write_png((dir() / path).string(), p);
    }
};
