// Loading PNG, JPEG and BMP files, and refusing broken ones.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/fifo_guard.h"
#include "platform/pictures/pictures.h"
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
    // Sets a file's modification time `seconds` into the past.
    void age(const std::string& name, int seconds) {
        timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }
    // Loads a picture and keeps what the kit printed on stderr.
    int load_reporting(const std::string& name, std::string& printed) {
        testing::internal::CaptureStderr();
        const int h = kit_load_image(path(name).c_str());
        printed = testing::internal::GetCapturedStderr();
        return h;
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

namespace {

std::string game_file(const char* name) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/game/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A progressive JPEG of a smooth 64 x 48 picture: several scans, the last of
// which completes the finest coefficients.
std::string progressive_jpeg() {
    std::vector<unsigned char> rgb(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgb[size_t(y * 64 + x) * 3];
            p[0] = (unsigned char)(x * 4), p[1] = (unsigned char)(y * 5), p[2] = (unsigned char)((x ^ y) * 3);
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), 64, 0, 48, TJPF_RGB, &out, &size, TJSAMP_420, 85, TJFLAG_PROGRESSIVE);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

size_t last_scan_start(const std::string& jpeg) { return jpeg.rfind("\xFF\xDA"); }

}  // namespace

// A JPEG whose scans are all there loads with or without its end-of-image
// marker, to the same pixels; one cut off inside or between its scans (which
// the decoder would finish in grey or coarse) is refused with its reason.
TEST_F(Pictures, JpegWithoutEndMarkerLoadsButACutOneDoesNot) {
    const std::string baseline = game_file("bg_sea01.jpg"), progressive = progressive_jpeg();
    ASSERT_EQ(baseline.substr(baseline.size() - 2), "\xFF\xD9");
    ASSERT_EQ(progressive.substr(progressive.size() - 2), "\xFF\xD9");
    const size_t last_scan = last_scan_start(progressive);
    ASSERT_GT(last_scan, 200u);
    // Damage inside the scan that reads as a marker: with its end marker the
    // file loads as it always did, what decodes of it.
    std::string damaged = baseline;
    damaged.replace(damaged.size() / 2, 4, "\xFF\xC4\x00\x02");
    struct Case {
        const char* name;
        std::string bytes;
        const char* same_as;  // the whole file it must equal; null: refused
    } cases[] = {
        {"damaged.jpg", damaged, "damaged.jpg"},
        {"baseline.jpg", baseline, "baseline.jpg"},
        {"baseline_no_eoi.jpg", baseline.substr(0, baseline.size() - 2), "baseline.jpg"},
        {"progressive.jpg", progressive, "progressive.jpg"},
        {"progressive_no_eoi.jpg", progressive.substr(0, progressive.size() - 2), "progressive.jpg"},
        {"baseline_half.jpg", baseline.substr(0, baseline.size() / 2), nullptr},
        {"baseline_short.jpg", baseline.substr(0, baseline.size() - 200), nullptr},
        {"progressive_before_last_scan.jpg", progressive.substr(0, last_scan), nullptr},
        {"progressive_inside_last_scan.jpg", progressive.substr(0, (last_scan + progressive.size()) / 2), nullptr},
    };
    for (const Case& c : cases) write_bytes(c.name, c.bytes);
    for (const Case& c : cases) {
        std::string printed;
        const int h = load_reporting(c.name, printed);
        if (!c.same_as) {
            EXPECT_EQ(h, -1) << c.name;
            EXPECT_NE(printed.find(std::string(c.name) + ": cut off"), std::string::npos) << printed;
            continue;
        }
        ASSERT_GT(h, 0) << c.name;
        const int whole = kit_load_image(path(c.same_as).c_str());
        EXPECT_EQ(surface(h).px, surface(whole).px) << c.name;
        EXPECT_EQ(printed, "") << c.name;
    }
}

// A side over 4096 pixels or a file over 32 MB is refused from the header or
// the size, before any pixel is made, with a line that names the file.
TEST_F(Pictures, SizeLimitsRefuseFromTheHeader) {
    struct Size { int w, h; bool loads; } sizes[] = {{4096, 2, true}, {4097, 2, false}, {2, 4097, false}};
    for (const Size& z : sizes) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, z.w, z.h, 32, SDL_PIXELFORMAT_RGB888);
        SDL_FillRect(s, nullptr, 0x336699);
        const std::string stem = std::to_string(z.w) + "x" + std::to_string(z.h);
        ASSERT_EQ(IMG_SavePNG(s, path(stem + ".png").c_str()), 0);
        ASSERT_EQ(IMG_SaveJPG(s, path(stem + ".jpg").c_str(), 90), 0);
        ASSERT_EQ(SDL_SaveBMP(s, path(stem + ".bmp").c_str()), 0);
        SDL_FreeSurface(s);
        for (const char* ext : {".png", ".jpg", ".bmp"}) {
            std::string printed;
            const int h = load_reporting(stem + ext, printed);
            EXPECT_EQ(h > 0, z.loads) << stem << ext;
            if (z.loads) continue;
            const std::string reason = stem + ext + ": picture of " + std::to_string(z.w) + " x " +
                                       std::to_string(z.h) + " pixels is over 4096 x 4096";
            EXPECT_NE(printed.find(reason), std::string::npos) << printed;
        }
    }
    // A picture that decodes, padded past 32 MB (a sparse file: nothing is written).
    write_bytes("padded.png", read_bytes("4096x2.png"));
    ASSERT_EQ(truncate(path("padded.png").c_str(), (32 << 20) + 1), 0);
    std::string printed;
    EXPECT_EQ(load_reporting("padded.png", printed), -1);
    EXPECT_NE(printed.find("padded.png: picture file over 32 MB"), std::string::npos) << printed;
}

