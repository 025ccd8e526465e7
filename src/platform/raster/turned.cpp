// turned.cpp — a picture drawn turned and scaled about its centre pixel.
//
// Every target pixel inside the turned picture's bounds is mapped back to the
// nearest source pixel. The turn the program uses most, a quarter turn at
// scale 1 (every bracket and dash of vertical text, twice), takes a path of
// whole-number steps that finds exactly the same pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/raster/raster.h"

namespace {

// A rectangle of the target, x2 and y2 excluded.
struct Box {
    int64_t x1, y1, x2, y2;
};

// The source's turned picture as the general path samples it: the turn's
// cosine and sine, the scale, where its centre lands (cx, cy, in the
// program's pixels) and the centre pixel (ox, oy) of its w x h in the
// program's pixels.
struct Turn {
    double cs, sn, scale;
    int cx, cy, ox, oy, k;
};

// A quarter turn either way, at scale 1. The angle comes as a float's
// quarter turn, whose cosine is about 4e-8 and not 0: the general path's
// samples all fall half a kit pixel from any source pixel's edge at every
// k (the centres' halves line up), and the cosine moves them by far less
// than that anywhere within the largest target, so whole-number steps find
// the same pixels.
constexpr double QUARTER_TURN_COSINE = 1e-6;

bool is_quarter_turn(const Turn& t) {
    return t.scale == 1.0 && std::abs(t.cs) <= QUARTER_TURN_COSINE;
}

// Collects the run of source pixels each target row reads and blends it.
struct RowRuns {
    Surface& dst;
    const BlendOp& op;
    std::vector<uint32_t> row;
    Box drawn;

    void blend(int64_t y, int64_t x_start, int n) {
        if (n <= 0) return;
        blend_row(dst.px.data() + size_t(y) * dst.w + size_t(x_start), row.data(), n, op);
        drawn = {std::min(drawn.x1, x_start), std::min(drawn.y1, y), std::max(drawn.x2, x_start + n),
                 std::max(drawn.y2, y + 1)};
    }
};

// The general path: each target pixel's centre turned back into the source.
void draw_turned(const Surface& from, const Turn& t, const Box& c, RowRuns& runs) {
    const double kd = t.k;
    for (int64_t y = c.y1; y < c.y2; ++y) {
        int64_t run_start = -1;
        int run = 0;
        // Inverse turn of the offset from the centre, back to source pixels;
        // +0.5 because the centre pixel's middle is the pivot. At k = 1 the
        // pixel centres' halves cancel exactly.
        const double ry = ((double(y) + 0.5) / kd - t.cy - 0.5) / t.scale;
        const double base_u = t.sn * ry + t.ox + 0.5, base_v = t.cs * ry + t.oy + 0.5;
        for (int64_t x = c.x1; x < c.x2; ++x) {
            const double rx = ((double(x) + 0.5) / kd - t.cx - 0.5) / t.scale;
            const double u = (t.cs * rx + base_u) * kd, v = (-t.sn * rx + base_v) * kd;
            if (!(u >= 0 && v >= 0 && u < from.w && v < from.h)) {
                if (run_start >= 0) runs.blend(y, run_start, run);
                run_start = -1;
                run = 0;
                continue;
            }
            if (run_start < 0) run_start = x;
            runs.row[size_t(run++)] = from.px[size_t(v) * from.w + size_t(u)];  // truncation is floor here
        }
        if (run_start >= 0) runs.blend(y, run_start, run);
    }
}

// A quarter turn: target row y reads source column u, and target column x
// source row v, both whole numbers: u = u0 + su * y, v = v0 + sv * x.
void draw_quarter_turned(const Surface& from, const Turn& t, const Box& c, RowRuns& runs) {
    const int64_t k = t.k, su = t.sn > 0 ? 1 : -1, sv = -su;
    const int64_t u0 = su > 0 ? (int64_t(t.ox) - t.cy) * k : (int64_t(t.cy) + t.ox + 1) * k - 1;
    const int64_t v0 = su > 0 ? (int64_t(t.cx) + t.oy + 1) * k - 1 : (int64_t(t.oy) - t.cx) * k;
    // The target columns whose source row lies inside the source.
    const int64_t first = std::max(c.x1, sv > 0 ? -v0 : v0 - from.h + 1);
    const int64_t last = std::min(c.x2, sv > 0 ? from.h - v0 : v0 + 1);
    if (first >= last) return;
    for (int64_t y = c.y1; y < c.y2; ++y) {
        const int64_t u = u0 + su * y;
        if (u < 0 || u >= from.w) continue;
        const uint32_t* column = from.px.data() + size_t(u);
        int64_t v = v0 + sv * first;
        for (int64_t x = first; x < last; ++x, v += sv) runs.row[size_t(x - first)] = column[size_t(v) * from.w];
        runs.blend(y, first, int(last - first));
    }
}

}  // namespace

void kit_draw_image_rotated(int cx, int cy, double scale, double angle, int handle, int transparent) {
    kit_note_work();
    if (kit_drawing_skipped) return;
    const Surface* src = kit_surface(handle);
    Surface* dst = raster_draw_target();
    if (!src || !dst || !(scale > 1e-6) || !std::isfinite(scale) || !std::isfinite(angle)) return;
    // The geometry is worked out in the program's pixels (the picture's own
    // size is w x h over k) and each kit pixel is sampled at its centre.
    const int k = kit_render_scale();
    const double kd = k;
    const int w = src->w / k, h = src->h / k;
    const Turn t{std::cos(angle), std::sin(angle), scale, cx, cy, w / 2, h / 2, k};
    // Bounds of the turned picture around (cx, cy).
    const double half_w = (std::abs(t.cs) * w + std::abs(t.sn) * h) * scale / 2 + 2;
    const double half_h = (std::abs(t.sn) * w + std::abs(t.cs) * h) * scale / 2 + 2;
    // Clipped in floating point first: a huge scale must not overflow the cast.
    auto edge = [](double v, int limit) { return int64_t(std::clamp(v, 0.0, double(limit))); };
    const Box c{edge(std::floor((cx - half_w) * kd), dst->w), edge(std::floor((cy - half_h) * kd), dst->h),
                edge(std::ceil((cx + half_w) * kd) + 1, dst->w), edge(std::ceil((cy + half_h) * kd) + 1, dst->h)};
    if (c.x1 >= c.x2 || c.y1 >= c.y2) return;
    const BlendOp op = raster_blend_op(*src, *dst, transparent != 0);
    const Surface* from = src;
    Surface snapshot;
    if (src == dst) {
        snapshot = *src;
        from = &snapshot;
    }
    RowRuns runs{*dst, op, std::vector<uint32_t>(size_t(c.x2 - c.x1)), Box{c.x2, c.y2, c.x1, c.y1}};
    screen_before_drawing(dst);
    if (is_quarter_turn(t))
        draw_quarter_turned(*from, t, c, runs);
    else
        draw_turned(*from, t, c, runs);
    raster_mark_drawn(dst, runs.drawn.x1, runs.drawn.y1, runs.drawn.x2, runs.drawn.y2);
}
