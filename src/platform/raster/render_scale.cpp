// render_scale.cpp — the pixel work that a render scale k > 1 adds: pictures
// enlarged once when they are loaded, blocks of the frame reduced back to the
// program's size for the files made from it, and the blur at k times its
// width. None of this runs at k = 1.
#include <algorithm>
#include <cstdint>

#include "platform/raster/raster.h"

namespace {

// Weights are in 256ths.
constexpr int WEIGHT_ONE = 256;

// Where output pixel p of every group of k falls between two source pixels:
// the output pixel's centre maps to source position (p + 0.5) / k − 0.5, the
// same alignment of centres the present's linear scaling uses.
struct Phase {
    int step;    // -1 or 0: the first of the two source pixels, relative to the group's own
    int weight;  // of the second one, 0..256
};

Phase phase_of(int p, int k) {
    const double offset = (p + 0.5) / k - 0.5;
    if (offset < 0) return {-1, int((1.0 + offset) * WEIGHT_ONE + 0.5)};
    return {0, int(offset * WEIGHT_ONE + 0.5)};
}

uint32_t mix4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int wx, int wy) {
    const uint32_t w00 = uint32_t((WEIGHT_ONE - wx) * (WEIGHT_ONE - wy)), w10 = uint32_t(wx * (WEIGHT_ONE - wy));
    const uint32_t w01 = uint32_t((WEIGHT_ONE - wx) * wy), w11 = uint32_t(wx * wy);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = ((a >> shift) & 255) * w00 + ((b >> shift) & 255) * w10 + ((c >> shift) & 255) * w01 +
                           ((d >> shift) & 255) * w11;
        out |= ((v + (1u << 15)) >> 16) << shift;
    }
    return out;
}

}  // namespace

void enlarge_surface(Surface& s, int k, bool keyed, uint32_t key) {
    if (k <= 1 || s.w <= 0 || s.h <= 0) return;
    const int w = s.w, h = s.h, ow = w * k, oh = h * k;
    PixelVector out;
    out.resize(size_t(ow) * size_t(oh));
    Phase phases[KIT_MAX_RENDER_SCALE];
    for (int p = 0; p < k; ++p) phases[p] = phase_of(p, k);
    const uint32_t key_rgb = key & 0xFFFFFFu;
    auto is_key = [&](uint32_t px) { return (px & 0xFFFFFFu) == key_rgb; };
    for (int oy = 0; oy < oh; ++oy) {
        const Phase py = phases[oy % k];
        const int y0 = std::clamp(oy / k + py.step, 0, h - 1), y1 = std::clamp(oy / k + py.step + 1, 0, h - 1);
        const uint32_t* r0 = s.px.data() + size_t(y0) * size_t(w);
        const uint32_t* r1 = s.px.data() + size_t(y1) * size_t(w);
        const uint32_t* own = s.px.data() + size_t(oy / k) * size_t(w);
        uint32_t* to = out.data() + size_t(oy) * size_t(ow);
        for (int ox = 0; ox < ow; ++ox) {
            const Phase px = phases[ox % k];
            const int x0 = std::clamp(ox / k + px.step, 0, w - 1), x1 = std::clamp(ox / k + px.step + 1, 0, w - 1);
            const uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            // The key colour is never mixed into its neighbours: where it is
            // among the four, the pixel's own source pixel is taken as it is.
            if (keyed && (is_key(a) || is_key(b) || is_key(c) || is_key(d))) to[ox] = own[ox / k];
            else to[ox] = mix4(a, b, c, d, px.weight, py.weight);
        }
    }
    s.w = ow;
    s.h = oh;
    s.px = std::move(out);
}

void reduce_block(const Surface& src, int x, int y, int w, int h, int k, uint32_t* out) {
    const uint32_t n = uint32_t(k * k);
    for (int oy = 0; oy < h; ++oy) {
        for (int ox = 0; ox < w; ++ox) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < k; ++dy) {
                const int64_t sy = int64_t(y + oy) * k + dy;
                for (int dx = 0; dx < k; ++dx) {
                    const int64_t sx = int64_t(x + ox) * k + dx;
                    // Outside the surface counts as opaque black.
                    const uint32_t p = sx >= 0 && sy >= 0 && sx < src.w && sy < src.h
                                           ? src.px[size_t(sy) * size_t(src.w) + size_t(sx)]
                                           : 0xFF000000u;
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
                }
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
            out[size_t(oy) * size_t(w) + size_t(ox)] = p;
        }
    }
}

// The blur's taps reach a fixed number of pixels, so at k > 1 the surface is
// reduced to the program's size, blurred there with the program's width and
// strength, and enlarged back: the blur spans k times as many of the kit's
// pixels and looks as it does at k = 1, and what it removes (the detail
// finer than the program's pixels) is what a blur removes anyway.
void blur_surface_scaled(Surface& s, int width, int strength, int k) {
    if (k <= 1) return blur_surface(s, width, strength);
    if (s.w < k || s.h < k) return;
    Surface small;
    small.w = s.w / k;
    small.h = s.h / k;
    small.alpha = s.alpha;
    small.px.resize(size_t(small.w) * size_t(small.h));
    reduce_block(s, 0, 0, small.w, small.h, k, small.px.data());
    blur_surface(small, width, strength);
    const int keep_w = s.w;
    enlarge_surface(small, k, false, 0);
    // A side that was not a whole multiple of k keeps its last pixels as they were.
    for (int y = 0; y < small.h; ++y)
        std::copy_n(small.px.data() + size_t(y) * size_t(small.w), small.w, s.px.data() + size_t(y) * size_t(keep_w));
}