// A FIFO in place of a picture fails at once instead of waiting for a writer.
TEST_F(Pictures, FifoFailsWithoutBlocking) {
    const std::string fifo = path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int h = 0;
    EXPECT_TRUE(returns_without_blocking(fifo, [&] { h = kit_load_image(fifo.c_str()); }));
    EXPECT_EQ(h, -1);
}

// A grey PNG with a transparent grey (tRNS) decodes to its greys, the marked
// one transparent.
TEST_F(Pictures, GreyWithTransparentValue) {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0xd1, 0x49, 0x20, 0x56, 0x00,
        0x00, 0x00, 0x02, 0x74, 0x52, 0x4e, 0x53, 0x00, 0x80, 0x9b, 0x2b, 0x4e, 0x18, 0x00, 0x00, 0x00, 0x0b,
        0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x70, 0x68, 0x00, 0x00, 0x01, 0x03, 0x00, 0xc1, 0xd4, 0x21,
        0xe0, 0xfa, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    write_bytes("grey.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    const int h = kit_load_image(path("grey.png").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_image_has_alpha(h), 1);
    EXPECT_EQ(pixel(h, 0, 0), 0xFF404040u);
    EXPECT_EQ(pixel(h, 1, 0), 0x00808080u);
}

// 24-bit BMP rows are padded to four bytes and stored bottom-up, or top-down
// when the height is negative.
TEST_F(Pictures, Bmp24RowsInEitherOrder) {
    auto bmp = [](int height_sign) {
        std::string b(54 + 2 * 12, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        put32(2, uint32_t(b.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, 3);
        put32(22, uint32_t(2 * height_sign));
        b[26] = 1, b[28] = 24;
        // Stored first: red, green, blue; then three greys. Two padding bytes a row.
        const unsigned char rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {10, 10, 10, 20, 20, 20, 30, 30, 30}};
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 9; ++i) b[54 + 12 * r + i] = char(rows[r][i]);
        return b;
    };
    write_bytes("up.bmp", bmp(1));
    write_bytes("down.bmp", bmp(-1));
    const int up = kit_load_image(path("up.bmp").c_str()), down = kit_load_image(path("down.bmp").c_str());
    ASSERT_GT(up, 0);
    ASSERT_GT(down, 0);
    EXPECT_EQ(pixel(up, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(up, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(up, 2, 0), 0xFF1E1E1Eu);
    EXPECT_EQ(pixel(down, 2, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(down, 0, 1), 0xFF0A0A0Au);
    EXPECT_EQ(kit_image_has_alpha(up), 0);
}

// A picture loaded twice unchanged is kept: later loads copy it instead of
// decoding, each into a handle of its own. Any change on disk (rewritten in
// place with its old time set back, or replaced by another file) is decoded
// afresh, and so is a file changed in the last moments, whose times the file
// system may not yet tell apart from the next change.
TEST_F(Pictures, KeptPicturesFollowTheFileOnDisk) {
    SDL_Surface* s = make_picture(false);
    ASSERT_EQ(SDL_SaveBMP(s, path("thumb.bmp").c_str()), 0);
    SDL_FreeSurface(s);
    const std::string first = read_bytes("thumb.bmp");
    std::string second = first;
    for (size_t i = 54; i < second.size(); ++i) second[i] = char(0x40);
    age("thumb.bmp", 100);
    const std::string file = path("thumb.bmp");

    const int decodes = picture_decode_count();
    std::vector<int> loads;
    for (int i = 0; i < 4; ++i) loads.push_back(kit_load_image(file.c_str()));
    EXPECT_EQ(picture_decode_count() - decodes, 2) << "decoded once to see it, once to keep it";
    EXPECT_NE(loads[2], loads[3]);
    EXPECT_EQ(surface(loads[3]).px, surface(loads[0]).px);
    kit_delete_image(loads[3]);
    EXPECT_EQ(pixel(loads[2], 12, 1), pixel(loads[0], 12, 1)) << "each load owns its pixels";

    // Rewritten in place, same size, its time set back to what it was.
    struct stat before {};
    stat(file.c_str(), &before);
    write_bytes("thumb.bmp", second);
    timespec times[2] = {before.st_mtim, before.st_mtim};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
    int h = kit_load_image(file.c_str());
    EXPECT_EQ(pixel(h, 12, 1), 0xFF404040u);

    // Replaced by another file (a new inode) with the same size and time.
    write_bytes("new.bmp", first);
    utimensat(AT_FDCWD, path("new.bmp").c_str(), times, 0);
    ASSERT_EQ(rename(path("new.bmp").c_str(), file.c_str()), 0);
    h = kit_load_image(file.c_str());
    EXPECT_EQ(surface(h).px, surface(loads[0]).px);

    // Just written: decoded every time until it has settled.
    write_bytes("fresh.bmp", second);
    const int fresh_decodes = picture_decode_count();
    for (int i = 0; i < 3; ++i) kit_load_image(path("fresh.bmp").c_str());
    EXPECT_EQ(picture_decode_count() - fresh_decodes, 3);
}
