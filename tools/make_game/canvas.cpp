// canvas.cpp — the float RGBA canvas, its drawing operations and the writers.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "make_game.h"

namespace make_game {

// Shapes are turned into a coverage per pixel and composited onto a float canvas, which is then
// converted to 8 bits and written as PNG or JPEG. The gradient, fill and stroke functions all
// paint through blend, which drops pixels outside the canvas, so shapes may hang over its edges.
// Colours keep straight alpha from drawing to saving. The noise functions touch no canvas: fbm
// sums layers of value_noise, which interpolates hashed lattice values, so equal inputs and seed
// give equal results.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Canvas::Canvas(int width, int height, Rgba fill) : w(width), h(height), px(size_t(width) * height, fill) {}

// Source-over compositing with straight alpha; k scales the source alpha and is usually a shape's
// edge coverage. Half-opaque white over opaque black gives sa 0.5, oa 1 and grey 0.5.
void blend(Canvas& cv, int x, int y, const Rgba& c, float k) {
    if (!cv.inside(x, y)) return;
    float sa = std::clamp(c.a * k, 0.f, 1.f);
    if (sa <= 0) return;
    Rgba& d = cv.at(x, y);
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    // Dividing by oa undoes the alpha weighting. Over a fully transparent pixel this leaves the
    // source colour unchanged, so soft edges pick up no dark fringe.
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void vertical_gradient(Canvas& cv, int y1, int y2, const Rgba& top, const Rgba& bottom) {
    for (int y = std::max(0, y1); y <= std::min(cv.h - 1, y2); ++y) {
        // t is measured from the unclipped y1, so a gradient starting above the canvas keeps its
        // slope. A single-row span takes the top colour instead of dividing by zero.
        float t = y2 > y1 ? float(y - y1) / float(y2 - y1) : 0.f;
        Rgba c = mix(top, bottom, t);
        for (int x = 0; x < cv.w; ++x) blend(cv, x, y, c);
    }
}

namespace {

// Signed distance from a pixel centre to a rounded rectangle covering pixels
// x1..x2, y1..y2; negative inside.
float round_rect_distance(float px, float py, int x1, int y1, int x2, int y2, float r) {
    // The + 1 counts the last pixel's full width: x1 = 0, x2 = 9 gives centre 5 and half width 5.
    float cx = (x1 + x2 + 1) * 0.5f, cy = (y1 + y2 + 1) * 0.5f;
    float hx = (x2 + 1 - x1) * 0.5f, hy = (y2 + 1 - y1) * 0.5f;
    // A radius beyond half the shorter side would turn the inner box inside out, so it is capped
    // there.
    r = std::min({r, hx, hy});
    float qx = std::fabs(px - cx) - (hx - r), qy = std::fabs(py - cy) - (hy - r);
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - r;
}

// Turns distance into a one-pixel antialiased edge: -0.5 or less is full, 0 is half, 0.5 or more
// is empty.
float coverage(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }

}  // namespace

void fill_round_rect(Canvas& cv, int x1, int y1, int x2, int y2, float radius, const Rgba& c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            blend(cv, x, y, c, coverage(round_rect_distance(x + 0.5f, y + 0.5f, x1, y1, x2, y2, radius)));
}

void stroke_round_rect(Canvas& cv, int x1, int y1, int x2, int y2, float radius, const Rgba& c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            float d = round_rect_distance(x + 0.5f, y + 0.5f, x1, y1, x2, y2, radius);
            // Subtracting the shape shrunk by one pixel leaves a one-pixel line just inside the
            // edge: d = -0.5 gives 1 - 0, d = -1.5 gives 1 - 1.
            blend(cv, x, y, c, coverage(d) - coverage(d + 1));
        }
}

void fill_disc(Canvas& cv, float cx, float cy, float radius, const Rgba& c, float soft) {
    int x1 = int(std::floor(cx - radius - soft)), x2 = int(std::ceil(cx + radius + soft));
    int y1 = int(std::floor(cy - radius - soft)), y2 = int(std::ceil(cy + radius + soft));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            // The fade is soft pixels wide and centred on the radius: with soft = 4, d = -2 is
            // full, 0 is half and 2 is empty.
            blend(cv, x, y, c, std::clamp(0.5f - d / soft, 0.f, 1.f));
        }
}

void fill_rect(Canvas& cv, int x1, int y1, int x2, int y2, const Rgba& c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) blend(cv, x, y, c);
}

void fill_polygon(Canvas& cv, const std::vector<std::pair<float, float>>& pts, const Rgba& c) {
    if (pts.size() < 3) return;
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (auto [x, y] : pts) {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
    auto inside = [&](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            auto [xi, yi] = pts[i];
            auto [xj, yj] = pts[j];
            // Even-odd test: each edge crossed to the right of the point flips the result. The
            // first condition also rules out horizontal edges, so yj - yi is never zero here.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    for (int y = std::max(0, int(miny)); y <= std::min(cv.h - 1, int(maxy) + 1); ++y)
        for (int x = std::max(0, int(minx)); x <= std::min(cv.w - 1, int(maxx) + 1); ++x) {
            // Sixteen samples on a 4 x 4 grid give the coverage; 8 hits blend at half strength.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (hits) blend(cv, x, y, c, hits / 16.f);
        }
}

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

namespace {

float lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result spans 0 to 1 with both ends included.
    return (h & 0xFFFFFF) / float(0xFFFFFF);
}

float value_noise(float x, float y, uint32_t seed) {
    // floor, unlike a plain cast, keeps fx and fy from going negative at negative coordinates, so
    // the noise continues smoothly across zero.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace

// octaves must be at least 1, or the final division is 0 / 0. Dividing by the summed amplitudes
// (0.5 + 0.25 = 0.75 for two octaves) keeps the result within 0 to 1.
float fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x, y, seed + i * 101);
        norm += amp;
        x *= 2.03f, y *= 2.03f, amp *= 0.5f;
    }
    return sum / norm;
}

namespace {

uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// The caller owns the returned surface and must free it.
SDL_Surface* to_surface(const Canvas& cv) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cv.w, cv.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < cv.h; ++y) {
        // pitch is in bytes and may include padding, so the row offset is computed on a byte
        // pointer before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
        for (int x = 0; x < cv.w; ++x) {
            const Rgba& p = cv.at(x, y);
            row[x] = uint32_t(to_byte(p.a)) << 24 | uint32_t(to_byte(p.r)) << 16 |
                     uint32_t(to_byte(p.g)) << 8 | to_byte(p.b);
        }
    }
    return s;
}

}  // namespace

void save_png(const Canvas& cv, const std::filesystem::path& path) {
    SDL_Surface* s = to_surface(cv);
    int rc = IMG_SavePNG(s, path.c_str());
    // Freed before the check so that the throw below cannot leak the surface.
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
    std::printf("  %s\n", path.filename().c_str());
}

void save_jpeg(const Canvas& cv, const std::filesystem::path& path, int quality) {
    // Works on a copy because alpha is overwritten. Colours are not composited onto a background,
    // so a transparent pixel shows its stored colour.
    Canvas opaque = cv;
    for (auto& p : opaque.px) p.a = 1;
    SDL_Surface* s = to_surface(opaque);
    int rc = IMG_SaveJPG(s, path.c_str(), quality);
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
    std::printf("  %s\n", path.filename().c_str());
}

}  // namespace make_game
