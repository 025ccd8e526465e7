// make_game.h — the generator's pieces: a float RGBA canvas with the few
// drawing operations the pictures need, text labels from the kit's fonts, and
// the four producers (backgrounds, interface pictures, sounds, scenario).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace make_game {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1, straight alpha
};

inline Rgba rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
Rgba mix(const Rgba& x, const Rgba& y, float t);

struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});
    Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
    const Rgba& at(int x, int y) const { return px[size_t(y) * w + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

// Straight-alpha "over" of colour c with extra coverage k (0..1).
void blend(Canvas& cv, int x, int y, const Rgba& c, float k = 1);
void vertical_gradient(Canvas& cv, int y1, int y2, const Rgba& top, const Rgba& bottom);
// Rounded rectangle over pixels x1..x2, y1..y2 (inclusive), anti-aliased corners.
void fill_round_rect(Canvas& cv, int x1, int y1, int x2, int y2, float radius, const Rgba& c);
// A one-pixel line along the inside of the same rounded rectangle.
void stroke_round_rect(Canvas& cv, int x1, int y1, int x2, int y2, float radius, const Rgba& c);
void fill_disc(Canvas& cv, float cx, float cy, float radius, const Rgba& c, float soft = 1);
void fill_polygon(Canvas& cv, const std::vector<std::pair<float, float>>& pts, const Rgba& c);
void fill_rect(Canvas& cv, int x1, int y1, int x2, int y2, const Rgba& c);  // inclusive

// Smooth value noise in 0..1, a few octaves; deterministic.
float fbm(float x, float y, int octaves, uint32_t seed);
float smoothstep(float e0, float e1, float x);

// Writes the canvas: PNG keeps the alpha channel, JPEG drops it.
void save_png(const Canvas& cv, const std::filesystem::path& path);
void save_jpeg(const Canvas& cv, const std::filesystem::path& path, int quality);

// ---- labels from the kit's fonts

// A coverage mask of one line of text, cropped to its ink. Label texts are
// UTF-8 here and drawn through the kit as Shift-JIS.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> k;  // 0..1
    float at(int x, int y) const { return k[size_t(y) * w + x]; }
};
bool labels_available();  // the kit's fonts could be started
Mask text_mask(const char* utf8, int size);
// The biggest label (size max_size down to 8) whose ink fits max_w x max_h.
Mask fitted_text_mask(const char* utf8, int max_size, int max_w, int max_h);
void draw_mask(Canvas& cv, const Mask& m, int x, int y, const Rgba& c);
// Centres a fitted label in the inclusive rectangle, with a margin, in colour c.
void draw_label(Canvas& cv, const char* utf8, int x1, int y1, int x2, int y2, int max_size,
                const Rgba& c);
void start_labels();
void stop_labels();

// ---- producers; each writes its files into data/ of the output folder

void make_backgrounds(const std::filesystem::path& data);
void make_interface(const std::filesystem::path& data);
void make_sounds(const std::filesystem::path& data);
void make_scenario(const std::filesystem::path& data);

}  // namespace make_game
