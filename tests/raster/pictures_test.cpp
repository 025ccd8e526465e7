// Loading PNG, JPEG and BMP files, and refusing broken ones.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "raster/raster_fixture.h"

namespace {

namespace fs = std::filesystem;

class Pictures : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        char tmpl[] = "/tmp/velmora-raster-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        RasterTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A 16 x 8 picture: left half pure green, right half a red ramp; with an
    // alpha channel the bottom rows are half transparent.
    SDL_Surface* make_picture(bool alpha) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
        auto* px = static_cast<uint32_t*>(s->pixels);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t a = alpha && y >= 4 ? 0x80u : 0xFFu;
                px[y * (s->pitch / 4) + x] = a << 24 | (x < 8 ? 0x00FF00u : uint32_t(x * 16) << 16);
            }
        return s;
    }
    void write_bytes(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read_bytes(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(Pictures, DecodesEachFormat) {
    SDL_Surface* opaque = make_picture(false);
    SDL_Surface* clear = make_picture(true);
    ASSERT_EQ(IMG_SavePNG(clear, path("alpha.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(opaque, path("plain.png").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(opaque, path("photo.jpg").c_str(), 95), 0);
    ASSERT_EQ(SDL_SaveBMP(opaque, path("plain.bmp").c_str()), 0);
    SDL_FreeSurface(opaque);
    SDL_FreeSurface(clear);

    struct Case {
        const char* name;
        int has_alpha;
        int tolerance;  // JPEG is lossy
    } cases[] = {{"alpha.png", 1, 0}, {"plain.png", 0, 0}, {"photo.jpg", 0, 24}, {"plain.bmp", 0, 0}};
    for (const Case& c : cases) {
        const int h = kit_load_image(path(c.name).c_str());
        ASSERT_GT(h, 0) << c.name;
        int w = 0, ht = 0;
        kit_image_size(h, &w, &ht);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(ht, 8);
        EXPECT_EQ(kit_image_has_alpha(h), c.has_alpha) << c.name;
        const uint32_t right = pixel(h, 12, 1);
        EXPECT_NEAR(channel(right, 2), 12 * 16, c.tolerance) << c.name;
        EXPECT_NEAR(channel(right, 1), 0, c.tolerance) << c.name;
        EXPECT_EQ(channel(pixel(h, 12, 6), 3), c.has_alpha ? 0x80 : 0xFF) << c.name;
        // A loaded picture is not a draw target.
        kit_set_draw_target(h);
        kit_fill_box(0, 0, 16, 8, 0);
        EXPECT_EQ(pixel(h, 12, 1), right);
    }

    // Drawn with transparency onto the screen: the key removes the green of the
    // pictures without alpha (the exact green survives lossless formats only).
    kit_set_color_key(0, 255, 0);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    for (const char* name : {"plain.png", "plain.bmp"}) {
        fill(KIT_BACK_BUFFER, 0xFF101010);
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_draw_image(0, 0, kit_load_image(path(name).c_str()), 1);
        EXPECT_EQ(pixel(KIT_BACK_BUFFER, 3, 3), 0xFF101010u) << name;
        EXPECT_EQ(pixel(KIT_BACK_BUFFER, 12, 3), 0xFFC00000u) << name;
    }
}

// The colour key belongs to loaded pictures without alpha (and what is cut
// from them); a surface the program makes, an image it copies a target into
// and the back buffer keep their pure green when drawn with transparency.
TEST_F(Pictures, OnlyLoadedPicturesAreKeyed) {
    SDL_Surface* opaque = make_picture(false);
    ASSERT_EQ(SDL_SaveBMP(opaque, path("plain.bmp").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(opaque, path("plain.png").c_str()), 0);
    SDL_FreeSurface(opaque);
    kit_set_color_key(0, 255, 0);

    const int made = kit_make_surface(16, 8, 0);
    fill(made, 0xFF00FF00);
    const int copied = kit_make_image(16, 8);
    kit_set_draw_target(made);
    kit_copy_target_to_image(0, 0, 16, 8, copied);
    fill(KIT_BACK_BUFFER, 0xFF00FF00);
    const int loaded_bmp = kit_load_image(path("plain.bmp").c_str());
    const int loaded_png = kit_load_image(path("plain.png").c_str());
    struct Case {
        const char* name;
        int handle;
        bool keyed;
    } cases[] = {
        {"made surface", made, false},
        {"image copied from a target", copied, false},
        {"cut from a made surface", kit_derive_image(0, 0, 4, 4, made), false},
        {"back buffer", KIT_BACK_BUFFER, false},
        {"loaded BMP", loaded_bmp, true},
        {"loaded PNG", loaded_png, true},
        {"cut from a loaded picture", kit_derive_image(0, 0, 4, 4, loaded_bmp), true},
    };
    const int layer = kit_make_surface(4, 4, 0);
    for (int mode : {KIT_BLEND_NONE, KIT_BLEND_ALPHA, KIT_BLEND_PREMULTIPLIED})
        for (const Case& c : cases) {
            kit_set_blend(mode, 255);
            fill(layer, 0xFF101010);
            kit_set_draw_target(layer);
            kit_draw_image(0, 0, c.handle, 1);
            EXPECT_EQ(pixel(layer, 3, 3), c.keyed ? 0xFF101010u : 0xFF00FF00u) << c.name << " mode " << mode;
            // Stretched with transparency, too.
            fill(layer, 0xFF101010);
            kit_draw_image_stretched(0, 0, 2, 2, c.handle, 1);
            EXPECT_EQ(pixel(layer, 0, 0), c.keyed ? 0xFF101010u : 0xFF00FF00u) << c.name << " stretched, mode " << mode;
        }
}

// A palette PNG whose green entry is marked transparent (tRNS): it counts as a
// picture with alpha, the green entry at alpha 0.
TEST_F(Pictures, PaletteWithTransparentEntryHasAlpha) {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x48, 0x76, 0x8d, 0x51, 0x00,
        0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x00, 0xff, 0x00, 0xc8, 0x0a, 0x0a, 0xea, 0x85, 0xb8, 0x2f,
        0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4e, 0x53, 0x00, 0x40, 0xe6, 0xd8, 0x66, 0x00, 0x00, 0x00, 0x0e,
        0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x04, 0x42, 0x10, 0x01, 0x00, 0x00, 0x1c, 0x00,
        0x05, 0xf9, 0xb6, 0xcd, 0x58, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    write_bytes("palette.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    const int h = kit_load_image(path("palette.png").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_image_has_alpha(h), 1);
    EXPECT_EQ(channel(pixel(h, 0, 0), 3), 0);
    EXPECT_EQ(pixel(h, 1, 0), 0xFFC80A0Au);
}

TEST_F(Pictures, BrokenFilesGiveMinusOne) {
    SDL_Surface* s = make_picture(true);
    ASSERT_EQ(IMG_SavePNG(s, path("good.png").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(s, path("good.jpg").c_str(), 90), 0);
    ASSERT_EQ(SDL_SaveBMP(s, path("good.bmp").c_str()), 0);
    SDL_FreeSurface(s);
    const std::string png = read_bytes("good.png"), jpg = read_bytes("good.jpg"), bmp = read_bytes("good.bmp");

    write_bytes("empty.png", "");
    write_bytes("text.png", "this is not a picture at all");
    write_bytes("cut.png", png.substr(0, png.size() / 2));
    write_bytes("cut.jpg", jpg.substr(0, jpg.size() * 2 / 3));
    write_bytes("cut.bmp", bmp.substr(0, bmp.size() / 2));
    write_bytes("header.bmp", bmp.substr(0, 30));
    std::string flipped = png;
    for (size_t i = 60; i < flipped.size() - 20; i += 7) flipped[i] = char(flipped[i] ^ 0x5A);
    write_bytes("corrupt.png", flipped);
    // Headers that claim enormous pictures.
    std::string huge_png = png;
    huge_png[16] = 0x00, huge_png[17] = 0x01, huge_png[18] = 0x00, huge_png[19] = 0x00;  // 65536 wide
    write_bytes("huge.png", huge_png);
    std::string huge_bmp = bmp;
    huge_bmp[18] = 0x00, huge_bmp[19] = 0x00, huge_bmp[20] = 0x00, huge_bmp[21] = 0x40;  // 2^30 wide
    write_bytes("huge.bmp", huge_bmp);
    std::string huge_jpg = jpg;
    for (size_t i = 2; i + 9 < huge_jpg.size(); ++i)
        if (uint8_t(huge_jpg[i]) == 0xFF && (uint8_t(huge_jpg[i + 1]) == 0xC0 || uint8_t(huge_jpg[i + 1]) == 0xC2)) {
            huge_jpg[i + 5] = char(0xFF), huge_jpg[i + 6] = char(0xF0);  // 65520 high
            huge_jpg[i + 7] = char(0xFF), huge_jpg[i + 8] = char(0xF0);
            break;
        }
    write_bytes("huge.jpg", huge_jpg);

    for (const char* name : {"missing.png", "empty.png", "text.png", "cut.png", "cut.jpg", "cut.bmp", "header.bmp",
                             "corrupt.png", "huge.png", "huge.bmp", "huge.jpg"})
        EXPECT_EQ(kit_load_image(path(name).c_str()), -1) << name;
    EXPECT_EQ(kit_load_image(nullptr), -1);
    EXPECT_EQ(kit_load_image(dir_.c_str()), -1);  // a directory
    EXPECT_GT(kit_load_image(path("good.jpg").c_str()), 0);
}

}  // namespace
