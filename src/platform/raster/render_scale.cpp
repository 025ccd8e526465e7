// render_scale.cpp — the pixel work that a render scale k > 1 adds: pictures
// enlarged once when they are loaded, blocks of the frame reduced back to the
// program's size for the files made from it and for a window that shows the
// frame at a fraction of its size, and the blur at k times its width. None
// of this runs at k = 1.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"

// Each pixel becomes a square of k x k, as the present shows the frame at
// every whole multiple: a picture shown at k looks as it did stretched to
// that size, the colour key stays exact, and a window of the program's own
// size (the frame reduced by k) shows the picture's very pixels.
void enlarge_surface(Surface& s, int k) {
    if (k <= 1 || s.w <= 0 || s.h <= 0) return;
    const int w = s.w, ow = w * k, oh = s.h * k;
    PixelVector out;
    out.resize(size_t(ow) * size_t(oh));
    for (int oy = 0; oy < oh; ++oy) {
        uint32_t* to = out.data() + size_t(oy) * size_t(ow);
        if (oy % k != 0) {
            std::copy_n(to - ow, ow, to);  // the row above, already widened
            continue;
        }
        const uint32_t* from = s.px.data() + size_t(oy / k) * size_t(w);
        for (int x = 0; x < w; ++x) std::fill_n(to + size_t(x) * k, k, from[x]);
    }
    s.w = ow;
    s.h = oh;
    s.px = std::move(out);
}

namespace {

// Scratch of reduce_blocks: per source column, the sums of blue and red (low
// and high 16 bits) and of green and alpha over a block's rows.
struct ReduceScratch {
    std::vector<uint32_t> blue_red, green_alpha;
};
ReduceScratch reduce_scratch;

// Blocks of up to 15 x 15 pixels keep each channel's sum within 16 bits.
constexpr int MAX_SUMMED_BLOCK = 15;

// round(sum / n) for sum <= 255 * n, n <= 255: ceil(2^32 / n) is exact there.
inline uint32_t rounded_mean(uint32_t sum, uint32_t n, uint64_t reciprocal) {
    return uint32_t((uint64_t(sum + n / 2) * reciprocal) >> 32);
}

// The blocks (bx1, by1) to (bx2, by2) of r x r pixels, all inside src, each
// averaged into one pixel of out, whose first pixel is block (bx1, by1)'s and
// whose rows are out_pitch pixels apart.
void reduce_blocks(const Surface& src, int r, int bx1, int by1, int bx2, int by2, uint32_t* out, int out_pitch) {
    const uint32_t n = uint32_t(r * r);
    const uint64_t reciprocal = ((uint64_t(1) << 32) - 1) / n + 1;
    const int first = bx1 * r, last = bx2 * r;
    std::vector<uint32_t>& br = reduce_scratch.blue_red;
    std::vector<uint32_t>& ga = reduce_scratch.green_alpha;
    br.resize(size_t(src.w));
    ga.resize(size_t(src.w));
    for (int by = by1; by < by2; ++by) {
        std::fill(br.begin() + first, br.begin() + last, 0u);
        std::fill(ga.begin() + first, ga.begin() + last, 0u);
        for (int dy = 0; dy < r; ++dy) {
            const uint32_t* row = src.px.data() + size_t(by * r + dy) * size_t(src.w);
            for (int x = first; x < last; ++x) {
                br[size_t(x)] += row[x] & 0x00FF00FFu;
                ga[size_t(x)] += (row[x] >> 8) & 0x00FF00FFu;
            }
        }
        uint32_t* to = out + size_t(by - by1) * size_t(out_pitch);
        for (int bx = bx1; bx < bx2; ++bx) {
            uint32_t b_r = 0, g_a = 0;
            for (int dx = 0; dx < r; ++dx) {
                b_r += br[size_t(bx * r + dx)];
                g_a += ga[size_t(bx * r + dx)];
            }
            to[bx - bx1] = rounded_mean(b_r & 0xFFFF, n, reciprocal) | rounded_mean(g_a & 0xFFFF, n, reciprocal) << 8 |
                           rounded_mean(b_r >> 16, n, reciprocal) << 16 | rounded_mean(g_a >> 16, n, reciprocal) << 24;
        }
    }
}

// One block that reaches past src, what lies outside counting as opaque black.
uint32_t reduce_edge_block(const Surface& src, int64_t bx, int64_t by, int k) {
    const uint32_t n = uint32_t(k * k);
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int dy = 0; dy < k; ++dy) {
        const int64_t sy = by * k + dy;
        for (int dx = 0; dx < k; ++dx) {
            const int64_t sx = bx * k + dx;
            const uint32_t p = sx >= 0 && sy >= 0 && sx < src.w && sy < src.h
                                   ? src.px[size_t(sy) * size_t(src.w) + size_t(sx)]
                                   : 0xFF000000u;
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
        }
    }
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
    return p;
}

}  // namespace

// The blocks wholly inside src (all of them, for every surface the kit makes
// at its scale) go through reduce_blocks; any others one by one.
void reduce_block(const Surface& src, int x, int y, int w, int h, int k, uint32_t* out) {
    const int64_t inside_w = src.w / k, inside_h = src.h / k;
    int64_t ox1 = std::clamp<int64_t>(-int64_t(x), 0, w), ox2 = std::clamp<int64_t>(inside_w - x, ox1, w);
    int64_t oy1 = std::clamp<int64_t>(-int64_t(y), 0, h), oy2 = std::clamp<int64_t>(inside_h - y, oy1, h);
    if (k > MAX_SUMMED_BLOCK) ox1 = ox2 = oy1 = oy2 = 0;
    if (ox1 < ox2 && oy1 < oy2)
        reduce_blocks(src, k, int(x + ox1), int(y + oy1), int(x + ox2), int(y + oy2),
                      out + size_t(oy1) * size_t(w) + size_t(ox1), w);
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox)
            if (ox < ox1 || ox >= ox2 || oy < oy1 || oy >= oy2)
                out[size_t(oy) * size_t(w) + size_t(ox)] = reduce_edge_block(src, int64_t(x) + ox, int64_t(y) + oy, k);
}

void raster_reduce_rect(const Surface& src, int r, int x1, int y1, int x2, int y2, uint32_t* out, int out_pitch) {
    if (r < 1 || r > MAX_SUMMED_BLOCK || !out || src.px.size() < size_t(src.w) * size_t(src.h)) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, std::min(src.w / r, out_pitch));
    y2 = std::min(y2, src.h / r);
    if (x1 >= x2 || y1 >= y2) return;
    reduce_blocks(src, r, x1, y1, x2, y2, out + size_t(y1) * size_t(out_pitch) + size_t(x1), out_pitch);
}

// The blur's taps reach a fixed number of pixels, so at k > 1 the surface is
// reduced to the program's size, blurred there with the program's width and
// strength, and enlarged back: the blur spans k times as many of the kit's
// pixels and looks as it does at k = 1, and what it removes (the detail
// finer than the program's pixels) is what a blur removes anyway. Neighbouring
// squares of a blurred picture differ by a level or two at most.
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
    enlarge_surface(small, k);
    // A side that was not a whole multiple of k keeps its last pixels as they were.
    for (int y = 0; y < small.h; ++y)
        std::copy_n(small.px.data() + size_t(y) * size_t(small.w), small.w, s.px.data() + size_t(y) * size_t(keep_w));
}
