// font_lookup_fontconfig.cpp — a face found among the installed fonts through fontconfig.
#include <fontconfig/fontconfig.h>

#include "platform/fonts/font_faces.h"

namespace {

// Japanese gothic faces with full-width glyphs one em wide, the first one
// installed taking the place of a family the system lacks.
const char* const fallback_families[] = {
    "IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP", "TakaoGothic", "VL Gothic",
};

bool family_matches(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
    }
    return false;
}

bool covers_kana(FcPattern* font) {
    FcCharSet* chars = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, 0x3042);
}

// fontconfig always answers with its best match, often an unrelated face, so
// the match counts only when it is the family asked for (or, with an empty
// family, any face that can set Japanese).
std::optional<FontFile> match(const std::string& family, bool any_japanese) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) return std::nullopt;
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    bool wanted = any_japanese ? covers_kana(font) : family_matches(font, family);
    if (wanted && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(font);
    return found;
}

}  // namespace

std::optional<FontFile> lookup_face(const std::string& family) {
    if (!family.empty()) {
        if (auto f = match(family, false)) return f;
    }
    for (const char* fallback : fallback_families) {
        if (auto f = match(fallback, false)) return f;
    }
    return match("", true);
}

