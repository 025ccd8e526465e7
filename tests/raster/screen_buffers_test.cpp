// The front buffer holds what the last flip showed whatever is drawn on the
// back buffer after it, and the back buffer comes out the same whichever way
// a drawing goes: in place, or into the front's memory when it covers the
// whole screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

constexpr int game_w = 96, game_h = 64;  // small, and a multiple of 16 wide as the screen is

std::vector<uint32_t> pixels_of(int handle) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    return px ? std::vector<uint32_t>(px, px + size_t(w) * h) : std::vector<uint32_t>{};
}

// Layers the drawings use: an opaque one, one with alpha, a keyed picture.
struct Layers {
    int opaque = -1, with_alpha = -1, keyed = -1;
};

Layers make_layers() {
    Layers l;
    l.opaque = kit_make_surface(game_w, game_h, 0);
    l.with_alpha = kit_make_surface(game_w, game_h, 1);
    l.keyed = kit_make_surface(game_w, game_h, 0);
    std::mt19937 rng(7);
    for (int handle : {l.opaque, l.with_alpha, l.keyed}) {
        Surface* s = kit_surface(handle);
        for (auto& p : s->px) p = rng() | (s->alpha ? 0u : 0xFF000000u);
    }
    // Every third pixel of the keyed picture is the key colour, as loaded.
    Surface* keyed = kit_surface(l.keyed);
    for (size_t i = 0; i < keyed->px.size(); i += 3) keyed->px[i] = 0xFF00FF00u;
    keyed->keyed = true;
    kit_set_color_key(0, 255, 0);
    return l;
}

using Drawing = std::function<void(const Layers&)>;

// Each step draws on the back buffer; the steps between two flips are one
// frame. Drawings over the whole screen come first in a frame on purpose
// (that is when the front's memory can take the result).
const std::vector<std::vector<Drawing>> frames = {
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 255); kit_draw_image(0, 0, l.opaque, 0); }},
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 96); kit_draw_image(0, 0, l.with_alpha, 0); }},
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 140); kit_draw_image(0, 0, l.with_alpha, 1); },
     [](const Layers& l) { kit_draw_image_part(10, 12, 0, 0, 20, 20, l.opaque, 0); }},
    {[](const Layers& l) { kit_draw_image_part(40, 20, 3, 3, 16, 16, l.with_alpha, 1); }},
    {},  // a flip with nothing drawn
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 255); kit_draw_image(0, 0, l.keyed, 1); }},
    {[](const Layers& l) {
         kit_set_draw_brightness(200, 120, 60);
         kit_set_blend(KIT_BLEND_NONE, 255);
         kit_draw_image(0, 0, l.keyed, 1);
         kit_set_draw_brightness(255, 255, 255);
     }},
    {[](const Layers&) { kit_set_blend(KIT_BLEND_ALPHA, 128); kit_fill_box(0, 0, game_w, game_h, kit_color(250, 10, 90)); },
     [](const Layers&) { kit_fill_box(5, 5, 30, 40, kit_color(1, 2, 3)); }},
    {[](const Layers&) { kit_clear_draw_target(); }},
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_PREMULTIPLIED, 200); kit_draw_image(0, 0, l.with_alpha, 1); }},
    {[](const Layers& l) { kit_draw_image_rotated(48, 32, 1.0, 0.7, l.opaque, 0); }},
    {[](const Layers& l) {
         kit_set_draw_target(l.opaque);
         kit_copy_target_to_image(0, 0, game_w, game_h, KIT_BACK_BUFFER);
         kit_set_draw_target(KIT_BACK_BUFFER);
     }},
    {[](const Layers&) { kit_blur_image(KIT_BACK_BUFFER, 8, 400); }},
    {[](const Layers&) { kit_set_blend(KIT_BLEND_ALPHA, 100); kit_draw_image(0, 0, KIT_BACK_BUFFER, 0); }},
    {[](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 30); kit_draw_image(0, 0, l.opaque, 0); },
     [](const Layers& l) { kit_set_blend(KIT_BLEND_ALPHA, 30); kit_draw_image(0, 0, l.with_alpha, 0); }},
};

struct Played {
    std::vector<std::vector<uint32_t>> backs, fronts;  // after each frame's drawings, before its flip
};

// Plays every frame at render scale k. With `front_read_first` the front
// buffer is read before each drawing, which leaves it up to date, so every
// drawing then goes in place: the reference the plain run must equal.
Played play(int k, bool front_read_first) {
    headless_reset();
    kit_set_graphics_mode(game_w, game_h, 32, 60);
    kit_set_render_scale(k);
    EXPECT_EQ(kit_init(), 0);
    const Layers layers = make_layers();
    kit_set_draw_target(KIT_BACK_BUFFER);
    Played run;
    for (const auto& frame : frames) {
        for (const Drawing& draw : frame) {
            if (front_read_first) pixels_of(KIT_FRONT_BUFFER);
            draw(layers);
        }
        run.backs.push_back(pixels_of(KIT_BACK_BUFFER));
        run.fronts.push_back(pixels_of(KIT_FRONT_BUFFER));
        kit_flip();
    }
    kit_end();
    return run;
}

TEST(ScreenBuffers, FrontShowsTheLastFlipAndBackIsTheSameEitherWay) {
    for (int k : {1, 2}) {
        const Played plain = play(k, false), in_place = play(k, true);
        ASSERT_EQ(plain.backs.size(), frames.size());
        for (size_t f = 0; f < frames.size(); ++f) {
            const std::string where = "k " + std::to_string(k) + ", frame " + std::to_string(f);
            EXPECT_EQ(plain.backs[f], in_place.backs[f]) << where;
            // What the last flip showed is the back buffer of the frame before
            // (black before the first flip).
            const std::vector<uint32_t> shown =
                f == 0 ? std::vector<uint32_t>(plain.backs[0].size(), 0xFF000000u) : plain.backs[f - 1];
            EXPECT_EQ(plain.fronts[f], shown) << where;
            EXPECT_EQ(in_place.fronts[f], shown) << where;
        }
    }
}

// The provider uploads what changed since the last flip: a drawing into the
// front's memory counts as a change of the whole back buffer.
TEST(ScreenBuffers, WholeDrawingsMarkTheWholeBackBuffer) {
    headless_reset();
    kit_set_graphics_mode(game_w, game_h, 32, 60);
    ASSERT_EQ(kit_init(), 0);
    const Layers layers = make_layers();
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_set_blend(KIT_BLEND_ALPHA, 80);
    kit_draw_image(0, 0, layers.opaque, 0);
    kit_flip();
    raster_take_back_buffer_dirty();
    kit_draw_image(0, 0, layers.opaque, 0);
    const DirtyRect d = raster_take_back_buffer_dirty();
    EXPECT_EQ(d.x1, 0);
    EXPECT_EQ(d.y1, 0);
    EXPECT_EQ(d.x2, game_w);
    EXPECT_EQ(d.y2, game_h);
    kit_end();
}

}  // namespace
