// Writing a rectangle of the draw target as a 24-bit BMP.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/temp_dir.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

namespace {

// Draws known colours into a surface or the back buffer, has the kit encode a rectangle of it as a
// BMP, and compares the bytes with the expected layout. Header fields are read back low byte
// first, and pixel rows are compared with their padding. The fixture resets the headless provider
// before and after each test, so every test picks its own draw target before it draws.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

class Bmp : public testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        ASSERT_EQ(kit_init(), 0);
    }
    void TearDown() override { headless_reset(); }
};

TEST_F(Bmp, HeadersRowsAndPixelsOfASmallSurface) {
    // 3 x 2: rows of 9 bytes padded to 12.
    int s = kit_make_surface(3, 2, 0);
    ASSERT_NE(s, -1);
    kit_set_draw_target(s);
    kit_fill_box(0, 0, 3, 2, kit_color(10, 20, 30));
    // Right and bottom edges are exclusive, so this box is one pixel. The two odd corners differ,
    // so a flipped or mirrored picture would fail.
    kit_fill_box(0, 0, 1, 1, kit_color(255, 0, 0));  // top left
    kit_fill_box(2, 1, 3, 2, kit_color(0, 0, 255));  // bottom right

    ASSERT_EQ(kit_bmp_size(3, 2), 54 + 2 * 12);
    // Filled with a non-zero byte so that padding or reserved fields the encoder left unwritten
    // would show up below.
    std::vector<uint8_t> b(size_t(kit_bmp_size(3, 2)), 0xCC);
    ASSERT_EQ(kit_encode_bmp(0, 0, 3, 2, b.data()), 78);

    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), 78u);   // file size
    EXPECT_EQ(u32(b, 6), 0u);    // reserved
    EXPECT_EQ(u32(b, 10), 54u);  // data offset
    EXPECT_EQ(u32(b, 14), 40u);  // information header
    EXPECT_EQ(u32(b, 18), 3u);
    EXPECT_EQ(u32(b, 22), 2u);   // positive: bottom-up
    EXPECT_EQ(u16(b, 26), 1u);
    EXPECT_EQ(u16(b, 28), 24u);
    EXPECT_EQ(u32(b, 30), 0u);   // no compression
    EXPECT_EQ(u32(b, 46), 0u);   // no palette

    // The first stored row is the bottom one; pixels are blue, green, red.
    const uint8_t bottom[12] = {30, 20, 10, 30, 20, 10, 255, 0, 0, 0, 0, 0};
    const uint8_t top[12] = {0, 0, 255, 30, 20, 10, 30, 20, 10, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 66), std::vector<uint8_t>(bottom, bottom + 12));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 66, b.begin() + 78), std::vector<uint8_t>(top, top + 12));
}

TEST_F(Bmp, RectangleReachingPastTheTargetIsBlackThere) {
    int s = kit_make_surface(2, 2, 0);
    kit_set_draw_target(s);
    kit_fill_box(0, 0, 2, 2, kit_color(1, 2, 3));
    std::vector<uint8_t> b(size_t(kit_bmp_size(2, 1)));
    // The rectangle is 2 x 1, but only (1, 1) lies on the 2 x 2 surface; x = 2 is past its edge.
    // Its 6 pixel bytes are padded to 8.
    ASSERT_EQ(kit_encode_bmp(1, 1, 3, 2, b.data()), kit_bmp_size(2, 1));
    const uint8_t row[8] = {3, 2, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()), std::vector<uint8_t>(row, row + 8));
}

TEST_F(Bmp, ScreenSizedFileAndRefusedRectangles) {
    TempDir dir;
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 128, 255));
    ASSERT_EQ(kit_save_bmp(0, 0, 800, 600, dir.path("save01.bmp").c_str()), 0);
    std::string file = dir.read("save01.bmp");
    // A row of 800 * 3 = 2400 bytes needs no padding: 54 + 2400 * 600.
    ASSERT_EQ(file.size(), 1440054u);
    EXPECT_EQ(uint8_t(file[54]), 255);  // blue
    EXPECT_EQ(uint8_t(file[55]), 128);  // green
    EXPECT_EQ(uint8_t(file[56]), 0);    // red
    EXPECT_EQ(dir.listing(), "save01.bmp");

    std::vector<uint8_t> b(64);
    EXPECT_EQ(kit_bmp_size(0, 10), -1);
    // Left equals right, so the width is zero.
    EXPECT_EQ(kit_encode_bmp(5, 5, 5, 10, b.data()), -1);
    EXPECT_EQ(kit_encode_bmp(0, 0, 1, 1, nullptr), -1);
    // The save does not create the missing folder; it fails.
    EXPECT_EQ(kit_save_bmp(0, 0, 800, 600, dir.path("missing/save.bmp").c_str()), -1);
}

}  // namespace
