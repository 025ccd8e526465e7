// fonts_internal.h — a look inside the font part for tests and benchmarks.
#pragma once

#include <cstdint>

#include "platform/kit.h"
#include "platform/kit_internal.h"

// Stands for the default font where a font handle is taken below.
constexpr int FONT_DEFAULT = 0;

struct GlyphView {
    const Surface* image = nullptr;  // null for a character without ink
    int left = 0, top = 0;           // image top-left relative to the pen and the baseline
    int advance = 0;
};

// The image a font draws for one character code (see sjis_next), composed in
// the given colours; the same cached image the text operations blit.
GlyphView font_glyph(int font, uint16_t code, KitColor color, KitColor edge);
// Pixels from the top of the cell to the baseline; -1 for an invalid font.
int font_ascent(int font);
// Characters rasterised so far by a font (a cache hit adds none).
int font_rasterised_count(int font);
// Characters shaped for vertical setting so far by a font (each once).
int font_shaped_count(int font);
