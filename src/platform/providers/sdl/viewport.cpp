// viewport.cpp — letterboxing and the pointer's way back to game pixels.
#include "platform/providers/sdl/viewport.h"

#include <cstdint>

namespace {

// a / b rounded towards minus infinity (b > 0), so that positions left of or
// above the picture keep going down one by one.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

Viewport fit_viewport(int game_w, int game_h, int out_w, int out_h) {
    if (game_w <= 0 || game_h <= 0 || out_w <= 0 || out_h <= 0) return Viewport{};
    Viewport v;
    // Compare out_w / out_h with game_w / game_h without dividing.
    if (int64_t(out_w) * game_h >= int64_t(out_h) * game_w) {
        // Wider than the game: full height, bars left and right.
        v.h = out_h;
        v.w = int((int64_t(game_w) * out_h * 2 + game_h) / (int64_t(game_h) * 2));
    } else {
        // Taller: full width, bars above and below.
        v.w = out_w;
        v.h = int((int64_t(game_h) * out_w * 2 + game_w) / (int64_t(game_w) * 2));
    }
    if (v.w > out_w) v.w = out_w;
    if (v.h > out_h) v.h = out_h;
    if (v.w < 1) v.w = 1;
    if (v.h < 1) v.h = 1;
    v.x = (out_w - v.w) / 2;
    v.y = (out_h - v.h) / 2;
    return v;
}

bool viewport_whole_multiple(const Viewport& view, int game_w, int game_h) {
    if (game_w <= 0 || game_h <= 0 || view.w < game_w) return false;
    const int k = view.w / game_w;
    return view.w == k * game_w && view.h == k * game_h;
}

int render_scale_for(int game_w, int game_h, int screen_w, int screen_h, int max_k) {
    const Viewport full = fit_viewport(game_w, game_h, screen_w, screen_h);
    if (full.w <= 0 || max_k < 1) return 1;
    int k = 1;
    while (k < max_k && (int64_t(k) * game_w < full.w || int64_t(k) * game_h < full.h)) ++k;
    return k;
}

int frame_reduction_for(const Viewport& view, int frame_w, int frame_h, int max_r) {
    if (view.w <= 0 || view.h <= 0 || frame_w <= 0 || frame_h <= 0) return 1;
    for (int r = max_r; r >= 2; --r)
        if (frame_w % r == 0 && frame_h % r == 0 && int64_t(view.w) * r <= frame_w && int64_t(view.h) * r <= frame_h)
            return r;
    return 1;
}

void map_pointer(const PointerMap& m, int wx, int wy, int* gx, int* gy) {
    int x = wx, y = wy;
    if (m.window_w > 0 && m.window_h > 0 && m.view.w > 0 && m.view.h > 0) {
        // Client units to drawable pixels, then drawable pixels to game pixels.
        const int64_t dx = floor_div(int64_t(wx) * m.out_w, m.window_w);
        const int64_t dy = floor_div(int64_t(wy) * m.out_h, m.window_h);
        x = int(floor_div((dx - m.view.x) * m.game_w, m.view.w));
        y = int(floor_div((dy - m.view.y) * m.game_h, m.view.h));
        const bool inside = wx >= 0 && wy >= 0 && wx < m.window_w && wy < m.window_h;
        if (inside) {
            x = clamp(x, 0, m.game_w - 1);
            y = clamp(y, 0, m.game_h - 1);
        }
    }
    if (gx) *gx = x;
    if (gy) *gy = y;
}
