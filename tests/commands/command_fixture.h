// command_fixture.h — a started engine on the headless provider with small
// fixture pictures and sounds, and helpers to run one command and watch what
// it presents, pumps and waits.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/layers.h"
#include "app/shell.h"
#include "commands/dispatch.h"
#include "harness/scenario.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "text/script.h"

namespace fixture {

struct Rgb {
    int r, g, b;
};

inline Rgb rgb_of(uint32_t px) { return {int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)}; }
inline int alpha_of(uint32_t px) { return int(px >> 24); }

// Pixel (x, y) of a handle or a reserved target.
inline uint32_t pixel(int handle, int x, int y) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    if (!px || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    return px[size_t(y) * size_t(w) + size_t(x)];
}

inline std::vector<uint32_t> pixels(int handle) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    if (!px) return {};
    return std::vector<uint32_t>(px, px + size_t(w) * size_t(h));
}

// Two pictures equal in their colour channels (the alpha of a target without
// alpha is not looked at).
inline bool same_rgb(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] ^ b[i]) & 0xFFFFFFu) return false;
    return true;
}

// Colour channels within tol of the expected ones.
inline ::testing::AssertionResult near_rgb(uint32_t px, Rgb want, int tol = 1) {
    Rgb got = rgb_of(px);
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

// An ARGB picture saved as PNG or JPEG; paint(x, y) gives 0xAARRGGBB.
template <class Paint>
void save_picture(const std::string& path, int w, int h, Paint paint) {
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = paint(x, y);
    }
    bool jpeg = path.size() > 4 && path.substr(path.size() - 4) == ".jpg";
    int rc = jpeg ? IMG_SaveJPG(s, path.c_str(), 95) : IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    ASSERT_EQ(rc, 0) << path << ": " << IMG_GetError();
}

inline void save_solid_jpeg(const std::string& path, Rgb c, int w = 800, int h = 600) {
    uint32_t px = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    save_picture(path, w, h, [px](int, int) { return px; });
}

// A mono 16-bit WAV (or, where libsndfile can encode it, an MP3) of a quiet tone.
inline bool save_sound(const std::string& path, int ms, bool mp3 = false) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> samples(size_t(info.samplerate) * size_t(ms) / 1000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = short(3000 * std::sin(double(i) * 0.06));
    sf_write_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    return true;
}

// What a command did, counted from before it ran.
struct Activity {
    int flips = 0;
    int64_t pumps = 0;
    int clock_ms = 0;
};

}  // namespace fixture

// The engine after start-up, in a scratch working directory, with a frame
// whose lower quarter is an opaque panel, a mask and a curtain whose window
// columns fade from clear to solid, and a script of one page.
class CommandTest : public ::testing::Test {
protected:
    static constexpr fixture::Rgb frame_colour{20, 40, 160};
    static constexpr int frame_top = 450;

    void SetUp() override {
        using namespace fixture;
        std::string data = (scenario.dir() / "data/").string();
        save_picture(data + "frame_nomal.png", 800, 600, [](int, int y) {
            return y >= frame_top ? 0xFF000000u | 20u << 16 | 40u << 8 | 160u : 0u;
        });
        // Mask and curtain: column c has alpha min(255, 5c): clear at 0, solid from 51.
        auto ramp = [](int x, int) { return uint32_t(std::min(255, 5 * x)) << 24; };
        save_picture(data + "fademask.png", 150, 600, ramp);
        save_picture(data + "fill_black.png", 150, 600, ramp);
        scenario.write("data/000_0001.txt", "text\x81\xA1");
        ASSERT_EQ(start_up(), 0);
    }

    // Puts the 14 bytes of a command at cell 1 of a script that ends with it.
    void place_command(const std::string& command) {
        for (size_t i = 0; i < command.size(); ++i)
            script_cells[1 + i] = ScriptCell{static_cast<unsigned char>(command[i]), 0, 0};
        script_end = int(command.size());
        script_pos = 1;
    }

    fixture::Activity run(const std::string& command) {
        place_command(command);
        const int flips = headless_flip_count();
        const int64_t pumps = headless_pump_count();
        const int clock = headless_clock();
        run_command();
        return {headless_flip_count() - flips, headless_pump_count() - pumps, headless_clock() - clock};
    }

    // Paints the back buffer and the front buffer with one colour, as if the
    // reader were looking at it.
    void show_screen(fixture::Rgb c) {
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_set_draw_brightness(255, 255, 255);
        kit_fill_box(0, 0, 800, 600, kit_color(c.r, c.g, c.b));
        kit_flip();
    }

    Scenario scenario;
};
