// raster.cpp — the kit's pictures and surfaces, draw targets, blend state and
// drawing primitives, all in memory as 0xAARRGGBB pixels.
//
// At a render scale k > 1 every surface holds k times the program's size
// each way: the public calls take the program's coordinates and sizes and
// multiply them by k (up() below) before they reach the pixels, and report
// sizes divided by k again.
//
// Handles count up from 1 and are never reused while the kit runs, so a
// stale handle can never reach a newer picture. -2 and -3 are the back and
// front buffers. Every drawing operation clips to its target, so no
// coordinate or size from the program can reach outside a pixel array.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/raster/raster.h"

namespace {

// Source pixels lo … hi − 1 feeding one output column (or row) of a stretch.
struct Span {
    int lo, hi;
};

struct RasterState {
    std::unordered_map<int, std::unique_ptr<Surface>> handles;
    int next_handle = 1;
    int target = KIT_BACK_BUFFER;
    int blend_mode = KIT_BLEND_NONE;
    int blend_alpha = 255;
    int bright_r = 255, bright_g = 255, bright_b = 255;
    bool key_set = false;
    uint32_t key = 0;
    // Scratch of the stretched draw, kept so that each draw reuses its memory.
    Surface stretched;
    std::vector<Span> stretch_columns, stretch_rows;
    std::vector<uint32_t> stretch_sums;
};

RasterState state;

// A rectangle in target coordinates, x2 and y2 excluded.
struct Rect {
    int64_t x1, y1, x2, y2;
    bool empty() const { return x1 >= x2 || y1 >= y2; }
};

Rect intersect(Rect a, Rect b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

Rect bounds(const Surface& s) { return {0, 0, s.w, s.h}; }

// A coordinate or size of the program in the kit's pixels.
int64_t up(int v) { return int64_t(v) * kit_render_scale(); }

// Sizes the program asks for: checked as given, then at the kit's scale.
bool scaled_size_ok(int w, int h) { return raster_size_ok(w, h) && raster_size_ok(int(up(w)), int(up(h))); }

int add_handle(std::unique_ptr<Surface> s) {
    // Skip numbers still in use once the counter wraps (after two billion makes).
    while (state.handles.count(state.next_handle)) state.next_handle = state.next_handle == INT_MAX ? 1 : state.next_handle + 1;
    int h = state.next_handle;
    state.next_handle = h == INT_MAX ? 1 : h + 1;
    state.handles[h] = std::move(s);
    return h;
}

std::unique_ptr<Surface> new_surface(int w, int h, bool alpha, bool target) {
    if (!raster_size_ok(w, h)) return nullptr;
    auto s = std::make_unique<Surface>();
    s->w = w;
    s->h = h;
    s->alpha = alpha;
    s->target = target;
    // The colour key is for loaded pictures only (the loader sets it); what the
    // program makes keeps its pure green when drawn with transparency.
    s->keyed = false;
    if (kit_drawing_skipped)
        s->px.resize(size_t(w) * h);  // nothing is drawn or shown: the clear would be lost work
    else
        s->px.assign(size_t(w) * h, alpha ? 0u : 0xFF000000u);
    return s;
}

// The current target when it can be drawn on, else null.
Surface* draw_target() {
    Surface* t = kit_surface(state.target);
    return t && t->target && t->w > 0 ? t : nullptr;
}

// Called after drawing on t (the rectangle is within t, so it fits an int).
void mark_dirty(const Surface* t, Rect r) {
    if (!r.empty()) screen_drawn(t, DirtyRect{int(r.x1), int(r.y1), int(r.x2), int(r.y2)});
}

bool covers(Rect r, const Surface& t) { return r.x1 <= 0 && r.y1 <= 0 && r.x2 >= t.w && r.y2 >= t.h; }

// Where a drawing over the rectangle c of t writes its result (reading t as
// its destination): when c is the whole back buffer and the front buffer's
// memory is free, that memory (screen_buffers.cpp), streamed past the caches
// when the frames do not fit them; otherwise t's own pixels, made ready to
// be drawn on.
uint32_t* output_for(Surface& t, Rect c, BlendOp& op) {
    if (covers(c, t))
        if (uint32_t* free = screen_whole_output(&t)) {
            op.stream = screen_outgrows_cache();
            return free;
        }
    screen_before_drawing(&t);
    return t.px.data();
}

// Finishes a drawing that wrote to output_for's memory.
void output_done(const Surface& t, const uint32_t* out, const BlendOp& op) {
    blend_finish(op);
    if (out != t.px.data()) screen_whole_done();
}

BlendOp blend_op(const Surface& src, const Surface& dst, bool transparent) {
    BlendOp op;
    op.mode = state.blend_mode;
    op.alpha = state.blend_alpha;
    op.bright_r = state.bright_r;
    op.bright_g = state.bright_g;
    op.bright_b = state.bright_b;
    op.source_alpha = transparent && src.alpha;
    op.keyed = transparent && !src.alpha && src.keyed && state.key_set;
    op.key = state.key;
    op.dest_alpha = dst.alpha;
    return op;
}

// Draws the w x h block at (sx, sy) of src at (dx, dy) of the target, clipped
// on both sides. Coordinates are 64-bit so that far-away values cannot wrap.
void draw_block(const Surface& src, int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t dx, int64_t dy,
                bool transparent) {
    kit_note_work();
    Surface* dst = draw_target();
    if (!dst || w <= 0 || h <= 0) return;
    // Clip the source rectangle to the source, moving the destination along.
    Rect s = intersect({sx, sy, sx + w, sy + h}, bounds(src));
    Rect d{dx + (s.x1 - sx), dy + (s.y1 - sy), 0, 0};
    d.x2 = d.x1 + (s.x2 - s.x1);
    d.y2 = d.y1 + (s.y2 - s.y1);
    Rect c = intersect(d, bounds(*dst));
    if (s.empty() || c.empty()) return;
    const int64_t ox = s.x1 + (c.x1 - d.x1), oy = s.y1 + (c.y1 - d.y1);
    const int n = int(c.x2 - c.x1);
    BlendOp op = blend_op(src, *dst, transparent);
    // Drawing a surface onto itself reads a copy of the block, so pixels
    // already written are not read again.
    const uint32_t* from = src.px.data() + size_t(oy) * src.w + size_t(ox);
    size_t stride = size_t(src.w);
    std::vector<uint32_t> copy;
    if (&src == dst) {
        copy.resize(size_t(n) * size_t(c.y2 - c.y1));
        for (int64_t y = 0; y < c.y2 - c.y1; ++y) std::copy(from + y * stride, from + y * stride + n, copy.data() + y * n);
        from = copy.data();
        stride = size_t(n);
    }
    uint32_t* out = output_for(*dst, c, op);
    for (int64_t y = c.y1; y < c.y2; ++y) {
        const size_t at = size_t(y) * dst->w + c.x1;
        blend_row_into(out + at, dst->px.data() + at, from + size_t(y - c.y1) * stride, n, op);
    }
    output_done(*dst, out, op);
    mark_dirty(dst, c);
}

// The spans of `count` output pixels starting `first` pixels into an axis of
// `full` pixels that shows `src` source pixels: output i averages source
// pixels i·src/full up to (i + 1)·src/full, at least one (exactly one when
// `nearest`). Worked out once per call; 64-bit because `full` may be huge.
void stretch_spans(std::vector<Span>& spans, int64_t first, int count, int64_t src, int64_t full, bool nearest) {
    spans.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int64_t r = first + i;
        const int64_t lo = r * src / full;
        int64_t hi = (r + 1) * src / full;
        if (nearest || hi <= lo) hi = lo + 1;
        spans[size_t(i)] = {int(lo), int(hi)};
    }
}

// Boxes of up to this many pixels are summed two channels to a 32-bit word
// (255 · 257 fits 16 bits) and divided by a multiply with the reciprocal.
constexpr int SMALL_BOX = 257;

// round(sum / count) for sum <= 255 · count and count <= SMALL_BOX:
// ceil(2^32 / count) is exact for every such sum (count² · 256 < 2^32).
struct Reciprocals {
    uint64_t of[SMALL_BOX + 1];
    Reciprocals() {
        for (int c = 1; c <= SMALL_BOX; ++c) of[c] = ((uint64_t(1) << 32) - 1) / uint64_t(c) + 1;
    }
    uint32_t mean(uint32_t sum, int count) const { return uint32_t((uint64_t(sum + uint32_t(count) / 2) * of[count]) >> 32); }
};

// The part `visible` of the picture scaled to cover `full` (area average when
// shrinking, nearest pixel when growing; nearest everywhere for keyed
// transparency, so the key colour is never mixed into its neighbours). The
// result lives in the state's scratch surface until the next stretch.
const Surface& resample(const Surface& src, Rect full, Rect visible, bool nearest) {
    Surface& out = state.stretched;
    out.w = int(visible.x2 - visible.x1);
    out.h = int(visible.y2 - visible.y1);
    out.alpha = src.alpha;
    out.keyed = src.keyed;
    out.px.resize(size_t(out.w) * out.h);
    std::vector<Span>& xs = state.stretch_columns;
    std::vector<Span>& ys = state.stretch_rows;
    stretch_spans(xs, visible.x1 - full.x1, out.w, src.w, full.x2 - full.x1, nearest);
    stretch_spans(ys, visible.y1 - full.y1, out.h, src.h, full.y2 - full.y1, nearest);
    int widest = 0, tallest = 0;
    for (const Span& s : xs) widest = std::max(widest, s.hi - s.lo);
    for (const Span& s : ys) tallest = std::max(tallest, s.hi - s.lo);
    if (int64_t(widest) * tallest <= SMALL_BOX) {
        static const Reciprocals reciprocal;
        // Per output row: the column sums of its source rows, blue and red in
        // one word, green and alpha in another; then each output pixel adds
        // the sums of its columns.
        const int first = xs.front().lo, last = xs.back().hi;
        std::vector<uint32_t>& sums = state.stretch_sums;
        sums.resize(size_t(2) * src.w);
        uint32_t* br = sums.data();
        uint32_t* ga = br + src.w;
        for (int y = 0; y < out.h; ++y) {
            const Span sy = ys[size_t(y)];
            std::fill(br + first, br + last, 0u);
            std::fill(ga + first, ga + last, 0u);
            for (int yy = sy.lo; yy < sy.hi; ++yy) {
                const uint32_t* row = src.px.data() + size_t(yy) * src.w;
                for (int xx = first; xx < last; ++xx) {
                    br[xx] += row[xx] & 0x00FF00FFu;
                    ga[xx] += (row[xx] >> 8) & 0x00FF00FFu;
                }
            }
            uint32_t* to = out.px.data() + size_t(y) * out.w;
            for (int x = 0; x < out.w; ++x) {
                const Span sx = xs[size_t(x)];
                uint32_t b_r = 0, g_a = 0;
                for (int xx = sx.lo; xx < sx.hi; ++xx) {
                    b_r += br[xx];
                    g_a += ga[xx];
                }
                const int count = (sx.hi - sx.lo) * (sy.hi - sy.lo);
                to[x] = reciprocal.mean(b_r & 0xFFFF, count) | reciprocal.mean(g_a & 0xFFFF, count) << 8 |
                        reciprocal.mean(b_r >> 16, count) << 16 | reciprocal.mean(g_a >> 16, count) << 24;
            }
        }
        return out;
    }
    // Larger boxes (a picture shrunk some sixteen times each way or more):
    // 64-bit sums.
    for (int y = 0; y < out.h; ++y) {
        const Span sy = ys[size_t(y)];
        for (int x = 0; x < out.w; ++x) {
            const Span sx = xs[size_t(x)];
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int yy = sy.lo; yy < sy.hi; ++yy)
                for (int xx = sx.lo; xx < sx.hi; ++xx) {
                    uint32_t p = src.px[size_t(yy) * src.w + size_t(xx)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
                }
            const uint64_t count = uint64_t(sy.hi - sy.lo) * uint64_t(sx.hi - sx.lo);
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
            out.px[size_t(y) * out.w + x] = p;
        }
    }
    return out;
}

}  // namespace

