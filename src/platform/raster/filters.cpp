// filters.cpp — the Gaussian-weighted blur and the 2:1 halving, in place.
//
// The blur weighs, on each side of a pixel, the means of pixel pairs at
// distances (1,2), (3,4), ... (2n−3, 2n−2), edges clamped, first along the rows
// and then along the columns. Both passes work on float channel rows with the
// pair sums precomputed, so every tap is one multiply-add over contiguous
// floats. The intermediate stays in float; only the result is rounded.
//
// The picture is blurred in vertical strips, right to left, a band of rows at
// a time: the row results and pair sums of one strip's band fit the core's own
// cache, where a whole-width band would not. The taps run in
// blur_kernels.inc, compiled here once for AVX-512, once for AVX2 with FMA and
// once for the baseline, and picked by the processor at run time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define RASTER_X86_KERNELS 1
#endif

#include "platform/raster/raster.h"

namespace {

// Work is done in blocks of BLOCK floats (16 pixels): loops with that fixed
// count vectorise at -O2, and the clones below pick the widest vectors the
// processor has.
constexpr int BLOCK = 64;
#if RASTER_X86_KERNELS
#define RASTER_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define RASTER_CLONES
#endif

// Output rows per band of the column pass (sixteen groups of four).
constexpr int BATCH = 64;
// Bytes the rings of one strip may take: well inside a core's second-level cache.
constexpr size_t STRIP_RING_BYTES = 512 * 1024;
// Strips are about this wide at least: the pixels right of a strip are saved
// before the strip to its right overwrites them, which needs every strip wider
// than the reach of the taps (32 pixels).
constexpr int MIN_STRIP = 64;

int tap_count(int width) {
    if (width <= 8) return 4;
    if (width <= 16) return 8;
    return 16;
}

size_t round_up(size_t n) { return (n + BLOCK - 1) / BLOCK * BLOCK; }

struct Taps {
    int n;           // taps per side, the centre included
    float c0;        // weight of the centre pixel
    float half[16];  // w(j) / 2: each side tap is the sum of a pixel pair
};

// Pointers for one group of four output rows of the column pass (see
// column_group_n in blur_kernels.inc).
struct ColumnGroup {
    const float* centre[4];
    const float* up[18];
    const float* down[18];
    uint8_t* out[4];
};

// Scratch kept between calls: the blurs run on every menu opening, and fresh
// megabytes each time would cost their page faults again.
struct Scratch {
    std::vector<float> line, pairs, rings;
    std::vector<uint32_t> pixels, halo[2];
    std::vector<int> slots;
    std::vector<uint8_t> out;
};
Scratch scratch;

template <class T>
T* grow(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// Bytes to floats, and p[k] = line[k] + line[k + 4], the sum of each pixel
// and its right neighbour, a block at a time (the arrays hold whole blocks,
// `in` one pixel more).
RASTER_CLONES void widen_and_pair(float* __restrict line, float* __restrict p, const uint8_t* __restrict in,
                                  size_t floats) {
    for (size_t b = 0; b < floats; b += BLOCK)
        for (int k = 0; k < BLOCK; ++k) {
            const float x = float(in[b + k]);
            line[b + k] = x;
            p[b + k] = x + float(in[b + k + 4]);
        }
}

RASTER_CLONES void add_rows(float* __restrict out, const float* __restrict a, const float* __restrict b, size_t floats) {
    for (size_t i = 0; i < floats; i += BLOCK)
        for (int k = 0; k < BLOCK; ++k) out[i + k] = a[i + k] + b[i + k];
}

// ---------------------------------------------------------------- the taps, per instruction set

// The baseline: plain vectors of four floats, a rounded product and a rounded
// sum per tap (as on every processor without FMA).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif
namespace base {
constexpr int LANES = 4, COLUMN_VECTORS = 1;
typedef float V __attribute__((vector_size(16)));
typedef float Vu __attribute__((vector_size(16), aligned(4), may_alias));
inline V vload(const float* p) { return *reinterpret_cast<const Vu*>(p); }
inline void vstore(float* p, V v) { *reinterpret_cast<Vu*>(p) = v; }
inline V vsplat(float x) { return V{x, x, x, x}; }
inline V fmadd(V w, V s, V acc) { return acc + w * s; }
inline void store_bytes(uint8_t* o, V v) {
    for (int k = 0; k < LANES; ++k) o[k] = uint8_t(int(std::min(std::max(v[k] + 0.5f, 0.0f), 255.0f)));
}
#include "platform/raster/blur_kernels.inc"
}  // namespace base
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#if RASTER_X86_KERNELS
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
namespace avx2 {
constexpr int LANES = 8, COLUMN_VECTORS = 1;
typedef __m256 V;
inline V vload(const float* p) { return _mm256_loadu_ps(p); }
inline void vstore(float* p, V v) { _mm256_storeu_ps(p, v); }
inline V vsplat(float x) { return _mm256_set1_ps(x); }
inline V fmadd(V w, V s, V acc) { return _mm256_fmadd_ps(w, s, acc); }
inline void store_bytes(uint8_t* o, V v) {
    v = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(w, w));
}
#include "platform/raster/blur_kernels.inc"
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
namespace avx512 {
constexpr int LANES = 16, COLUMN_VECTORS = 2;
typedef __m512 V;
inline V vload(const float* p) { return _mm512_loadu_ps(p); }
inline void vstore(float* p, V v) { _mm512_storeu_ps(p, v); }
inline V vsplat(float x) { return _mm512_set1_ps(x); }
inline V fmadd(V w, V s, V acc) { return _mm512_fmadd_ps(w, s, acc); }
// (The zero-masked forms with a full mask are the plain instructions; the
// unmasked intrinsics trip a false maybe-uninitialized warning in GCC 12.)
inline void store_bytes(uint8_t* o, V v) {
    constexpr __mmask16 all = 0xFFFF;
    v = _mm512_maskz_max_ps(all, _mm512_add_ps(v, _mm512_set1_ps(0.5f)), _mm512_setzero_ps());
    v = _mm512_maskz_min_ps(all, v, _mm512_set1_ps(255.0f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_cvttps_epi32(all, v)));
}
#include "platform/raster/blur_kernels.inc"
}  // namespace avx512
#pragma GCC pop_options
#endif

struct BlurKernels {
    void (*row_taps)(float*, const float*, const float*, size_t, const Taps&);
    void (*column_taps)(const ColumnGroup*, int, size_t, const Taps&);
};

// The widest set the processor has; the same levels the clones above choose
// by, so the whole blur takes one kind of multiply-add.
const BlurKernels& kernels() {
    static const BlurKernels k = [] {
#if RASTER_X86_KERNELS
        if (__builtin_cpu_supports("x86-64-v4")) return BlurKernels{avx512::row_taps, avx512::column_taps};
        if (__builtin_cpu_supports("x86-64-v3")) return BlurKernels{avx2::row_taps, avx2::column_taps};
#endif
        return BlurKernels{base::row_taps, base::column_taps};
    }();
    return k;
}

// ---------------------------------------------------------------- passes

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

// One vertical strip, pixels x0 … x1 − 1 of every row.
struct Strip {
    int x0, x1;
    // The original pixels x1 … x1 + 2n − 1 of each row (clamped to the
    // picture), 2n a row; null for the rightmost strip, whose right neighbours
    // are its own last pixel.
    const uint32_t* right;
};

// The row pass for one row of a strip: the strip's pixels with 2n clamped
// pixels on each side widened to floats, their pair sums taken, and the taps
// applied into `out`.
void blur_row(const Surface& s, int y, const Strip& strip, float* out, const Taps& t) {
    const int pad = 2 * t.n, width = strip.x1 - strip.x0, span = width + 2 * pad;
    const uint32_t* row = s.px.data() + size_t(y) * s.w;
    const size_t floats = size_t(4) * span;
    uint32_t* px = grow(scratch.pixels, round_up(floats) / 4 + 1);
    float* line = grow(scratch.line, round_up(floats) + BLOCK);
    float* pairs = grow(scratch.pairs, round_up(floats) + BLOCK);
    // Left of the strip: the picture's pixels, or its first pixel past the edge.
    const int outside = std::max(0, pad - strip.x0);
    std::fill(px, px + outside, row[0]);
    std::memcpy(px + outside, row + strip.x0 - pad + outside, size_t(pad - outside + width) * 4);
    if (strip.right)
        std::memcpy(px + pad + width, strip.right + size_t(y) * pad, size_t(pad) * 4);
    else
        std::fill(px + pad + width, px + span, row[s.w - 1]);
    widen_and_pair(line, pairs, reinterpret_cast<const uint8_t*>(px), round_up(floats));
    kernels().row_taps(out, line + 4 * pad, pairs + 4 * pad, round_up(size_t(4) * width), t);
}

// Both passes over one strip, interleaved through two small rings: the row
// results of the last rows and the sums of vertically adjacent pairs of them.
// A band of output rows y0 … y0 + B − 1 needs pair rows y0 − 2n + 2 …
// y0 + B + 2n − 4 and rows y0 … y0 + B − 1, so the rings hold B + 4n and
// B + 2n rows. Output rows are written only after every row that reads them
// was taken.
void blur_strip(Surface& s, const Strip& strip, const Taps& t) {
    const int h = s.h, n = t.n, width = strip.x1 - strip.x0;
    const size_t floats = round_up(size_t(4) * width);
    const int ring_rows = BATCH + 2 * n, ring_pairs = BATCH + 4 * n;
    float* rows = grow(scratch.rings, floats * (ring_rows + ring_pairs));
    float* pairs = rows + floats * ring_rows;
    uint8_t* out = grow(scratch.out, floats * BATCH);
    // Ring slots of every row and pair row, counted once rather than divided
    // out for each of the many pointers a band takes.
    int* row_slot = grow(scratch.slots, size_t(2) * h + 1);
    int* pair_slot = row_slot + h;
    for (int r = 0, k = 0; r < h; ++r, k = k + 1 == ring_rows ? 0 : k + 1) row_slot[r] = k;
    for (int r = 0, k = 0; r <= h; ++r, k = k + 1 == ring_pairs ? 0 : k + 1) pair_slot[r] = k;
    auto row_at = [&](int r) { return rows + floats * size_t(row_slot[std::clamp(r, 0, h - 1)]); };
    // Pair row r (−1 … h−1) is row r plus row r + 1, both clamped.
    auto pair_at = [&](int r) { return pairs + floats * size_t(pair_slot[std::clamp(r, -1, h - 1) + 1]); };
    const uint32_t opaque = s.alpha ? 0u : 0xFF000000u;
    int rows_done = -1, pairs_done = -2;
    ColumnGroup groups[BATCH / 4];
    for (int y0 = 0; y0 < h; y0 += BATCH) {
        const int count = std::min(BATCH, h - y0);
        // Rows past the picture in the last band are computed from clamped
        // rows into the scratch and dropped.
        const int need = std::min(y0 + BATCH - 1 + 2 * n - 3, h - 1);
        while (pairs_done < need) {
            const int r = ++pairs_done;
            while (rows_done < std::min(r + 1, h - 1)) {
                ++rows_done;
                blur_row(s, rows_done, strip, row_at(rows_done), t);
            }
            add_rows(pair_at(r), row_at(r), row_at(r + 1), floats);
        }
        // Group g holds rows 8·(g / 2) + g % 2 + {0, 2, 4, 6} of the band.
        for (int g = 0; g < BATCH / 4; ++g) {
            const int first = 8 * (g / 2) + g % 2, y = y0 + first;
            ColumnGroup& grp = groups[g];
            for (int m = 0; m < 4; ++m) {
                grp.centre[m] = row_at(y + 2 * m);
                grp.out[m] = out + floats * size_t(first + 2 * m);
            }
            for (int k = -2; k <= n - 1; ++k) grp.up[k + 2] = pair_at(y - 2 * k);
            for (int k = 1; k <= n + 2; ++k) grp.down[k - 1] = pair_at(y - 1 + 2 * k);
        }
        kernels().column_taps(groups, BATCH / 4, floats, t);
        for (int i = 0; i < count; ++i) {
            const uint32_t* from = reinterpret_cast<const uint32_t*>(out + floats * i);
            uint32_t* to = s.px.data() + size_t(y0 + i) * s.w + strip.x0;
            for (int x = 0; x < width; ++x) to[x] = from[x] | opaque;
        }
    }
}

}  // namespace

void release_filter_scratch() { scratch = Scratch{}; }

// Strips are processed right to left. Each strip reads 2n pixels past its
// right edge, which the strip to its right has overwritten by then: those are
// saved before that strip runs (two buffers, one being read while the next is
// filled).
void blur_surface(Surface& s, int width, int strength) {
    const double sigma2 = strength / 100.0;
    if (!(sigma2 >= 0.0000001) || s.w <= 0 || s.h <= 0 || s.px.size() < size_t(s.w) * s.h) return;
    const Taps t = make_taps(width, sigma2);
    const int pad = 2 * t.n;
    // As many strips as the ring budget asks for, cut at whole blocks of 16
    // pixels, none narrower than MIN_STRIP - 16.
    const size_t ring_bytes_per_pixel = size_t(4) * 4 * (2 * BATCH + 6 * t.n);
    const int widest = std::max(MIN_STRIP, int(STRIP_RING_BYTES / ring_bytes_per_pixel));
    const int count = std::max(1, std::min((s.w + widest - 1) / widest, s.w / MIN_STRIP));
    auto edge = [&](int k) { return k == count ? s.w : int(int64_t(k) * s.w / count / 16 * 16); };
    const uint32_t* right = nullptr;
    for (int k = count - 1; k >= 0; --k) {
        const Strip strip{edge(k), edge(k + 1), right};
        if (k > 0) {
            uint32_t* save = grow(scratch.halo[k % 2], size_t(s.h) * pad);
            const int inside = std::min(pad, s.w - strip.x0);
            for (int y = 0; y < s.h; ++y) {
                const uint32_t* row = s.px.data() + size_t(y) * s.w;
                std::memcpy(save + size_t(y) * pad, row + strip.x0, size_t(inside) * 4);
                std::fill(save + size_t(y) * pad + inside, save + size_t(y + 1) * pad, row[s.w - 1]);
            }
            right = save;
        }
        blur_strip(s, strip, t);
    }
}

// Two channels to a word (blue and red, green and alpha): four values of 255
// add up to 1020, which stays within their 16-bit lanes, and the mean is a
// shift by two of each lane.
void halve_surface(Surface& s) {
    constexpr uint32_t lanes = 0x00FF00FFu;
    const int hw = s.w / 2, hh = s.h / 2;
    for (int y = 0; y < hh; ++y) {
        const uint32_t* a = s.px.data() + size_t(2 * y) * s.w;
        const uint32_t* b = a + s.w;
        uint32_t* out = s.px.data() + size_t(y) * s.w;
        for (int x = 0; x < hw; ++x) {
            const uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
            const uint32_t br = (p0 & lanes) + (p1 & lanes) + (p2 & lanes) + (p3 & lanes);
            const uint32_t ga = (p0 >> 8 & lanes) + (p1 >> 8 & lanes) + (p2 >> 8 & lanes) + (p3 >> 8 & lanes);
            out[x] = (br >> 2 & lanes) | (ga >> 2 & lanes) << 8;
        }
    }
}
