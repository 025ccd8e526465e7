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
// multiply, then divided by 255 and rounded once at the end. The result is
// within ±1 (in practice ±0.52) of the exact formula, and exact for opaque
// drawing at alpha 255 and for alpha 0. The premultiplied sum saturates at
// 255 when the source colour exceeds its alpha.
//
// On x86-64 processors with AVX-512 or AVX2 the rows go through vector versions
// of the same integer steps (identical results); elsewhere the scalar loop
// does all. A drawing over a whole frame too large for the caches may ask for
// its vector stores to go straight to memory (op.stream): the result would
// only push out what is cached, and is read again from memory anyway.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/raster/raster.h"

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

bool full_brightness(const Lanes& l) { return l.mul[0] == 255 && l.mul[1] == 255 && l.mul[2] == 255; }

// Every kernel below reads the destination from `under` and writes the result
// to `out`: the same row when drawing in place, or another one when a drawing
// over the whole screen writes into a buffer of its own (screen_buffers.cpp).

// out = src | force. SSE2 is in every x86-64 processor; the copy is bound by
// memory either way.
void or_row(uint32_t* out, const uint32_t* src, int n, uint32_t force) {
    int i = 0;
#if defined(__x86_64__)
    const __m128i f = _mm_set1_epi32(int(force));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(s, f));
    }
#endif
    for (; i < n; ++i) out[i] = src[i] | force;
}

// The same, but where the source has the key colour the destination stays.
void keyed_row(uint32_t* out, const uint32_t* under, const uint32_t* src, int n, uint32_t force, uint32_t key) {
    int i = 0;
#if defined(__x86_64__)
    const __m128i f = _mm_set1_epi32(int(force)), rgb = _mm_set1_epi32(0x00FFFFFF), k = _mm_set1_epi32(int(key));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(s, rgb), k);
        const __m128i mixed = _mm_or_si128(_mm_and_si128(hit, d), _mm_andnot_si128(hit, _mm_or_si128(s, f)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mixed);
    }
#endif
    for (; i < n; ++i) {
        const uint32_t s = src[i];
        out[i] = (s & 0xFFFFFF) != key ? s | force : under[i];
    }
}

// The copy of the mode with no blend: the source's alpha is kept only when it
// is drawn with transparency onto a target with alpha; elsewhere it is 255.
// The common cases (full brightness, keyed or not) each have a loop without
// per-pixel tests; without a key and keeping alpha it is a plain copy.
void copy_row(uint32_t* out, const uint32_t* under, const uint32_t* src, int n, const BlendOp& op, const Lanes& l) {
    const bool keep_alpha = op.source_alpha && op.dest_alpha;
    const uint32_t force = keep_alpha ? 0u : 0xFF000000u;
    if (full_brightness(l)) {
        if (op.keyed) return keyed_row(out, under, src, n, force, op.key);
        if (keep_alpha) return void(std::memcpy(out, src, size_t(n) * 4));
        return or_row(out, src, n, force);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        if (op.keyed && (s & 0xFFFFFF) == op.key) {
            out[i] = under[i];
            continue;
        }
        const uint32_t b = div255(channel(s, 0) * l.mul[0]);
        const uint32_t g = div255(channel(s, 8) * l.mul[1]);
        const uint32_t r = div255(channel(s, 16) * l.mul[2]);
        out[i] = b | (g << 8) | (r << 16) | (s & ~force & 0xFF000000u) | force;
    }
}

