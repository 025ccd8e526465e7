// vertical_forms.h — the glyph a face draws for a character set in a vertical
// line, chosen by shaping it top to bottom with the OpenType features for
// vertical alternates (vert, vrt2).
#pragma once

#include <cstdint>

#include "platform/fonts/font_faces.h"

struct hb_font_t;

// The shaping font over one FreeType face, made at its first use.
class VerticalShaper {
public:
    VerticalShaper() = default;
    VerticalShaper(const VerticalShaper&) = delete;
    VerticalShaper& operator=(const VerticalShaper&) = delete;
    ~VerticalShaper();

    // The index of the face's vertical form of codepoint, or of its ordinary
    // glyph where the face has none; 0 when the face lacks the character.
    uint32_t vertical_glyph(FT_Face face, uint32_t codepoint);

private:
    hb_font_t* font_ = nullptr;
};
