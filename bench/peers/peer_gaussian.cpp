// The plain separable float Gaussian the blur is measured against: the edges
// extended by the edge pixel, every output pixel the weighted sum of its
// 2 · radius + 1 neighbours, first along the rows, then along the columns
// (a whole row of sums at a time, so the column pass reads memory in order).
#include <algorithm>

#include "peers.h"

void peer_gaussian(PeerGaussian& scratch, uint32_t* px, int w, int h, const float* kernel, int radius) {
    const size_t stride = size_t(w) * 4, count = stride * h;
    scratch.image.resize(count);
    scratch.pass.resize(count);
    scratch.line.resize(stride + size_t(8) * radius);
    float* in = scratch.image.data();
    float* mid = scratch.pass.data();
    float* line = scratch.line.data();
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 4; ++c) in[4 * i + c] = float((px[i] >> (8 * c)) & 255);
    // Along the rows.
    for (int y = 0; y < h; ++y) {
        const float* row = in + y * stride;
        for (int i = 0; i < radius; ++i)
            for (int c = 0; c < 4; ++c) {
                line[4 * i + c] = row[c];
                line[stride + 4 * (radius + i) + c] = row[stride - 4 + c];
            }
        std::copy(row, row + stride, line + 4 * radius);
        float* out = mid + y * stride;
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int t = 0; t <= 2 * radius; ++t)
                for (int c = 0; c < 4; ++c) sum[c] += kernel[t] * line[4 * (x + t) + c];
            for (int c = 0; c < 4; ++c) out[4 * x + c] = sum[c];
        }
    }
    // Along the columns.
    for (int y = 0; y < h; ++y) {
        float* out = in + y * stride;
        std::fill(out, out + stride, 0.0f);
        for (int t = -radius; t <= radius; ++t) {
            const float* src = mid + std::clamp(y + t, 0, h - 1) * stride;
            const float k = kernel[t + radius];
            for (size_t i = 0; i < stride; ++i) out[i] += k * src[i];
        }
    }
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c) p |= uint32_t(std::clamp(in[4 * i + c] + 0.5f, 0.0f, 255.0f)) << (8 * c);
        px[i] = p;
    }
}
