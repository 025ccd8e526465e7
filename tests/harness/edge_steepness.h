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

// The other side of sharpness: how many pixels an edge takes to rise. Over
// the same edges (runs along rows and columns that never turn back, flat
// stretches inside them allowed, with a rise of at least half the contrast),
// the mean distance between the points where a run passes 10 % and 90 % of
// its rise, found between pixels by linear interpolation. A frame stretched
// by whole multiples with nearest pixels keeps its steepest steps but spreads
// every edge over that many times the pixels; text drawn at the window's own
// resolution does not.
inline double edge_rise_distance(const GreyPicture& g) {
    constexpr int least_rise = 128;
    double total = 0;
    int edges = 0;
    // Where the run from..to (values v(i)) first reaches level, between pixels.
    auto crossing = [](int from, int to, double level, int sign, auto v) {
        for (int i = from + 1; i <= to; ++i) {
            const double a = sign * v(i - 1), b = sign * v(i), l = sign * level;
            if (b >= l) return b > a ? i - 1 + (l - a) / (b - a) : double(i);
        }
        return double(to);
    };
    auto scan = [&](int lines, int length, auto value) {
        for (int line = 0; line < lines; ++line) {
            auto v = [&](int i) { return value(line, i); };
            int start = 0, sign = 0;
            for (int i = 1; i <= length; ++i) {
                const int step = i < length ? v(i) - v(i - 1) : 0;
                const int s = step > 0 ? 1 : step < 0 ? -1 : 0;
                if (s != 0 && sign == 0) sign = s, start = i - 1;
                const bool ends = i == length || (s != 0 && s != sign);
                if (!ends) continue;
                // The run stops where it last moved; flat pixels after it are not part of it.
                int last = i - 1;
                while (last > start && v(last) == v(last - 1)) --last;
                const int lo = v(start), hi = v(last);
                if (sign != 0 && std::abs(hi - lo) >= least_rise) {
                    total += crossing(start, last, lo + 0.9 * (hi - lo), sign, v) -
                             crossing(start, last, lo + 0.1 * (hi - lo), sign, v);
                    ++edges;
                }
                sign = s;
                start = last;
            }
        }
    };
    scan(g.h, g.w, [&](int y, int x) { return g.at(x, y); });
    scan(g.w, g.h, [&](int x, int y) { return g.at(x, y); });
    return edges ? total / edges : 0;
}