Surface* raster_draw_target() { return draw_target(); }

BlendOp raster_blend_op(const Surface& src, const Surface& dst, bool transparent) {
    return blend_op(src, dst, transparent);
}

void raster_mark_drawn(const Surface* t, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    mark_dirty(t, Rect{x1, y1, x2, y2});
}

bool raster_size_ok(int w, int h) {
    return w > 0 && h > 0 && w <= RASTER_MAX_SIDE && h <= RASTER_MAX_SIDE && int64_t(w) * h <= RASTER_MAX_PIXELS;
}

// ---------------------------------------------------------------- lifecycle

void raster_init(int width, int height) {
    raster_shutdown();
    width = int(std::clamp<int64_t>(up(std::clamp(width, 1, RASTER_MAX_SIDE)), 1, RASTER_MAX_SIDE));
    height = int(std::clamp<int64_t>(up(std::clamp(height, 1, RASTER_MAX_SIDE)), 1, RASTER_MAX_SIDE));
    screen_buffers_init(width, height);
}

void raster_shutdown() {
    state = RasterState{};
    screen_buffers_end();
    release_filter_scratch();
}

Surface* kit_surface(int handle) {
    if (handle == KIT_BACK_BUFFER) return screen_back();
    if (handle == KIT_FRONT_BUFFER) return screen_front();
    auto it = state.handles.find(handle);
    return it == state.handles.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- surfaces and pictures

int kit_make_surface(int w, int h, int with_alpha) {
    if (!scaled_size_ok(w, h)) return -1;
    auto s = new_surface(int(up(w)), int(up(h)), with_alpha != 0, true);
    return s ? add_handle(std::move(s)) : -1;
}

int kit_make_image(int w, int h) {
    if (!scaled_size_ok(w, h)) return -1;
    auto s = new_surface(int(up(w)), int(up(h)), false, false);
    return s ? add_handle(std::move(s)) : -1;
}

int kit_load_image(const char* path) {
    kit_note_work();
    auto s = decode_picture(path);
    if (!s) return -1;
    if (const int k = kit_render_scale(); k > 1) {
        // Enlarged once here, so that drawing it costs what it did.
        if (!scaled_size_ok(s->w, s->h)) return -1;
        enlarge_surface(*s, k);
    }
    return add_handle(std::move(s));
}

// Parts of the rectangle outside the source come out transparent black (black
// for a source without alpha), so the new picture always has the asked size.
int kit_derive_image(int x, int y, int w, int h, int source) {
    const Surface* src = kit_surface(source);
    if (!src || !scaled_size_ok(w, h)) return -1;
    auto out = new_surface(int(up(w)), int(up(h)), src->alpha, false);
    if (!out) return -1;
    out->keyed = src->keyed;  // a cut from a loaded picture stays keyed
    const int64_t x0 = up(x), y0 = up(y);
    Rect s = intersect({x0, y0, x0 + out->w, y0 + out->h}, bounds(*src));
    for (int64_t sy = s.y1; sy < s.y2 && !s.empty(); ++sy) {
        const uint32_t* from = src->px.data() + size_t(sy) * src->w + s.x1;
        std::copy(from, from + (s.x2 - s.x1), out->px.data() + size_t(sy - y0) * out->w + (s.x1 - x0));
    }
    return add_handle(std::move(out));
}

void kit_delete_image(int handle) { state.handles.erase(handle); }

int kit_image_size(int handle, int* w, int* h) {
    const Surface* s = kit_surface(handle);
    if (!s) return -1;
    const int k = kit_render_scale();
    if (w) *w = s->w / k;
    if (h) *h = s->h / k;
    return 0;
}

int kit_image_has_alpha(int handle) {
    const Surface* s = kit_surface(handle);
    return s ? (s->alpha ? 1 : 0) : -1;
}

const uint32_t* kit_image_pixels(int handle, int* w, int* h) {
    const Surface* s = kit_surface(handle);
    if (!s) return nullptr;
    if (w) *w = s->w;
    if (h) *h = s->h;
    return s->px.data();
}

void kit_set_color_key(int r, int g, int b) {
    state.key_set = true;
    state.key = kit_color(r, g, b);
}

// ---------------------------------------------------------------- targets

void kit_set_draw_target(int handle) { state.target = handle; }
int kit_draw_target() { return state.target; }

void kit_clear_draw_target() {
    kit_note_work();
    if (kit_drawing_skipped) return;
    Surface* t = draw_target();
    if (!t) return;
    // Targets without alpha read their alpha as opaque.
    BlendOp unused;  // the fill below writes through the caches
    uint32_t* out = output_for(*t, bounds(*t), unused);
    std::fill(out, out + t->px.size(), t->alpha ? 0u : 0xFF000000u);
    output_done(*t, out, BlendOp{});
    mark_dirty(t, bounds(*t));
}

void kit_copy_target_to_image(int x1, int y1, int x2, int y2, int image) {
    kit_note_work();
    if (kit_drawing_skipped) return;
    const Surface* src = kit_surface(state.target);
    Surface* dst = kit_surface(image);
    if (!src || !dst || src == dst) return;
    const int64_t left = up(x1), top = up(y1), right = up(x2), bottom = up(y2);
    const int64_t w = right - left, h = bottom - top;
    if (w != dst->w || h != dst->h) return;
    if (left < 0 || top < 0 || right > src->w || bottom > src->h) return;
    const uint32_t opaque = dst->alpha ? 0u : 0xFF000000u;
    screen_before_drawing(dst);
    for (int64_t y = 0; y < h; ++y) {
        const uint32_t* from = src->px.data() + size_t(top + y) * src->w + left;
        uint32_t* to = dst->px.data() + size_t(y) * dst->w;
        for (int64_t x = 0; x < w; ++x) to[x] = from[x] | opaque;
    }
    mark_dirty(dst, bounds(*dst));
}

// ---------------------------------------------------------------- blend state

void kit_set_blend(int mode, int alpha) {
    if (mode != KIT_BLEND_NONE && mode != KIT_BLEND_ALPHA && mode != KIT_BLEND_PREMULTIPLIED) return;
    state.blend_mode = mode;
    state.blend_alpha = std::clamp(alpha, 0, 255);
}

void kit_set_draw_brightness(int r, int g, int b) {
    state.bright_r = std::clamp(r, 0, 255);
    state.bright_g = std::clamp(g, 0, 255);
    state.bright_b = std::clamp(b, 0, 255);
}

// ---------------------------------------------------------------- drawing primitives

void kit_draw_image(int x, int y, int handle, int transparent) {
    if (kit_drawing_skipped) return;
    const Surface* s = kit_surface(handle);
    if (!s) return kit_note_work();
    draw_block(*s, 0, 0, s->w, s->h, up(x), up(y), transparent != 0);
}

void kit_draw_image_part(int dx, int dy, int sx, int sy, int w, int h, int handle, int transparent) {
    if (kit_drawing_skipped) return;
    const Surface* s = kit_surface(handle);
    if (!s) return kit_note_work();
    draw_block(*s, up(sx), up(sy), up(w), up(h), up(dx), up(dy), transparent != 0);
}

void raster_blit(const Surface& src, int sx, int sy, int w, int h, int dx, int dy, bool transparent) {
    if (src.px.size() < size_t(std::max(src.w, 0)) * std::max(src.h, 0)) return;
    draw_block(src, sx, sy, w, h, dx, dy, transparent);
}

void kit_draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
    if (kit_drawing_skipped) return;
    const Surface* src = kit_surface(handle);
    Surface* dst = draw_target();
    const Rect full{up(x1), up(y1), up(x2), up(y2)};
    if (!src || !dst || full.empty()) return kit_note_work();
    if (full.x2 - full.x1 == src->w && full.y2 - full.y1 == src->h)
        return draw_block(*src, 0, 0, src->w, src->h, full.x1, full.y1, transparent != 0);
    // Only the visible part is resampled; the rest would be clipped anyway.
    const Rect visible = intersect(full, bounds(*dst));
    if (visible.empty()) return kit_note_work();
    const Surface& scaled = resample(*src, full, visible, transparent && src->keyed && !src->alpha);
    draw_block(scaled, 0, 0, scaled.w, scaled.h, visible.x1, visible.y1, transparent != 0);
}

