// labels.cpp — button labels drawn with the kit's own fonts: the text is drawn
// white on a black surface of the headless kit and read back as coverage.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "harness/shift_jis.h"
#include "make_game.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

namespace make_game {

namespace {

// The two flags differ when the kit starts but draws no text: started then still obliges
// stop_labels to call kit_end, while available keeps text_mask from drawing.
bool started = false;
bool available = false;
std::map<int, int> fonts;  // size -> handle

// A handle is made on the first request for a size and kept until stop_labels. A negative handle
// is kept too, so a size that failed is not tried again.
int font_of_size(int size) {
    auto it = fonts.find(size);
    if (it != fonts.end()) return it->second;
    int handle = kit_create_font(sjis("ＭＳ ゴシック").c_str(), size, 5, KIT_FONT_AA);
    fonts[size] = handle;
    return handle;
}

}  // namespace

void start_labels() {
    headless_reset();
    started = kit_init() == 0;
    if (!started) return;
    kit_set_premultiplied_glyphs(0);
    // A probe: the fonts are there when a label leaves ink on a surface.
    available = true;
    // text_mask returns an empty mask while the flag is false, so the flag has to be raised before
    // the probe and is then replaced by the probe's result.
    Mask probe = text_mask("あ", 20);
    available = probe.w > 0;
    if (!available) std::printf("  (the kit draws no text yet: pictures are made without labels)\n");
}

void stop_labels() {
    // Fonts go before kit_end, and the map is emptied so that a later start_labels does not hand
    // out handles from the ended session.
    for (auto& [size, handle] : fonts) kit_delete_font(handle);
    fonts.clear();
    if (started) kit_end();
    started = available = false;
}

bool labels_available() { return available; }

Mask text_mask(const char* utf8, int size) {
    Mask m;
    if (!available) return m;
    const std::string text = sjis(utf8);
    int font = font_of_size(size);
    // The width allows a full size per Shift-JIS byte, so a two-byte character gets twice its
    // size. "あ" at size 20 is two bytes and gets a 56 by 56 surface. The text starts 8 pixels in,
    // which leaves room for ink left of or above the origin.
    int sw = size * int(text.size()) + 16, sh = size * 2 + 16;
    int surface = kit_make_surface(sw, sh, 0);
    if (font < 0 || surface < 0) return m;
    kit_set_draw_target(surface);
    kit_clear_draw_target();
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_set_draw_brightness(255, 255, 255);
    kit_draw_text_font(8, 8, kit_color(255, 255, 255), font, "%s", text.c_str());
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(surface, &w, &h);
    // The box starts inside out, so the first inked pixel sets all four sides. x2 still at -1
    // after the scan means there was no ink, and the mask stays empty.
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    std::vector<float> cov(size_t(w) * h, 0.f);
    for (int y = 0; px && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // White text on black has equal colour channels, so one of them serves as the
            // coverage.
            float k = ((px[size_t(y) * w + x] >> 16) & 255) / 255.f;
            cov[size_t(y) * w + x] = k;
            if (k > 0) x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    if (x2 >= 0) {
        m.w = x2 - x1 + 1, m.h = y2 - y1 + 1;
        m.k.resize(size_t(m.w) * m.h);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) m.k[size_t(y) * m.w + x] = cov[size_t(y + y1) * w + x + x1];
    }
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_delete_image(surface);
    return m;
}

// Each size is drawn in full and measured by its ink, from max_size downwards. A mask without ink
// ends the search at once, since smaller sizes would not help. If even size 8 is too big, the
// result is empty and draw_label draws nothing.
Mask fitted_text_mask(const char* utf8, int max_size, int max_w, int max_h) {
    for (int size = max_size; size >= 8; --size) {
        Mask m = text_mask(utf8, size);
        if (m.w == 0) return m;
        if (m.w <= max_w && m.h <= max_h) return m;
    }
    return {};
}

void draw_mask(Canvas& cv, const Mask& m, int x, int y, const Rgba& c) {
    for (int yy = 0; yy < m.h; ++yy)
        for (int xx = 0; xx < m.w; ++xx) blend(cv, x + xx, y + yy, c, m.at(xx, yy));
}

void draw_label(Canvas& cv, const char* utf8, int x1, int y1, int x2, int y2, int max_size,
                const Rgba& c) {
    constexpr int margin = 3;
    // Both corners are inclusive, hence the + 1: x1 = 0 and x2 = 99 give 100 pixels, less 3 on
    // each side, so 94 for the text.
    int bw = x2 - x1 + 1 - 2 * margin, bh = y2 - y1 + 1 - 2 * margin;
    Mask m = fitted_text_mask(utf8, max_size, bw, bh);
    if (m.w == 0) return;
    int x = x1 + margin + (bw - m.w) / 2, y = y1 + margin + (bh - m.h) / 2;
    // A soft dark shadow first, kept inside the rectangle, then the ink.
    for (int yy = 0; yy < m.h; ++yy)
        for (int xx = 0; xx < m.w; ++xx)
            if (x + xx + 1 <= x2 && y + yy + 1 <= y2) blend(cv, x + xx + 1, y + yy + 1, rgb(0, 0, 0, 0.6f), m.at(xx, yy));
    draw_mask(cv, m, x, y, c);
}

}  // namespace make_game
