// vertical_forms.cpp — one character shaped top to bottom through HarfBuzz over
// the face the font already has open.
#include "platform/fonts/vertical_forms.h"

#include <hb-ft.h>
#include <hb.h>

namespace {

// Japanese faces keep their vertical alternates under the kana and Han
// scripts; punctuation shaped as "common" would find none in some faces.
hb_script_t script_for(hb_buffer_t* buffer) {
    hb_buffer_guess_segment_properties(buffer);
    const hb_script_t guessed = hb_buffer_get_script(buffer);
    if (guessed == HB_SCRIPT_COMMON || guessed == HB_SCRIPT_INHERITED || guessed == HB_SCRIPT_UNKNOWN)
        return HB_SCRIPT_HIRAGANA;
    return guessed;
}

}  // namespace

VerticalShaper::~VerticalShaper() {
    if (font_) hb_font_destroy(font_);
}

uint32_t VerticalShaper::vertical_glyph(FT_Face face, uint32_t codepoint) {
    if (!face || codepoint == 0) return 0;
    if (!font_) font_ = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_codepoints(buffer, &codepoint, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_buffer_set_script(buffer, script_for(buffer));
    static const hb_feature_t features[] = {
        {HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('v', 'r', 't', '2'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(font_, buffer, features, 2);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const uint32_t glyph = count == 1 ? info[0].codepoint : FT_Get_Char_Index(face, codepoint);
    hb_buffer_destroy(buffer);
    return glyph;
}
