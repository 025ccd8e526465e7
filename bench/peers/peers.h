// peers.h — plain reference implementations the benchmarks measure the kit
// against, each in its own translation unit with its own compile flags
// (see bench/bench.cmake).
#pragma once

#include <cstdint>
#include <vector>

// A separable Gaussian over 0xAARRGGBB pixels in place, all four channels, in
// float, edges clamped: the textbook loop nest, compiled -O3 -march=native.
// `kernel` holds 2 * radius + 1 weights, centre in the middle.
struct PeerGaussian {
    std::vector<float> image, pass, line;  // kept between calls, like the kit's scratch
};
void peer_gaussian(PeerGaussian& scratch, uint32_t* px, int w, int h, const float* kernel, int radius);
