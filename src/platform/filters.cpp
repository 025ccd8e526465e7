// filters.cpp — the Gaussian-weighted blur and the 2:1 halving, in place.
//
// The blur weighs, on each side of a pixel, the means of pixel pairs at
// distances (1,2), (3,4), ... (2n−3, 2n−2), edges clamped, first along the rows
// and then along the columns. Both passes work on float channel rows with the
// pair sums precomputed, so every tap is one multiply-add over a contiguous
// array and the compiler vectorises it. The intermediate stays in float; only
// the result is rounded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/raster.h"

namespace {

// Work is done in blocks of BLOCK floats (16 pixels): loops with that fixed
// count vectorise at -O2, and the clones below pick the widest vectors the
// processor has.
constexpr int BLOCK = 64;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RASTER_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"), optimize("fp-contract=fast")))
#else
#define RASTER_CLONES
#endif

// A block as four vectors of 16 floats, kept in registers while the taps
// are summed (a plain float[64] accumulator would live on the stack).
typedef float Vec16 __attribute__((vector_size(64)));
typedef float Vec16u __attribute__((vector_size(64), aligned(4), may_alias));
// Macros rather than functions: a helper returning a vector would be
// compiled once for the baseline, outside the clones.
#define load16(p) (*reinterpret_cast<const Vec16u*>(p))
#define store16(p, v) (*reinterpret_cast<Vec16u*>(p) = (v))

int tap_count(int width) {
    if (width <= 8) return 4;
    if (width <= 16) return 8;
    return 16;
}

size_t round_up(size_t n) { return (n + BLOCK - 1) / BLOCK * BLOCK; }

struct Taps {
    int n;        // taps per side, the centre included
    float c0;     // weight of the centre pixel
    float half[16];  // w(j) / 2: each side tap is the sum of a pixel pair
};

// Scratch kept between calls: the blurs run on every menu opening, and fresh
// megabytes each time would cost their page faults again.
struct Scratch {
    std::vector<float> line, pairs, image;
    std::vector<uint8_t> bytes, out;
};
Scratch scratch;

template <class T>
T* grow(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// Bytes to floats, a block at a time (both arrays hold whole blocks).
RASTER_CLONES void widen(float* __restrict out, const uint8_t* __restrict in, size_t floats) {
    for (size_t b = 0; b < floats; b += BLOCK)
        for (int k = 0; k < BLOCK; ++k) out[b + k] = float(in[b + k]);
}

// p[k] = line[k] + line[k + 4]: the sum of each pixel and its right neighbour.
RASTER_CLONES void pair_sums(float* __restrict p, const float* __restrict line, size_t floats) {
    for (size_t b = 0; b < floats; b += BLOCK)
        for (int k = 0; k < BLOCK; ++k) p[b + k] = line[b + k] + line[b + k + 4];
}

// out = c0·centre + Σ half[j]·(left pair + right pair), where the pairs of
// tap j start 2j pixels to the left and 2j − 1 pixels to the right.
RASTER_CLONES void row_taps(float* __restrict out, const float* __restrict centre, const float* __restrict pairs,
                            size_t floats, const Taps& t) {
    for (size_t b = 0; b < floats; b += BLOCK) {
        Vec16 a0 = t.c0 * load16(centre + b), a1 = t.c0 * load16(centre + b + 16);
        Vec16 a2 = t.c0 * load16(centre + b + 32), a3 = t.c0 * load16(centre + b + 48);
        for (int j = 1; j < t.n; ++j) {
            const float w = t.half[j];
            const float* l = pairs + b - 4 * (2 * j);
            const float* r = pairs + b + 4 * (2 * j - 1);
            a0 += w * (load16(l) + load16(r));
            a1 += w * (load16(l + 16) + load16(r + 16));
            a2 += w * (load16(l + 32) + load16(r + 32));
            a3 += w * (load16(l + 48) + load16(r + 48));
        }
        store16(out + b, a0);
        store16(out + b + 16, a1);
        store16(out + b + 32, a2);
        store16(out + b + 48, a3);
    }
}

// Up to BATCH rows of the column pass, a block at a time for all of them, so
// the pair rows of one block are read from the cache level closest by. Row i
// of the batch weighs centre[i] and, for each tap j, the pair sums of the rows
// starting 2j above (up[i][j]) and 2j − 1 below (down[i][j]); results are
// rounded to bytes into out + i · floats.
constexpr int BATCH = 16;
struct ColumnRows {
    const float* centre[BATCH];
    const float* up[BATCH][16];
    const float* down[BATCH][16];
    int count;
};

RASTER_CLONES void column_taps(uint8_t* __restrict out, const ColumnRows& rows, size_t floats, const Taps& t) {
    for (size_t b = 0; b < floats; b += BLOCK)
        for (int i = 0; i < rows.count; ++i) {
            const float* centre = rows.centre[i] + b;
            Vec16 a[4];
            for (int q = 0; q < 4; ++q) a[q] = t.c0 * load16(centre + 16 * q);
            for (int j = 1; j < t.n; ++j) {
                const float w = t.half[j];
                const float* u = rows.up[i][j] + b;
                const float* d = rows.down[i][j] + b;
                a[0] += w * (load16(u) + load16(d));
                a[1] += w * (load16(u + 16) + load16(d + 16));
                a[2] += w * (load16(u + 32) + load16(d + 32));
                a[3] += w * (load16(u + 48) + load16(d + 48));
            }
            float acc[BLOCK];
            for (int q = 0; q < 4; ++q) store16(acc + 16 * q, a[q]);
            uint8_t* o = out + floats * i + b;
            for (int k = 0; k < BLOCK; ++k) {
                float v = std::min(std::max(acc[k] + 0.5f, 0.0f), 255.0f);
                o[k] = uint8_t(int(v));
            }
        }
}

RASTER_CLONES void add_rows(float* __restrict out, const float* __restrict a, const float* __restrict b, size_t floats) {
    for (size_t i = 0; i < floats; i += BLOCK)
        for (int k = 0; k < BLOCK; ++k) out[i + k] = a[i + k] + b[i + k];
}

Taps make_taps(int width, double sigma2) {
    Taps t{};
    t.n = tap_count(width);
    double w[16] = {}, sum = 0;
    for (int j = 0; j < t.n; ++j) {
        w[j] = std::exp(-double(j) * j / (2 * sigma2));
        sum += j == 0 ? w[j] : 2 * w[j];
    }
    t.c0 = float(w[0] / sum);
    for (int j = 1; j < t.n; ++j) t.half[j] = float(w[j] / sum / 2);
    return t;
}

// A row of the row pass: widened to floats with 2n clamped pixels on each
// side, its pair sums taken, and the taps applied into `out`.
void blur_row(const uint32_t* row, int w, float* out, const Taps& t) {
    const int pad = 2 * t.n;
    const size_t floats = size_t(4) * w;
    float* line = grow(scratch.line, round_up(floats + 8 * pad) + BLOCK + 4);
    float* pairs = grow(scratch.pairs, round_up(floats + 8 * pad) + BLOCK);
    uint8_t* bytes = grow(scratch.bytes, round_up(floats));
    std::memcpy(bytes, row, floats);
    float* centre = line + 4 * pad;
    widen(centre, bytes, round_up(floats));
    for (int i = 0; i < pad; ++i)
        for (int c = 0; c < 4; ++c) {
            line[4 * i + c] = centre[c];
            centre[floats + 4 * i + c] = centre[floats - 4 + c];
        }
    pair_sums(pairs, line, round_up(floats + 8 * pad));
    row_taps(out, centre, pairs + 4 * pad, round_up(floats), t);
}

// Both passes interleaved through two small rings: the row results of the
// last rows and the sums of vertically adjacent pairs of them. A batch of
// output rows y0 … y0 + B − 1 needs pair rows y0 − 2n + 2 … y0 + B + 2n − 4
// and rows y0 … y0 + B − 1, so the rings hold B + 4n and B + 2n rows and stay
// in the cache. Output rows are written only after every row that reads them
// was taken.
void blur_in_rings(Surface& s, const Taps& t) {
    const int h = s.h, n = t.n;
    const size_t floats = round_up(size_t(4) * s.w);
    const int ring_rows = BATCH + 2 * n, ring_pairs = BATCH + 4 * n;
    float* rows = grow(scratch.image, floats * (ring_rows + ring_pairs));
    float* pairs = rows + floats * ring_rows;
    uint8_t* out = grow(scratch.out, floats * BATCH);
    auto row_at = [&](int r) { return rows + floats * size_t(std::clamp(r, 0, h - 1) % ring_rows); };
    // Pair row r (−1 … h−1) is row r plus row r + 1, both clamped.
    auto pair_at = [&](int r) { return pairs + floats * size_t((std::clamp(r, -1, h - 1) + 1) % ring_pairs); };
    int rows_done = -1, pairs_done = -2;
    ColumnRows batch;
    for (int y0 = 0; y0 < h; y0 += BATCH) {
        batch.count = std::min(BATCH, h - y0);
        const int need = std::min(y0 + batch.count - 1 + 2 * n - 3, h - 1);
        while (pairs_done < need) {
            const int r = ++pairs_done;
            while (rows_done < std::min(r + 1, h - 1)) {
                ++rows_done;
                blur_row(s.px.data() + size_t(rows_done) * s.w, s.w, row_at(rows_done), t);
            }
            add_rows(pair_at(r), row_at(r), row_at(r + 1), floats);
        }
        for (int i = 0; i < batch.count; ++i) {
            const int y = y0 + i;
            batch.centre[i] = row_at(y);
            for (int j = 1; j < n; ++j) {
                batch.up[i][j] = pair_at(y - 2 * j);
                batch.down[i][j] = pair_at(y + 2 * j - 1);
            }
        }
        column_taps(out, batch, floats, t);
        for (int i = 0; i < batch.count; ++i)
            std::memcpy(s.px.data() + size_t(y0 + i) * s.w, out + floats * i, size_t(4) * s.w);
    }
}

}  // namespace

void release_filter_scratch() { scratch = Scratch{}; }

void blur_surface(Surface& s, int width, int strength) {
    const double sigma2 = strength / 100.0;
    if (!(sigma2 >= 0.0000001) || s.w <= 0 || s.h <= 0 || s.px.size() < size_t(s.w) * s.h) return;
    blur_in_rings(s, make_taps(width, sigma2));
    if (!s.alpha)
        for (auto& p : s.px) p |= 0xFF000000u;
}

void halve_surface(Surface& s) {
    const int hw = s.w / 2, hh = s.h / 2;
    for (int y = 0; y < hh; ++y) {
        const uint32_t* a = s.px.data() + size_t(2 * y) * s.w;
        const uint32_t* b = a + s.w;
        uint32_t* out = s.px.data() + size_t(y) * s.w;
        for (int x = 0; x < hw; ++x) {
            uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
            uint32_t px = 0;
            for (int c = 0; c < 32; c += 8) {
                uint32_t sum = ((p0 >> c) & 255) + ((p1 >> c) & 255) + ((p2 >> c) & 255) + ((p3 >> c) & 255);
                px |= (sum >> 2) << c;
            }
            out[x] = px;
        }
    }
}