void mix_row(uint32_t* out, const uint32_t* under, const uint32_t* src, int n, const BlendOp& op, const Lanes& l) {
    const bool alpha_mode = op.mode == KIT_BLEND_ALPHA;
    const uint32_t ba = uint32_t(op.alpha);
    const uint32_t constant_m = frac16(255 * ba);
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i];
        uint32_t sa = source_alpha(s, op);
        uint32_t d = under[i];
        uint32_t f = frac16(sa * ba);
        uint32_t m = alpha_mode ? f : constant_m;
        uint32_t nn = 65535 - f;
        uint32_t b = blend_lane(channel(s, 0) * l.mul[0], channel(d, 0), m, nn);
        uint32_t g = blend_lane(channel(s, 8) * l.mul[1], channel(d, 8), m, nn);
        uint32_t r = blend_lane(channel(s, 16) * l.mul[2], channel(d, 16), m, nn);
        uint32_t a = 255;
        if (op.dest_alpha) a = blend_lane(sa * (alpha_mode ? ba : 255), channel(d, 24), m, nn);
        out[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

#if defined(__x86_64__)
// Streaming stores need their address on the vector's own alignment; a row
// that starts on a cache line keeps it through every step of 16 or 8 pixels.
bool streamed(const BlendOp& op, const uint32_t* out) {
    return op.stream && reinterpret_cast<uintptr_t>(out) % PIXEL_ALIGNMENT == 0;
}

struct MixConstants {
    __m256i blend_alpha, lane_mul, constant_m, spread_alpha, ones, full, half;
    bool alpha_mode;
    __m256i opaque_n;  // the destination weight when every source alpha is 255
};

// Four pixels in 16-bit lanes: source s and destination d to result. An
// opaque source (drawn without transparency, no key) has the same weights at
// every pixel: both are taken from the constants instead.
template <bool OPAQUE>
__attribute__((target("avx2"), always_inline)) inline __m256i mix4_avx2(__m256i s, __m256i d, const MixConstants& k) {
    __m256i m, nn;
    if (OPAQUE) {
        m = k.constant_m;  // frac16(255 · alpha) in both modes
        nn = k.opaque_n;
    } else {
        __m256i sa = _mm256_shuffle_epi8(s, k.spread_alpha);
        __m256i q = _mm256_mullo_epi16(sa, k.blend_alpha);
        __m256i f = _mm256_add_epi16(q, _mm256_srli_epi16(q, 7));
        m = k.alpha_mode ? f : k.constant_m;
        nn = _mm256_xor_si256(f, k.ones);
    }
    __m256i x = _mm256_mulhi_epu16(_mm256_mullo_epi16(s, k.lane_mul), m);
    __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d);
    __m256i y = _mm256_mulhi_epu16(d255, nn);
    y = _mm256_min_epu16(y, _mm256_sub_epi16(k.full, x));
    __m256i t = _mm256_add_epi16(_mm256_add_epi16(x, y), k.half);
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// The same arithmetic as mix_row, eight pixels at a time with AVX2. Each
// 256-bit register of 16-bit lanes holds four pixels (B G R A B G R A ...).
// Returns how many pixels it did (a multiple of 8); the caller does the rest.
template <bool OPAQUE>
__attribute__((target("avx2"))) int mix_row_avx2(uint32_t* out, const uint32_t* under, const uint32_t* src, int n,
                                                 const BlendOp& op, const Lanes& l) {
    const bool alpha_mode = op.mode == KIT_BLEND_ALPHA;
    const short ba = short(op.alpha);
    const short alpha_lane = short(alpha_mode ? op.alpha : 255);
    const __m256i blend_alpha = _mm256_set1_epi16(ba);
    const __m256i lane_mul = _mm256_setr_epi16(short(l.mul[0]), short(l.mul[1]), short(l.mul[2]), alpha_lane,
                                               short(l.mul[0]), short(l.mul[1]), short(l.mul[2]), alpha_lane,
                                               short(l.mul[0]), short(l.mul[1]), short(l.mul[2]), alpha_lane,
                                               short(l.mul[0]), short(l.mul[1]), short(l.mul[2]), alpha_lane);
    const __m256i constant_m = _mm256_set1_epi16(short(frac16(255u * uint32_t(op.alpha))));
    // Copies each pixel's alpha lane (16-bit lane 3 of 4) into all four lanes.
    const __m256i spread_alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                                  6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i key = _mm256_set1_epi32(int(op.key));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i force_alpha = op.dest_alpha ? _mm256_setzero_si256() : opaque;
    const __m256i zero = _mm256_setzero_si256();
    const MixConstants k{blend_alpha,
                         lane_mul,
                         constant_m,
                         spread_alpha,
                         _mm256_set1_epi16(-1),
                         _mm256_set1_epi16(short(65025)),
                         _mm256_set1_epi16(128),
                         alpha_mode,
                         _mm256_set1_epi16(short(65535 - frac16(255u * uint32_t(op.alpha))))};
    const bool stream = streamed(op, out);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
        if (!op.source_alpha) s = _mm256_or_si256(s, opaque);
        if (op.keyed) {
            __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(s, rgb), key);
            s = _mm256_andnot_si256(hit, s);
        }
        __m256i lo = mix4_avx2<OPAQUE>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), k);
        __m256i hi = mix4_avx2<OPAQUE>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), k);
        __m256i mixed = _mm256_or_si256(_mm256_packus_epi16(lo, hi), force_alpha);
        if (stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), mixed);
        else _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mixed);
    }
    return i;
}

// The same again with AVX-512 (BW): sixteen pixels a step, eight to a
// register. Constants are loaded from arrays; the broadcast intrinsics trip a
// false maybe-uninitialized warning in GCC 12.
struct MixConstants512 {
    __m512i blend_alpha, lane_mul, constant_m, spread_alpha, ones, full, half;
    bool alpha_mode;
    __m512i opaque_n;
};

