// blend.cpp — composing one row of source pixels over a row of the target.
//
// The arithmetic works per 8-bit channel in 16-bit lanes so that it maps onto
// vector instructions. With A = source alpha × blend alpha (0..1):
//
//   alpha mode:        out = S·br·A + D·(1 − A)
//   premultiplied:     out = S·br·a + D·(1 − A)
//   alpha channel:     (Sα·a)² + Dα·(1 − A)  resp.  Sα·a + Dα·(1 − A)
//
// Every product is formed at scale 255·255 (S·br, D·255), weighted by a
// 16-bit fraction (A·65536 via q + q/128, within 5e-5 of exact) with a high
// multiply, and rounded to the nearest 255th once at the end. The result is
// within ±1 (in practice ±0.52) of the exact formula, and exact for opaque
// drawing at alpha 255 and for alpha 0.
#include <algorithm>
#include <cstring>

#include "platform/raster.h"

namespace {

// Nearest integer to x / 255 for 0 <= x <= 65025.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// 16-bit fraction of q / 65025 (q = alpha × alpha), at most 65533.
inline uint32_t frac16(uint32_t q) { return q + (q >> 7); }

// One channel of the two blending modes; s_scaled is S·br (or the alpha
// lane's own product), m the source weight, n the destination weight.
inline uint32_t blend_lane(uint32_t s_scaled, uint32_t d, uint32_t m, uint32_t n) {
    uint32_t x = (s_scaled * m) >> 16;
    uint32_t y = (d * 255 * n) >> 16;
    // Premultiplied content that is not truly premultiplied can add up past
    // white; saturate there.
    uint32_t sum = x + std::min(y, 65025 - x);
    return div255(sum);
}

struct Lanes {
    uint32_t mul[3];  // brightness per colour lane, B G R
};

inline uint32_t channel(uint32_t px, int shift) { return (px >> shift) & 255; }

// The source pixel's effective alpha; keyed pixels become transparent black.
inline uint32_t source_alpha(uint32_t& s, const BlendOp& op) {
    if (op.keyed && (s & 0xFFFFFF) == op.key) {
        s = 0;
        return 0;
    }
    return op.source_alpha ? s >> 24 : 255;
}

void copy_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op, const Lanes& l) {
    bool plain = l.mul[0] == 255 && l.mul[1] == 255 && l.mul[2] == 255;
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i];
        if (op.keyed && (s & 0xFFFFFF) == op.key) continue;
        uint32_t a = (op.source_alpha && op.dest_alpha) ? s >> 24 : 255;
        if (plain) {
            dst[i] = (s & 0xFFFFFF) | (a << 24);
            continue;
        }
        uint32_t b = div255(channel(s, 0) * l.mul[0]);
        uint32_t g = div255(channel(s, 8) * l.mul[1]);
        uint32_t r = div255(channel(s, 16) * l.mul[2]);
        dst[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

void mix_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op, const Lanes& l) {
    const bool alpha_mode = op.mode == KIT_BLEND_ALPHA;
    const uint32_t ba = uint32_t(op.alpha);
    const uint32_t constant_m = frac16(255 * ba);
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i];
        uint32_t sa = source_alpha(s, op);
        uint32_t d = dst[i];
        uint32_t f = frac16(sa * ba);
        uint32_t m = alpha_mode ? f : constant_m;
        uint32_t nn = 65535 - f;
        uint32_t b = blend_lane(channel(s, 0) * l.mul[0], channel(d, 0), m, nn);
        uint32_t g = blend_lane(channel(s, 8) * l.mul[1], channel(d, 8), m, nn);
        uint32_t r = blend_lane(channel(s, 16) * l.mul[2], channel(d, 16), m, nn);
        uint32_t a = 255;
        if (op.dest_alpha) a = blend_lane(sa * (alpha_mode ? ba : 255), channel(d, 24), m, nn);
        dst[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

}  // namespace

void blend_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op) {
    if (n <= 0) return;
    Lanes l{{uint32_t(op.bright_b), uint32_t(op.bright_g), uint32_t(op.bright_r)}};
    if (op.mode == KIT_BLEND_NONE)
        copy_row(dst, src, n, op, l);
    else
        mix_row(dst, src, n, op, l);
}