void kit_fill_box(int x1, int y1, int x2, int y2, KitColor color) {
    kit_note_work();
    if (kit_drawing_skipped) return;
    Surface* dst = draw_target();
    if (!dst) return;
    Rect c = intersect({up(x1), up(y1), up(x2), up(y2)}, bounds(*dst));
    if (c.empty()) return;
    Surface fill;
    fill.alpha = false;
    BlendOp op = blend_op(fill, *dst, false);
    std::vector<uint32_t> row(size_t(c.x2 - c.x1), (color & 0xFFFFFF) | 0xFF000000u);
    uint32_t* out = output_for(*dst, c, op);
    for (int64_t y = c.y1; y < c.y2; ++y) {
        const size_t at = size_t(y) * dst->w + c.x1;
        blend_row_into(out + at, dst->px.data() + at, row.data(), int(row.size()), op);
    }
    output_done(*dst, out, op);
    mark_dirty(dst, c);
}

// ---------------------------------------------------------------- filters

void kit_blur_image(int handle, int width, int strength) {
    kit_note_work();
    if (kit_drawing_skipped) return;
    Surface* s = kit_surface(handle);
    if (!s) return;
    screen_before_drawing(s);
    blur_surface_scaled(*s, width, strength, kit_render_scale());
    mark_dirty(s, bounds(*s));
}

void kit_halve_image(int handle) {
    kit_note_work();
    if (kit_drawing_skipped) return;
    Surface* s = kit_surface(handle);
    if (!s) return;
    screen_before_drawing(s);
    halve_surface(*s);
    mark_dirty(s, bounds(*s));
}
