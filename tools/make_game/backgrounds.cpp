// backgrounds.cpp — the five 800 x 600 background pictures, drawn from
// gradients, value noise and a few shapes: a summer sky over the sea, a small
// station at sunset, the beach in the afternoon, a room at night and dawn at
// the cape.
#include <algorithm>
#include <cmath>

#include "make_game.h"

namespace make_game {

namespace {

// Every canvas here is W x H, and the coordinates in the painters below are plain pixels chosen
// for that size, so changing it means placing every shape again.
constexpr int W = 800, H = 600;
constexpr float PI = 3.14159265f;

// Three-stop vertical gradient over rows y1..y2.
void sky(Canvas& cv, int y1, int y2, Rgba top, Rgba middle, Rgba bottom, float middle_at = 0.5f) {
    // Both end rows are painted, and cells are written without clipping, so callers keep y1 at 0
    // or more and y2 below H.
    for (int y = y1; y <= y2; ++y) {
        // The max keeps a single-row gradient (y1 equal to y2) from dividing by zero.
        float t = float(y - y1) / float(std::max(1, y2 - y1));
        // middle_at is the fraction of the height at which the pure middle colour falls, and it
        // must stay below 1 because the lower half divides by 1 - middle_at. With rows 0 to 470
        // and 0.55, row 235 has t = 0.5 and is 0.5 / 0.55, about 91%, of the way from top to
        // middle.
        Rgba c = t < middle_at ? mix(top, middle, t / middle_at) : mix(middle, bottom, (t - middle_at) / (1 - middle_at));
        for (int x = 0; x < W; ++x) cv.at(x, y) = c;
    }
}

// Soft heaped clouds between rows y1 and y2, lit from above.
void clouds(Canvas& cv, int y1, int y2, float cover, Rgba lit, Rgba shade, uint32_t seed, float scale = 1) {
    for (int y = std::max(0, y1 - 60); y <= std::min(H - 1, y2 + 60); ++y) {
        // Fades the layer in from y1 - 60 to y1 + 40 and out from y2 - 40 to y2 + 60, so cloud can
        // reach 60 rows beyond either limit. For 20 to 120 only rows 60 to 80 get the full noise.
        float band = smoothstep(float(y1 - 60), float(y1 + 40), float(y)) * (1 - smoothstep(float(y2 - 40), float(y2 + 60), float(y)));
        for (int x = 0; x < W; ++x) {
            // Rows advance through the noise twice as fast as columns, which makes the heaps wider
            // than tall; a larger scale enlarges both.
            float n = fbm(x * 0.0045f / scale, y * 0.009f / scale, 5, seed);
            // Cloud appears only where the banded noise exceeds 1 - cover: a cover of 0.36 needs
            // more than 0.64. The excess d then serves as thickness.
            float d = n * band - (1 - cover);
            float a = smoothstep(0.f, 0.09f, d);
            if (a <= 0) continue;
            // Takes the thickness 14 rows higher. Thinner cloud above means this pixel is near an
            // upper edge and catches light: d = 0.05 with 0.02 above gives 0.55 + 0.27 + 0.10 =
            // 0.92, while 0.10 above gives 0.20, mostly shade.
            float above = fbm(x * 0.0045f / scale, (y - 14) * 0.009f / scale, 5, seed) * band - (1 - cover);
            float light = std::clamp(0.55f + (d - above) * 9.f + d * 2.f, 0.f, 1.f);
            blend(cv, x, y, mix(shade, lit, light), a * 0.95f);
        }
    }
}

// Water between rows y1..y2: horizontal ripples, brighter along a glitter column.
void water(Canvas& cv, int y1, int y2, Rgba far, Rgba near, float glitter_x, Rgba glitter, uint32_t seed) {
    // Water replaces what is under it instead of blending, so painters call it after the sky,
    // clouds and sun to cut those off at the horizon.
    for (int y = y1; y <= y2; ++y) {
        float t = float(y - y1) / float(std::max(1, y2 - y1));
        float stretch = 0.02f + t * 0.05f;
        for (int x = 0; x < W; ++x) {
            // Along a row the noise advances slowly, 0.005 per pixel at the far edge and 0.0175 at
            // the near one, which draws the ripples out into horizontal streaks.
            float n = fbm(x * stretch * 0.25f, y * 0.35f / (0.3f + t), 4, seed);
            Rgba c = mix(far, near, t);
            float ripple = (n - 0.5f) * 0.16f;
            c.r = std::clamp(c.r + ripple, 0.f, 1.f), c.g = std::clamp(c.g + ripple, 0.f, 1.f),
            c.b = std::clamp(c.b + ripple, 0.f, 1.f);
            cv.at(x, y) = c;
            // A negative glitter_x leaves the glitter column out.
            if (glitter_x >= 0) {
                float spread = 30 + 160 * t;
                // The column widens from a spread of 30 pixels at the horizon to 190 at the near
                // edge, falling to about 37% at that distance from its centre. The noise factor
                // restricts it to ripple crests above 0.58.
                float g = std::exp(-std::pow((x - glitter_x) / spread, 2.f)) * smoothstep(0.58f, 0.8f, n);
                blend(cv, x, y, glitter, g);
            }
        }
    }
}

void glow(Canvas& cv, float cx, float cy, float radius, Rgba c) {
    for (int y = std::max(0, int(cy - radius)); y < std::min(H, int(cy + radius)); ++y)
        for (int x = std::max(0, int(cx - radius)); x < std::min(W, int(cx + radius)); ++x) {
            // Strength falls with the square of the remaining distance: halfway out it is 0.25,
            // and it reaches zero at the radius without a visible rim.
            float d = std::hypot(x - cx, y - cy) / radius;
            if (d < 1) blend(cv, x, y, c, (1 - d) * (1 - d));
        }
}

void stars(Canvas& cv, int x1, int y1, int x2, int y2, int count, uint32_t seed) {
    uint32_t s = seed;
    // A small generator of its own, relying on unsigned wraparound, so a seed gives the same stars
    // on each run. The upper 24 bits divided by 2^24 give a value from 0 up to, but not including,
    // 1.
    auto next = [&] { s = s * 1664525u + 1013904223u; return (s >> 8) / float(1 << 24); };
    for (int i = 0; i < count; ++i) {
        // Each star takes four draws in a fixed order: x, y, brightness, then radius. Adding or
        // reordering a draw moves all later stars.
        float x = x1 + next() * (x2 - x1), y = y1 + next() * (y2 - y1), b = 0.4f + 0.6f * next();
        fill_disc(cv, x, y, 0.6f + next() * 0.7f, rgb(230, 235, 255, b), 1);
    }
}

void make_sky(const std::filesystem::path& data) {
    Canvas cv(W, H, rgb(0, 0, 0));
    sky(cv, 0, 470, rgb(34, 92, 190), rgb(92, 158, 224), rgb(196, 224, 244), 0.55f);
    // This layer fades out only at row 500, below the horizon; the water drawn from row 471 covers
    // the overhang.
    clouds(cv, 170, 440, 0.5f, rgb(255, 255, 255), rgb(168, 182, 210), 21, 1.2f);
    clouds(cv, 20, 120, 0.36f, rgb(246, 250, 255), rgb(190, 204, 228), 33, 0.8f);
    water(cv, 471, H - 1, rgb(52, 112, 170), rgb(22, 70, 126), 300, rgb(255, 255, 240), 5);
    fill_rect(cv, 0, 470, W - 1, 470, rgb(210, 230, 246, 0.6f));
    save_jpeg(cv, data / "bg_sky01.jpg", 86);
}

void make_station(const std::filesystem::path& data) {
    Canvas cv(W, H, rgb(0, 0, 0));
    sky(cv, 0, 330, rgb(58, 46, 104), rgb(222, 124, 96), rgb(252, 204, 146), 0.58f);
    clouds(cv, 60, 200, 0.4f, rgb(255, 186, 150), rgb(120, 78, 118), 41, 1.4f);
    glow(cv, 560, 318, 170, rgb(255, 214, 150, 0.55f));
    fill_disc(cv, 560, 318, 26, rgb(255, 236, 190), 1.5f);
    // Covers the lower part of the sun, leaving it half set. It runs down to row 450 because the
    // platform's sloping edge starts as low as row 440 on the left.
    water(cv, 331, 450, rgb(200, 140, 130), rgb(86, 70, 110), 560, rgb(255, 220, 170), 9);
    // Far hills on the right.
    std::vector<std::pair<float, float>> hill;
    hill.push_back({600, 332});
    // The sine peaks at x = 725, 40 rows above the base, and is still about 24 rows up at the
    // right border, so the hill runs out of the picture.
    for (int x = 600; x <= 800; x += 10) hill.push_back({float(x), 332 - 40 * std::sin((x - 600) / 200.f * PI * 0.8f) - 6 * fbm(x * 0.05f, 1, 2, 3)});
    hill.push_back({800, 332});
    fill_polygon(cv, hill, rgb(70, 52, 86));
    // The platform, its edge line and tactile strip.
    fill_polygon(cv, {{0, 440}, {800, 408}, {800, 600}, {0, 600}}, rgb(92, 80, 92));
    fill_polygon(cv, {{0, 440}, {800, 408}, {800, 414}, {0, 447}}, rgb(214, 200, 190));
    fill_polygon(cv, {{0, 462}, {800, 428}, {800, 438}, {0, 474}}, rgb(200, 160, 70));
    for (int y = 475; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float n = fbm(x * 0.08f, y * 0.08f, 3, 17);
            blend(cv, x, y, rgb(40, 30, 44), (n - 0.5f) * 0.3f + 0.05f);
        }
    // The roof and its pillars, in shadow against the sky.
    fill_polygon(cv, {{0, 0}, {500, 0}, {460, 62}, {0, 96}}, rgb(40, 34, 52));
    fill_polygon(cv, {{0, 96}, {460, 62}, {460, 70}, {0, 106}}, rgb(70, 58, 80));
    // Row 80 is where the roof's lower edge lies at the right pillar, so both pillars reach the
    // roof despite its slope.
    for (float x : {110.f, 330.f}) fill_rect(cv, int(x), 80, int(x) + 13, 452, rgb(46, 38, 58));
    // A bench.
    fill_rect(cv, 168, 468, 300, 480, rgb(104, 70, 60));
    fill_rect(cv, 172, 444, 296, 456, rgb(110, 74, 62));
    for (int x : {178, 284}) fill_rect(cv, x, 456, x + 6, 504, rgb(50, 40, 50));
    // The name board on two posts.
    fill_rect(cv, 548, 384, 553, 432, rgb(60, 50, 62));
    fill_rect(cv, 676, 384, 681, 428, rgb(60, 50, 62));
    fill_round_rect(cv, 528, 340, 700, 392, 4, rgb(238, 232, 222));
    stroke_round_rect(cv, 528, 340, 700, 392, 4, rgb(90, 80, 100));
    Mask name = fitted_text_mask("しおみ", 30, 150, 34);
    // 614, 366 is the centre of the board. A mask of zero width leaves the board blank.
    if (name.w) draw_mask(cv, name, 614 - name.w / 2, 366 - name.h / 2, rgb(40, 40, 60));
    // Overhead wires.
    for (int i = 0; i < 2; ++i)
        for (int x = 0; x < W; ++x) {
            float y = 150 + i * 14 + 0.00012f * (x - 420.f) * (x - 420.f);
            blend(cv, x, int(y), rgb(40, 30, 50), 0.8f);
        }
    save_jpeg(cv, data / "bg_stn01.jpg", 86);
}

void make_beach(const std::filesystem::path& data) {
    Canvas cv(W, H, rgb(0, 0, 0));
    sky(cv, 0, 300, rgb(64, 132, 212), rgb(128, 186, 232), rgb(206, 228, 244), 0.6f);
    clouds(cv, 30, 200, 0.46f, rgb(255, 255, 255), rgb(196, 210, 232), 51, 1.6f);
    water(cv, 301, 500, rgb(60, 128, 178), rgb(40, 138, 168), 520, rgb(255, 255, 236), 13);
    fill_rect(cv, 0, 300, W - 1, 300, rgb(220, 236, 248, 0.7f));
    // Sand, with the wet band and the foam line following a slow curve.
    for (int x = 0; x < W; ++x) {
        // The curve swings between about 452 and 484 before the noise is added; the water, painted
        // down to row 500, therefore leaves no gap above the sand.
        float shore = 468 + 16 * std::sin(x / 800.f * PI * 1.6f) + 10 * (fbm(x * 0.01f, 2, 3, 7) - 0.5f);
        for (int y = int(shore); y < H; ++y) {
            float t = float(y - shore) / float(H - shore);
            Rgba sand = mix(rgb(212, 196, 158), rgb(232, 214, 172), t);
            float grain = (fbm(x * 0.4f, y * 0.4f, 2, 19) - 0.5f) * 0.05f;
            sand.r += grain, sand.g += grain, sand.b += grain;
            // The first 18 rows shade from wet to dry: 9 rows below the shore the two colours mix
            // equally.
            if (y - shore < 18) sand = mix(rgb(170, 160, 140), sand, (y - shore) / 18.f);
            cv.at(x, y) = sand;
        }
        // Drawn after the column's sand so the foam overlaps both sand and water, from 0.85 on the
        // shore row to about 0.21 three rows away.
        for (int dy = -3; dy <= 3; ++dy) blend(cv, x, int(shore) + dy, rgb(250, 252, 255), 0.85f * (1 - std::abs(dy) / 4.f));
    }
    save_jpeg(cv, data / "bg_sea01.jpg", 86);
}

void make_room(const std::filesystem::path& data) {
    Canvas cv(W, H, rgb(0, 0, 0));
    sky(cv, 0, 430, rgb(18, 22, 44), rgb(24, 28, 54), rgb(16, 18, 36), 0.5f);
    // The window on the left, away from the first columns of text: night sky,
    // stars and the moon.
    const int wx1 = 96, wy1 = 80, wx2 = 356, wy2 = 360;
    for (int y = wy1; y <= wy2; ++y)
        for (int x = wx1; x <= wx2; ++x) cv.at(x, y) = mix(rgb(14, 20, 54), rgb(34, 48, 96), float(y - wy1) / (wy2 - wy1));
    // Stars stop 60 rows above the sill, and the moon and hill come later to cover those behind
    // them.
    stars(cv, wx1, wy1, wx2, wy2 - 60, 60, 77);
    glow(cv, 170, 146, 70, rgb(200, 210, 255, 0.25f));
    fill_disc(cv, 170, 146, 22, rgb(236, 232, 206), 1.5f);
    fill_disc(cv, 162, 140, 5, rgb(214, 208, 184, 0.5f), 2);
    fill_polygon(cv, {{float(wx1), 318}, {180, 296}, {260, 312}, {float(wx2), 292}, {float(wx2), float(wy2)}, {float(wx1), float(wy2)}},
                 rgb(12, 16, 34));  // the dark hill outside
    // Frame and muntins.
    Rgba wood = rgb(34, 28, 34);
    // The frame follows the night view because the moon's glow reaches row 76, above the glass;
    // this bar hides the spill.
    fill_rect(cv, wx1 - 10, wy1 - 10, wx2 + 10, wy1 - 1, wood);
    fill_rect(cv, wx1 - 10, wy2 + 1, wx2 + 10, wy2 + 12, wood);
    fill_rect(cv, wx1 - 10, wy1, wx1 - 1, wy2, wood);
    fill_rect(cv, wx2 + 1, wy1, wx2 + 10, wy2, wood);
    fill_rect(cv, (wx1 + wx2) / 2 - 4, wy1, (wx1 + wx2) / 2 + 4, wy2, wood);
    fill_rect(cv, wx1, (wy1 + wy2) / 2 - 3, wx2, (wy1 + wy2) / 2 + 3, wood);
    // A glass wind chime hanging in the window, with its paper strip.
    fill_rect(cv, 290, wy1, 290, 118, rgb(150, 150, 170));
    fill_polygon(cv, {{276, 136}, {280, 120}, {290, 116}, {300, 120}, {304, 136}}, rgb(150, 190, 220, 0.75f));
    fill_rect(cv, 290, 136, 290, 150, rgb(150, 150, 170));
    fill_rect(cv, 285, 150, 295, 180, rgb(200, 120, 120, 0.85f));
    // A curtain on the right of the window, in folds.
    for (int x = wx2 - 20; x < wx2 + 70; ++x) {
        // One fold takes about 25 columns, so the 90 columns of curtain show between three and
        // four.
        float fold = 0.5f + 0.5f * std::sin((x - wx2) * 0.25f);
        for (int y = wy1 - 20; y < 420; ++y) blend(cv, x, y, mix(rgb(40, 34, 58), rgb(64, 54, 86), fold), 0.95f);
    }
    // Tatami floor, moonlight falling on it.
    for (int y = 430; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float t = (y - 430) / 170.f;
            Rgba c = mix(rgb(48, 50, 40), rgb(30, 30, 26), t);
            // The noise changes 15 times faster across than down, giving fine streaks that run
            // towards the viewer.
            float weave = (fbm(x * 0.9f, y * 0.06f, 2, 29) - 0.5f) * 0.04f;
            c.r += weave, c.g += weave, c.b += weave;
            cv.at(x, y) = c;
        }
    for (int y : {470, 540}) fill_rect(cv, 0, y, W - 1, y + 2, rgb(24, 24, 20));
    // Hides the seam where the wall gradient meets the floor at row 430.
    fill_rect(cv, 0, 428, W - 1, 431, rgb(30, 26, 30));
    // Starts at the window's own width, 96 to 356, and slants right as it nears the viewer; the
    // low alpha lets the mats show through.
    fill_polygon(cv, {{96, 432}, {356, 432}, {470, 600}, {110, 600}}, rgb(150, 160, 210, 0.12f));
    // A low desk with a lamp that is off and an old box.
    fill_rect(cv, 470, 392, 720, 406, rgb(40, 30, 28));
    for (int x : {482, 700}) fill_rect(cv, x, 406, x + 10, 468, rgb(30, 24, 24));
    fill_polygon(cv, {{640, 392}, {650, 352}, {690, 352}, {700, 392}}, rgb(52, 48, 62));
    fill_round_rect(cv, 520, 376, 570, 391, 3, rgb(62, 54, 48));
    save_jpeg(cv, data / "bg_room1.jpg", 86);
}

void make_dawn(const std::filesystem::path& data) {
    Canvas cv(W, H, rgb(0, 0, 0));
    sky(cv, 0, 360, rgb(36, 40, 96), rgb(196, 120, 140), rgb(255, 196, 140), 0.62f);
    clouds(cv, 90, 240, 0.3f, rgb(255, 190, 170), rgb(110, 80, 120), 61, 2.4f);
    glow(cv, 380, 360, 220, rgb(255, 210, 150, 0.45f));
    fill_disc(cv, 380, 362, 38, rgb(255, 236, 196), 1.5f);
    water(cv, 361, H - 1, rgb(120, 96, 130), rgb(30, 30, 62), 380, rgb(255, 220, 170), 23);
    // The cape and its lighthouse in silhouette.
    std::vector<std::pair<float, float>> cape{{560, 362}};
    // The ground climbs 70 rows by x = 720 and then stays level apart from the noise. At the
    // tower's left foot it is already above row 298, so the tower stands in it without a gap.
    for (int x = 560; x <= 800; x += 8) cape.push_back({float(x), 362 - 70 * smoothstep(560, 720, float(x)) - 8 * fbm(x * 0.04f, 3, 3, 5)});
    cape.push_back({800, 440});
    cape.push_back({640, 420});
    fill_polygon(cv, cape, rgb(30, 24, 44));
    Rgba tower = rgb(40, 32, 52);
    fill_polygon(cv, {{706, 298}, {714, 214}, {734, 214}, {742, 298}}, tower);
    fill_rect(cv, 708, 200, 740, 214, tower);
    fill_polygon(cv, {{706, 200}, {724, 184}, {742, 200}}, tower);
    // Centred in the lamp room, rows 200 to 214, and drawn last so the light lies over the dark
    // tower.
    glow(cv, 724, 207, 30, rgb(255, 236, 180, 0.6f));
    save_jpeg(cv, data / "bg_dawn1.jpg", 86);
}

}  // namespace

void make_backgrounds(const std::filesystem::path& data) {
    // Each painter starts its own canvas and writes its own file, so their order does not matter.
    make_sky(data);
    make_station(data);
    make_beach(data);
    make_room(data);
    make_dawn(data);
}

}  // namespace make_game
