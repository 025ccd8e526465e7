// glyph_raster.h — one character of a font as coverage, by the kit's font types.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fonts/font_faces.h"

// Coverage is counted in 64ths: type 0 gives 0 or 64, types 34 and 35 the
// number of the 64 sub-pixels of an 8x8 block that the glyph covers.
constexpr int COVERAGE_FULL = 64;

// A font at render scale k is rasterised at k times its size: the image, its
// place and its edge are in those pixels, while the advance and the ascent
// (what lays out text) stay in the program's pixels, as at k = 1.
struct GlyphBitmap {
    int left = 0, top = 0;  // the image's top-left relative to the pen and the baseline (kit pixels)
    int w = 0, h = 0;
    int advance = 0;             // pixels the pen moves on (the program's pixels)
    std::vector<uint8_t> cover;  // w * h glyph coverage
    std::vector<uint8_t> edge;   // w * h edge coverage (type 35), else empty
};

struct RasterFont {
    FT_Face face = nullptr;
    int size = 0;     // em height in pixels
    int weight = 0;   // 100..900
    int type = 0;     // 0, 34 or 35
    int ascent = 0;   // pixels from the top of the cell to the baseline
    int k = 1;        // render scale: the images are drawn at k x size
};

// Opens the face at the font's size times k; false when FreeType cannot.
bool raster_font_open(RasterFont& font, const FontFile& file, int size, int weight, int type, int k = 1);
void raster_font_close(RasterFont& font);

// Rasterises one character; an empty image (w == 0) for a character the face
// lacks or that has no ink, with the advance it still takes.
GlyphBitmap raster_glyph(const RasterFont& font, uint32_t codepoint, bool wide);
// The same for a glyph of the face by its index (a form chosen by shaping).
GlyphBitmap raster_glyph_index(const RasterFont& font, uint32_t index, bool wide);
