// raster_fixture.h — a running headless kit for the raster tests, and small
// helpers to fill and read surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        ASSERT_EQ(kit_init(), 0);
    }
    void TearDown() override { kit_end(); }

    static Surface& surface(int handle) {
        Surface* s = kit_surface(handle);
        EXPECT_NE(s, nullptr);
        static Surface none;
        return s ? *s : none;
    }
    static uint32_t pixel(int handle, int x, int y) {
        const Surface& s = surface(handle);
        return s.px[size_t(y) * s.w + x];
    }
    static void set_pixel(int handle, int x, int y, uint32_t argb) {
        Surface& s = surface(handle);
        s.px[size_t(y) * s.w + x] = argb;
    }
    static void fill(int handle, uint32_t argb) {
        for (auto& p : surface(handle).px) p = argb;
    }
    // Marks a surface without alpha the way the loader marks a picture it
    // decoded, so the colour key applies to it.
    static int as_loaded(int handle) {
        surface(handle).keyed = true;
        return handle;
    }
    // Random pixels; surfaces without alpha keep alpha 255.
    static void randomize(int handle, uint32_t seed) {
        std::mt19937 rng(seed);
        Surface& s = surface(handle);
        for (auto& p : s.px) p = rng() | (s.alpha ? 0u : 0xFF000000u);
    }
};

inline int channel(uint32_t px, int c) { return int((px >> (8 * c)) & 255); }
