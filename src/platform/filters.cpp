// filters.cpp — the Gaussian-weighted blur and the 2:1 halving, in place.
//
// The blur weighs, on each side of a pixel, the means of pixel pairs at
// distances (1,2), (3,4), ... (2n−3, 2n−2), edges clamped, first along the rows
// and then along the columns. Both passes work on float channel rows with the
// pair sums precomputed, so every tap is one multiply-add over a contiguous
// array and the compiler vectorises it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/raster.h"

namespace {

int tap_count(int width) {
    if (width <= 8) return 4;
    if (width <= 16) return 8;
    return 16;
}

// Scratch kept between calls: the blurs run on every menu opening, and fresh
// megabytes each time would cost their page faults again.
std::vector<float> scratch_rows, scratch_pairs, scratch_image;

float* grow(std::vector<float>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// One pass over a line of len pixels (4 floats each) in `line`, written to
// `out`. `pairs` must hold (len + 4n) pixels of room.
//   center weight c0; side weights half[j] = w(j)/2 for j = 1..n−1.
struct Taps {
    int n;
    float c0;
    float half[16];
};

// pad = 2n−1 pixels of clamped edge on each side is enough: the farthest pixel
// read is at distance 2n−2.
void blur_line(const float* line, float* out, int len, const Taps& t, float* padded, float* pairs) {
    const int pad = 2 * t.n;
    const int total = len + 2 * pad;
    for (int i = 0; i < total; ++i) {
        int src = std::clamp(i - pad, 0, len - 1);
        for (int c = 0; c < 4; ++c) padded[4 * i + c] = line[4 * src + c];
    }
    // pairs[k] = P[k] + P[k+1] over the padded line (index in floats).
    const int pair_floats = 4 * (total - 1);
    for (int k = 0; k < pair_floats; ++k) pairs[k] = padded[k] + padded[k + 4];
    const float* centre = padded + 4 * pad;
    const float* pc = pairs + 4 * pad;
    const int floats = 4 * len;
    for (int k = 0; k < floats; ++k) out[k] = t.c0 * centre[k];
    for (int j = 1; j < t.n; ++j) {
        const float w = t.half[j];
        const float* left = pc - 4 * (2 * j);        // pixels at −2j and −2j+1
        const float* right = pc + 4 * (2 * j - 1);   // pixels at 2j−1 and 2j
        for (int k = 0; k < floats; ++k) out[k] += w * (left[k] + right[k]);
    }
}

}  // namespace

void release_filter_scratch() {
    std::vector<float>().swap(scratch_rows);
    std::vector<float>().swap(scratch_pairs);
    std::vector<float>().swap(scratch_image);
}

void blur_surface(Surface& s, int width, int strength) {
    const double sigma2 = strength / 100.0;
    if (!(sigma2 >= 0.0000001) || s.w <= 0 || s.h <= 0) return;
    Taps t{};
    t.n = tap_count(width);
    double w[16], sum = 0;
    for (int j = 0; j < t.n; ++j) {
        w[j] = std::exp(-double(j) * j / (2 * sigma2));
        sum += j == 0 ? w[j] : 2 * w[j];
    }
    t.c0 = float(w[0] / sum);
    for (int j = 1; j < t.n; ++j) t.half[j] = float(w[j] / sum / 2);

    const int W = s.w, H = s.h, longest = std::max(W, H);
    float* padded = grow(scratch_rows, size_t(4) * (longest + 4 * t.n) * 3);
    float* line = padded + size_t(4) * (longest + 4 * t.n);
    float* out = line + size_t(4) * (longest + 4 * t.n);
    float* pairs = grow(scratch_pairs, size_t(4) * (longest + 4 * t.n));
    float* image = grow(scratch_image, size_t(4) * W * H);

    // Rows: bytes to floats, blur, keep the float result.
    for (int y = 0; y < H; ++y) {
        const uint32_t* row = s.px.data() + size_t(y) * W;
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) line[4 * x + c] = float((row[x] >> (8 * c)) & 255);
        blur_line(line, image + size_t(4) * W * y, W, t, padded, pairs);
    }
    // Columns: gather a column, blur, round back to bytes.
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y)
            for (int c = 0; c < 4; ++c) line[4 * y + c] = image[size_t(4) * (size_t(W) * y + x) + c];
        blur_line(line, out, H, t, padded, pairs);
        for (int y = 0; y < H; ++y) {
            uint32_t px = 0;
            for (int c = 0; c < 4; ++c) {
                float v = std::clamp(out[4 * y + c] + 0.5f, 0.0f, 255.0f);
                px |= uint32_t(v) << (8 * c);
            }
            s.px[size_t(W) * y + x] = px;
        }
    }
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
