// icon.cpp — the player's icon, drawn from one list of shapes in a 256-unit
// square: rasterised with 8 x 8 samples a pixel for the PNG and the window,
// written as paths for the SVG.
#include "icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace make_game {

namespace {

constexpr float units = 256;
constexpr int samples = 8;  // per pixel and axis
constexpr float pi = 3.14159265358979f;

struct RoundRect {
    float x1, y1, x2, y2, r;  // edges in units
};
struct Circle {
    float cx, cy, r;
};

// The tile behind everything, a dusk gradient from top to bottom.
constexpr RoundRect backdrop{16, 16, 240, 240, 44};
const Rgba sky_top = rgb(27, 29, 69);
const Rgba sky_bottom = rgb(74, 52, 112);
// The moon: a disc with a bite taken out of its upper right.
constexpr Circle moon{84, 92, 42};
constexpr Circle bite{106, 76, 38};
const Rgba moon_colour = rgb(248, 227, 163);
// Three columns of text, the first on the right, as vertical text is read.
constexpr RoundRect columns[] = {{193, 52, 207, 204, 7}, {161, 52, 175, 172, 7}, {129, 124, 143, 204, 7}};
const Rgba text_colour = rgb(244, 239, 230);
// Ruby beside the first column's top.
constexpr Circle ruby[] = {{220, 68, 4}, {220, 84, 4}};
const Rgba ruby_colour = rgb(242, 184, 128);

bool inside(const RoundRect& s, float x, float y) {
    float cx = (s.x1 + s.x2) / 2, cy = (s.y1 + s.y2) / 2;
    float qx = std::fabs(x - cx) - ((s.x2 - s.x1) / 2 - s.r);
    float qy = std::fabs(y - cy) - ((s.y2 - s.y1) / 2 - s.r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) <= s.r;
}
bool inside(const Circle& c, float x, float y) { return std::hypot(x - c.cx, y - c.cy) <= c.r; }
bool inside_crescent(float x, float y) { return inside(moon, x, y) && !inside(bite, x, y); }

// The share of a pixel's samples (pixel px, py at the given scale) that
// fall inside a shape.
template <typename Inside>
float coverage(int px, int py, float scale, Inside in) {
    int hits = 0;
    for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx)
            hits += in((px + (sx + 0.5f) / samples) * scale, (py + (sy + 0.5f) / samples) * scale);
    return float(hits) / (samples * samples);
}

std::string hex(const Rgba& c) {
    char text[8];
    auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

std::string num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string rect_element(const RoundRect& s, const std::string& fill) {
    return "<rect x=\"" + num(s.x1) + "\" y=\"" + num(s.y1) + "\" width=\"" + num(s.x2 - s.x1) +
           "\" height=\"" + num(s.y2 - s.y1) + "\" rx=\"" + num(s.r) + "\" fill=\"" + fill + "\"/>";
}

// An SVG arc command around circle c from one point to another, taking the
// way round whose middle satisfies keep (x, y).
template <typename Keep>
std::string arc(const Circle& c, std::pair<float, float> from, std::pair<float, float> to, Keep keep) {
    const float a0 = std::atan2(from.second - c.cy, from.first - c.cx);
    const float a1 = std::atan2(to.second - c.cy, to.first - c.cx);
    // Screen angles grow clockwise (y points down), which is SVG's sweep 1.
    const float clockwise = std::fmod(a1 - a0 + 4 * pi, 2 * pi);
    const float mid = a0 + clockwise / 2;
    const bool sweep = keep(c.cx + c.r * std::cos(mid), c.cy + c.r * std::sin(mid));
    const float span = sweep ? clockwise : 2 * pi - clockwise;
    std::string command = "A";
    command += num(c.r) + " " + num(c.r) + " 0 " + (span > pi ? "1" : "0") + " " + (sweep ? "1" : "0") + " " +
               num(to.first) + " " + num(to.second);
    return command;
}

// The crescent as one path (no mask, so every SVG renderer draws it): the
// moon's outline from one meeting point to the other outside the bite, then
// the bite's outline back inside the moon.
std::string crescent_path() {
    const float dx = bite.cx - moon.cx, dy = bite.cy - moon.cy, d = std::hypot(dx, dy);
    const float a = (moon.r * moon.r - bite.r * bite.r + d * d) / (2 * d);
    const float h = std::sqrt(moon.r * moon.r - a * a);
    const float mx = moon.cx + a * dx / d, my = moon.cy + a * dy / d;
    const std::pair<float, float> p1{mx + h * dy / d, my - h * dx / d}, p2{mx - h * dy / d, my + h * dx / d};
    return "<path d=\"M" + num(p1.first) + " " + num(p1.second) + " " +
           arc(moon, p1, p2, [](float x, float y) { return !inside(bite, x, y); }) + " " +
           arc(bite, p2, p1, [](float x, float y) { return inside(moon, x, y); }) + " Z\" fill=\"" +
           hex(moon_colour) + "\"/>";
}

}  // namespace

Canvas render_icon(int size) {
    Canvas cv(size, size);
    const float scale = units / size;
    for (int y = 0; y < size; ++y) {
        const float t = std::clamp(((y + 0.5f) * scale - backdrop.y1) / (backdrop.y2 - backdrop.y1), 0.f, 1.f);
        const Rgba sky = mix(sky_top, sky_bottom, t);
        for (int x = 0; x < size; ++x) {
            blend(cv, x, y, sky, coverage(x, y, scale, [](float u, float v) { return inside(backdrop, u, v); }));
            blend(cv, x, y, moon_colour, coverage(x, y, scale, inside_crescent));
            for (const RoundRect& c : columns)
                blend(cv, x, y, text_colour, coverage(x, y, scale, [&](float u, float v) { return inside(c, u, v); }));
            for (const Circle& c : ruby)
                blend(cv, x, y, ruby_colour, coverage(x, y, scale, [&](float u, float v) { return inside(c, u, v); }));
        }
    }
    return cv;
}

std::string icon_svg() {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n"
        "  <title>Velmora</title>\n"
        "  <defs>\n"
        "    <linearGradient id=\"sky\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + num(backdrop.y1) +
        "\" x2=\"0\" y2=\"" + num(backdrop.y2) + "\">\n"
        "      <stop offset=\"0\" stop-color=\"" + hex(sky_top) + "\"/>\n"
        "      <stop offset=\"1\" stop-color=\"" + hex(sky_bottom) + "\"/>\n"
        "    </linearGradient>\n"
        "  </defs>\n";
    svg += "  " + rect_element(backdrop, "url(#sky)") + "\n";
    svg += "  " + crescent_path() + "\n";
    for (const RoundRect& c : columns) svg += "  " + rect_element(c, hex(text_colour)) + "\n";
    for (const Circle& c : ruby)
        svg += "  <circle cx=\"" + num(c.cx) + "\" cy=\"" + num(c.cy) + "\" r=\"" + num(c.r) + "\" fill=\"" +
               hex(ruby_colour) + "\"/>\n";
    svg += "</svg>\n";
    return svg;
}

void make_icons(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    save_png(render_icon(256), folder / "velmora.png");
    const std::filesystem::path svg_path = folder / "velmora.svg";
    std::ofstream svg(svg_path, std::ios::binary);
    svg << icon_svg();
    if (!svg.flush()) throw std::runtime_error("cannot write " + svg_path.string());
    std::printf("  %s\n", svg_path.filename().c_str());
}

}  // namespace make_game
