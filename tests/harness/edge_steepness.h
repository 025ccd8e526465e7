// edge_steepness.h — how sharp text looks: over the strokes' edges of a grey
// picture (white text on a dark ground), the mean of the steepest step between
// neighbouring pixels. Each run of pixels that keeps rising (or falling) by at
// least half the contrast, along rows and along columns, is one edge and
// counts once with its largest step. A glyph stretched by a linear filter
// spreads each edge over more pixels and so takes smaller steps.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

struct GreyPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    int at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline double edge_steepness(const GreyPicture& g) {
    constexpr int least_rise = 128;
    double total = 0;
    int edges = 0;
    auto scan = [&](int lines, int length, auto value) {
        for (int line = 0; line < lines; ++line) {
            int start = 0, steepest = 0, sign = 0;
            for (int i = 1; i <= length; ++i) {
                const int step = i < length ? value(line, i) - value(line, i - 1) : 0;
                const int s = step > 0 ? 1 : step < 0 ? -1 : 0;
                if (s != sign || s == 0) {
                    if (sign != 0 && std::abs(value(line, i - 1) - value(line, start)) >= least_rise) {
                        total += steepest;
                        ++edges;
                    }
                    start = i - 1;
                    steepest = 0;
                    sign = s;
                }
                steepest = std::max(steepest, std::abs(step));
            }
        }
    };
    scan(g.h, g.w, [&](int y, int x) { return g.at(x, y); });
    scan(g.w, g.h, [&](int x, int y) { return g.at(x, y); });
    return edges ? total / edges : 0;
}
