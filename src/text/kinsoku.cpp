// kinsoku.cpp — the line-breaking classes by Shift-JIS code.
#include "text/kinsoku.h"

#include <algorithm>
#include <initializer_list>

#include "text/glyph.h"

namespace {

// Both bytes must match: with trail 0x41 listed, 0x81 0x41 (、) passes, but a half-width A, whose
// lead is 0x41, does not.
bool in_row_81(const ScriptCell& c, std::initializer_list<int> trails) {
    return c.lead == 0x81 && std::find(trails.begin(), trails.end(), c.trail) != trails.end();
}

}  // namespace

bool never_starts_column(const ScriptCell& c) {
    // ’ ” ） 〕 ］ ｝ 〉 》 」 』 】
    if (in_row_81(c, {0x66, 0x68, 0x6A, 0x6C, 0x6E, 0x70, 0x72, 0x74, 0x76, 0x78, 0x7A})) return true;
    // 、 。 ， ． ・ ： ； ？ ！
    if (in_row_81(c, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49})) return true;
    // ヽ ヾ ゝ ゞ 々 ー ‐ ～
    if (in_row_81(c, {0x52, 0x53, 0x54, 0x55, 0x58, 0x5B, 0x5D, 0x60})) return true;
    // Small kana have lead byte 0x82 or 0x83, out of reach of the 0x81 lists above, so their glyph
    // class decides.
    return glyph_class(c) == GlyphClass::small_kana;
}

bool never_ends_column(const ScriptCell& c) {
    // ‘ “ （ 〔 ［ ｛ 〈 《 「 『 【
    return in_row_81(c, {0x65, 0x67, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x77, 0x79});
}

bool hangs_below_column(const ScriptCell& c) { return in_row_81(c, {0x41, 0x42}); }

// Both cells must hold the same character: … after … is true, ‥ after … is false.
bool inseparable(const ScriptCell& before, const ScriptCell& c) {
    // ― … ‥
    return in_row_81(c, {0x5C, 0x63, 0x64}) && cell_is(before, c.lead, c.trail);
}
