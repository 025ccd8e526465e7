// screen_scaler.cpp — nearest at whole multiples, bilinear otherwise.
#include "platform/providers/sdl/screen_scaler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Where output pixel i of n samples a source of m pixels: pixel centres
// matched, (i + 0.5) * m / n - 0.5, as a first index and the next one's
// weight in 1/256; clamped at both ends.
void sample_positions(int n, int m, std::vector<int>& first, std::vector<uint16_t>& weight) {
    first.assign(size_t(n), 0);
    weight.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        // In 1/256 of a source pixel.
        const int64_t pos = (int64_t(2 * i + 1) * m * 256 - int64_t(n) * 256) / (int64_t(2) * n);
        if (pos <= 0) continue;  // left of the first centre: the first pixel alone
        int index = int(pos >> 8);
        int w = int(pos & 255);
        if (index >= m - 1) {
            index = m - 1;
            w = 0;
        }
        first[size_t(i)] = index;
        weight[size_t(i)] = uint16_t(w);
    }
}

inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t ag = ((((a >> 8) & 0xFF00FFu) * (256 - w) + ((b >> 8) & 0xFF00FFu) * w)) & 0xFF00FF00u;
    return rb | ag;
}

// The output span [from, to) whose samples read a source index in [a, b):
// a sample at index f reads f and f + 1.
void span_reading(const std::vector<int>& first, int a, int b, int& from, int& to) {
    const auto lo = std::lower_bound(first.begin(), first.end(), a - 1);
    const auto hi = std::lower_bound(first.begin(), first.end(), b);
    from = int(lo - first.begin());
    to = int(hi - first.begin());
}

// Rows this wide and aligned are written past the cache: a whole frame is
// far larger than it, and the window system reads it from memory anyway.
constexpr int stream_from_pixels = 256;

#if defined(__SSE2__)
bool streams(const uint32_t* a, const uint32_t* b, int n) {
    return n >= stream_from_pixels && (reinterpret_cast<uintptr_t>(a) & 15) == 0 &&
           (reinterpret_cast<uintptr_t>(b) & 15) == 0;
}
#endif

// n pixels into an output row.
void copy_row(const uint32_t* from, int n, uint32_t* row) {
    int x = 0;
#if defined(__SSE2__)
    if (streams(row, row, n)) {
        for (; x + 4 <= n; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + x),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    }
#endif
    std::memcpy(row + x, from + x, size_t(n - x) * 4);
}

// Each of n pixels twice, into two output rows.
void double_row(const uint32_t* from, int n, uint32_t* row0, uint32_t* row1) {
    int x = 0;
#if defined(__SSE2__)
    if (streams(row0, row1, 2 * n)) {
        for (; x + 4 <= n; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
            _mm_stream_si128(reinterpret_cast<__m128i*>(row0 + 2 * x), lo);
            _mm_stream_si128(reinterpret_cast<__m128i*>(row0 + 2 * x + 4), hi);
            _mm_stream_si128(reinterpret_cast<__m128i*>(row1 + 2 * x), lo);
            _mm_stream_si128(reinterpret_cast<__m128i*>(row1 + 2 * x + 4), hi);
        }
    }
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row0 + 2 * x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row0 + 2 * x + 4), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 2 * x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 2 * x + 4), hi);
    }
#endif
    for (; x < n; ++x) row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = from[x];
}

Viewport draw_whole(const ScreenScaler& s, const uint32_t* src, int x1, int y1, int x2, int y2,
                    uint32_t* out, int out_pitch) {
    const int k = s.whole;
    const Viewport r{s.view.x + x1 * k, s.view.y + y1 * k, (x2 - x1) * k, (y2 - y1) * k};
    for (int y = y1; y < y2; ++y) {
        const uint32_t* from = src + size_t(y) * size_t(s.src_w) + size_t(x1);
        uint32_t* first_row = out + size_t(s.view.y + y * k) * size_t(out_pitch) + size_t(r.x);
        if (k == 1) {
            copy_row(from, x2 - x1, first_row);
            continue;
        }
        if (k == 2) {
            // The commonest multiple: both rows written in one pass.
            double_row(from, x2 - x1, first_row, first_row + out_pitch);
            continue;
        }
        uint32_t* o = first_row;
        for (int x = 0; x < x2 - x1; ++x)
            for (int i = 0; i < k; ++i) *o++ = from[x];
        for (int i = 1; i < k; ++i)
            std::memcpy(first_row + size_t(i) * size_t(out_pitch), first_row, size_t(r.w) * 4);
    }
#if defined(__SSE2__)
    _mm_sfence();  // the streamed rows are in memory before the window system reads them
#endif
    return r;
}

Viewport draw_bilinear(const ScreenScaler& s, const uint32_t* src, int x1, int y1, int x2, int y2,
                       uint32_t* out, int out_pitch) {
    int ox1 = 0, ox2 = 0, oy1 = 0, oy2 = 0;
    span_reading(s.col, x1, x2, ox1, ox2);
    span_reading(s.row, y1, y2, oy1, oy2);
    if (ox1 >= ox2 || oy1 >= oy2) return Viewport{};
    const int last_col = s.src_w - 1, last_row = s.src_h - 1;
    for (int oy = oy1; oy < oy2; ++oy) {
        const int sy = s.row[size_t(oy)];
        const uint32_t wy = s.row_weight[size_t(oy)];
        const uint32_t* top = src + size_t(sy) * size_t(s.src_w);
        const uint32_t* bottom = src + size_t(std::min(sy + 1, last_row)) * size_t(s.src_w);
        uint32_t* o = out + size_t(s.view.y + oy) * size_t(out_pitch) + size_t(s.view.x);
        for (int ox = ox1; ox < ox2; ++ox) {
            const int sx = s.col[size_t(ox)];
            const int sx2 = std::min(sx + 1, last_col);
            const uint32_t wx = s.col_weight[size_t(ox)];
            const uint32_t upper = lerp(top[sx], top[sx2], wx);
            const uint32_t lower = lerp(bottom[sx], bottom[sx2], wx);
            o[ox] = lerp(upper, lower, wy);
        }
    }
    return Viewport{s.view.x + ox1, s.view.y + oy1, ox2 - ox1, oy2 - oy1};
}

}  // namespace

ScreenScaler make_screen_scaler(int src_w, int src_h, const Viewport& view) {
    ScreenScaler s;
    s.src_w = src_w;
    s.src_h = src_h;
    s.view = view;
    if (src_w <= 0 || src_h <= 0 || view.w <= 0 || view.h <= 0) return s;
    if (viewport_whole_multiple(view, src_w, src_h)) {
        s.whole = view.w / src_w;
        return s;
    }
    sample_positions(view.w, src_w, s.col, s.col_weight);
    sample_positions(view.h, src_h, s.row, s.row_weight);
    return s;
}

Viewport scale_changed(const ScreenScaler& s, const uint32_t* src, int x1, int y1, int x2, int y2,
                       uint32_t* out, int out_pitch) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.src_w);
    y2 = std::min(y2, s.src_h);
    if (!src || !out || x1 >= x2 || y1 >= y2 || s.view.w <= 0 || s.view.h <= 0) return Viewport{};
    if (s.whole > 0) return draw_whole(s, src, x1, y1, x2, y2, out, out_pitch);
    return draw_bilinear(s, src, x1, y1, x2, y2, out, out_pitch);
}
