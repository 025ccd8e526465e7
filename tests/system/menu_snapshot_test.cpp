// The side menu opened while left Shift sets characters without presenting
// them: what the reader gets back after the menu, and the save thumbnail,
// hold every character drawn so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "harness/shift_jis.h"
#include "system/menu.h"
#include "system/system_fixture.h"

namespace {

// The brightest colour channel in the first character's place (740, 30).
int first_place_light(int handle) {
    int light = 0;
    for (int y = 32; y < 58; ++y)  // above the second place
        for (int x = 742; x < 782; ++x) {
            const uint32_t px = pixel_of(handle, x, y);
            light = std::max({light, int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)});
        }
    return light;
}

int first_place_light_in_bmp(const std::string& bmp) {
    if (bmp.size() != 1440054) return -1;
    int light = 0;
    for (int y = 32; y < 58; ++y)  // above the second place
        for (int x = 742; x < 782; ++x)
            for (int c = 0; c < 3; ++c)
                light = std::max(light, int(uint8_t(bmp[54 + size_t(599 - y) * 2400 + size_t(x) * 3 + c])));
    return light;
}

TEST(MenuSnapshotTest, CharactersSetWithShiftHeldComeBackAfterTheMenuAndInTheThumbnail) {
    SystemScenario scene;
    ASSERT_NO_FATAL_FAILURE(scene.start(page_of(sjis("あい")) + sjis("■")));
    // Shift held and the pointer on the strip: the menu opens right after the
    // first character, which was set but not presented.
    headless_set_key(KIT_KEY_LSHIFT, true);
    headless_set_mouse(at::strip_x, at::strip_y);
    int after_menu = -1;
    Reader reader;
    reader.hover(400, 300)  // once the menu waits
        .click(at::save_x, at::save_y)
        .click(at::slot_x, at::slot_y[1])
        .click(at::yes_x, at::yes_y)
        .click(at::back_x, at::back_y)  // the save screen closes the menu
        .look([&] { after_menu = first_place_light(KIT_FRONT_BUFFER); });
    EXPECT_EQ(SystemScenario::run_page_loop(reader), 1);

    EXPECT_GT(after_menu, 200) << "back on the page after the menu";
    EXPECT_GT(first_place_light_in_bmp(scene.read("save01.bmp")), 200) << "in the thumbnail";
}

}  // namespace
