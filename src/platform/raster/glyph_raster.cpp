// glyph_raster.cpp — FreeType outlines to one-bit or 8x8-supersampled coverage.
#include "platform/raster/glyph_raster.h"

#include "platform/kit.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>

namespace {

constexpr int SUPERSAMPLE = 8;

bool anti_aliased(const RasterFont& font) { return font.type != 0; }
int raster_scale(const RasterFont& font) { return anti_aliased(font) ? SUPERSAMPLE : 1; }

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The face has a regular weight only, so heavier weights are made by widening
// the outline: by an em/24 at weight 700, in proportion above 400.
FT_Pos embolden_strength(const RasterFont& font) {
    if (font.weight <= 400) return 0;
    long em_px = long(font.size) * font.k * raster_scale(font);
    return FT_Pos((font.weight - 400) * em_px * 64 / (300 * 24));
}

bool render_mono(const RasterFont& font, FT_UInt index) {
    FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
    if (anti_aliased(font)) flags |= FT_LOAD_NO_HINTING;  // 8x the size needs no grid fitting
    if (FT_Load_Glyph(font.face, index, flags) != 0) return false;
    FT_GlyphSlot slot = font.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (FT_Pos s = embolden_strength(font)) FT_Outline_Embolden(&slot->outline, s);
    return FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
}

bool bit_at(const FT_Bitmap& b, int x, int y) {
    const unsigned char* row = b.buffer + long(y) * b.pitch;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Counts the set sub-pixels of the rendered bitmap into output pixels of
// `scale` x `scale` sub-pixels, keeping their place relative to the origin.
void collect_coverage(const FT_GlyphSlot slot, int scale, GlyphBitmap& g) {
    const FT_Bitmap& b = slot->bitmap;
    int sw = int(b.width), sh = int(b.rows);
    if (sw <= 0 || sh <= 0 || !b.buffer) return;
    int sx0 = slot->bitmap_left, sy0 = -slot->bitmap_top;  // sub-pixel top-left, y down from the baseline
    int x0 = floor_div(sx0, scale), y0 = floor_div(sy0, scale);
    g.left = x0;
    g.top = y0;
    g.w = floor_div(sx0 + sw - 1, scale) - x0 + 1;
    g.h = floor_div(sy0 + sh - 1, scale) - y0 + 1;
    g.cover.assign(size_t(g.w) * g.h, 0);
    int per_sample = COVERAGE_FULL / (scale * scale);
    for (int y = 0; y < sh; ++y) {
        uint8_t* out = &g.cover[size_t(floor_div(sy0 + y, scale) - y0) * g.w];
        for (int x = 0; x < sw; ++x) {
            if (bit_at(b, x, y)) out[floor_div(sx0 + x, scale) - x0] += per_sample;
        }
    }
}

// The edge of type 35: the glyph's coverage dilated by one pixel of the
// program's (r = k of the image's) in every direction; the image grows by r
// on each side.
void add_edge(GlyphBitmap& g, int r) {
    int w = g.w + 2 * r, h = g.h + 2 * r;
    std::vector<uint8_t> cover(size_t(w) * h, 0), edge(size_t(w) * h, 0);
    for (int y = 0; y < g.h; ++y) {
        std::copy_n(&g.cover[size_t(y) * g.w], g.w, &cover[size_t(y + r) * w + r]);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t m = 0;
            for (int dy = std::max(0, y - r); dy <= std::min(h - 1, y + r); ++dy) {
                for (int dx = std::max(0, x - r); dx <= std::min(w - 1, x + r); ++dx) {
                    m = std::max(m, cover[size_t(dy) * w + dx]);
                }
            }
            edge[size_t(y) * w + x] = m;
        }
    }
    g.left -= r;
    g.top -= r;
    g.w = w;
    g.h = h;
    g.cover = std::move(cover);
    g.edge = std::move(edge);
}

int advance_of(const RasterFont& font, FT_UInt index, bool wide) {
    FT_Fixed units = 0;
    if (index == 0 || FT_Get_Advance(font.face, index, FT_LOAD_NO_SCALE, &units) != 0) {
        return wide ? font.size : font.size / 2;
    }
    long upem = std::max<long>(1, font.face->units_per_EM);
    return int((long(units) * font.size + upem / 2) / upem);
}

}  // namespace

bool raster_font_open(RasterFont& font, const FontFile& file, int size, int weight, int type, int k) {
    font = RasterFont{};
    FT_Face face = nullptr;
    if (!faces_library() || FT_New_Face(faces_library(), file.path.c_str(), file.index, &face) != 0) return false;
    font.face = face;
    font.size = size;
    font.weight = weight;
    font.type = type;
    font.k = std::max(1, k);
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(size * font.k * raster_scale(font))) != 0) {
        raster_font_close(font);
        return false;
    }
    long upem = std::max<long>(1, face->units_per_EM);
    font.ascent = int((long(face->ascender) * size + upem / 2) / upem);
    return true;
}

void raster_font_close(RasterFont& font) {
    if (font.face) FT_Done_Face(font.face);
    font.face = nullptr;
}

GlyphBitmap raster_glyph(const RasterFont& font, uint32_t codepoint, bool wide) {
    if (!font.face) return GlyphBitmap{};
    return raster_glyph_index(font, FT_Get_Char_Index(font.face, codepoint), wide);
}

GlyphBitmap raster_glyph_index(const RasterFont& font, uint32_t index, bool wide) {
    GlyphBitmap g;
    if (!font.face) return g;
    g.advance = advance_of(font, index, wide);
    if (index == 0 || !render_mono(font, index)) return g;
    collect_coverage(font.face->glyph, raster_scale(font), g);
    if (font.type == KIT_FONT_AA_EDGE && g.w > 0) add_edge(g, font.k);
    return g;
}