template <bool OPAQUE>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i mix8_avx512(__m512i s, __m512i d,
                                                                                     const MixConstants512& k) {
    __m512i m, nn;
    if (OPAQUE) {
        m = k.constant_m;
        nn = k.opaque_n;
    } else {
        __m512i sa = _mm512_shuffle_epi8(s, k.spread_alpha);
        __m512i q = _mm512_mullo_epi16(sa, k.blend_alpha);
        __m512i f = _mm512_add_epi16(q, _mm512_srli_epi16(q, 7));
        m = k.alpha_mode ? f : k.constant_m;
        nn = _mm512_xor_si512(f, k.ones);
    }
    __m512i x = _mm512_mulhi_epu16(_mm512_mullo_epi16(s, k.lane_mul), m);
    __m512i d255 = _mm512_sub_epi16(_mm512_slli_epi16(d, 8), d);
    __m512i y = _mm512_mulhi_epu16(d255, nn);
    y = _mm512_min_epu16(y, _mm512_sub_epi16(k.full, x));
    __m512i t = _mm512_add_epi16(_mm512_add_epi16(x, y), k.half);
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

template <bool OPAQUE>
__attribute__((target("avx512f,avx512bw"))) int mix_row_avx512(uint32_t* out, const uint32_t* under,
                                                                const uint32_t* src, int n, const BlendOp& op,
                                                                const Lanes& l) {
    const bool alpha_mode = op.mode == KIT_BLEND_ALPHA;
    const uint16_t alpha_lane = uint16_t(alpha_mode ? op.alpha : 255);
    alignas(64) uint16_t lane_mul[32];
    alignas(64) uint8_t spread_alpha[64];
    for (int i = 0; i < 32; ++i) lane_mul[i] = i % 4 == 3 ? alpha_lane : uint16_t(l.mul[i % 4]);
    for (int i = 0; i < 64; ++i) spread_alpha[i] = uint8_t(i % 16 < 8 ? 6 + i % 2 : 14 + i % 2);
    const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i force_alpha = op.dest_alpha ? _mm512_setzero_si512() : opaque;
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF), key = _mm512_set1_epi32(int(op.key));
    const __m512i zero = _mm512_setzero_si512();
    const MixConstants512 k{_mm512_set1_epi16(short(op.alpha)),
                            _mm512_load_si512(lane_mul),
                            _mm512_set1_epi16(short(frac16(255u * uint32_t(op.alpha)))),
                            _mm512_load_si512(spread_alpha),
                            _mm512_set1_epi16(-1),
                            _mm512_set1_epi16(short(65025)),
                            _mm512_set1_epi16(128),
                            alpha_mode,
                            _mm512_set1_epi16(short(65535 - frac16(255u * uint32_t(op.alpha))))};
    const bool stream = streamed(op, out);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i s = _mm512_loadu_si512(src + i);
        __m512i d = _mm512_loadu_si512(under + i);
        if (!op.source_alpha) s = _mm512_or_si512(s, opaque);
        if (op.keyed) s = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(_mm512_and_si512(s, rgb), key), s);
        __m512i lo = mix8_avx512<OPAQUE>(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero), k);
        __m512i hi = mix8_avx512<OPAQUE>(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero), k);
        const __m512i mixed = _mm512_or_si512(_mm512_packus_epi16(lo, hi), force_alpha);
        if (stream) _mm512_stream_si512(reinterpret_cast<__m512i*>(out + i), mixed);
        else _mm512_storeu_si512(out + i, mixed);
    }
    return i;
}

bool cpu_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool cpu_has_avx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

}  // namespace

void blend_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op) { blend_row_into(dst, dst, src, n, op); }

void blend_row_into(uint32_t* out, const uint32_t* under, const uint32_t* src, int n, const BlendOp& op) {
    if (n <= 0) return;
    Lanes l{{uint32_t(op.bright_b), uint32_t(op.bright_g), uint32_t(op.bright_r)}};
    const bool opaque = !op.source_alpha && !op.keyed;
    // An opaque source at blend alpha 255 and full brightness comes out
    // exactly as itself in both modes (see the top), alpha 255: a copy.
    if (op.mode == KIT_BLEND_NONE || (opaque && op.alpha == 255 && full_brightness(l)))
        return copy_row(out, under, src, n, op, l);
    int done = 0;
#if defined(__x86_64__)
    if (cpu_has_avx512())
        done = opaque ? mix_row_avx512<true>(out, under, src, n, op, l) : mix_row_avx512<false>(out, under, src, n, op, l);
    if (cpu_has_avx2())
        done += opaque ? mix_row_avx2<true>(out + done, under + done, src + done, n - done, op, l)
                       : mix_row_avx2<false>(out + done, under + done, src + done, n - done, op, l);
#endif
    mix_row(out + done, under + done, src + done, n - done, op, l);
}

void blend_finish(const BlendOp& op) {
#if defined(__x86_64__)
    if (op.stream) _mm_sfence();
#else
    (void)op;
#endif
}
