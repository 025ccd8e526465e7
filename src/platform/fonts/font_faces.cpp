// font_faces.cpp — the FreeType library and the remembered lookups of faces.
#include "platform/fonts/font_faces.h"

#include <map>

namespace {

FT_Library library = nullptr;

}  // namespace

bool faces_init() {
    if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
    return library != nullptr;
}

void faces_shutdown() {
    if (library) FT_Done_FreeType(library);
    library = nullptr;
}

FT_Library faces_library() { return library; }

std::optional<FontFile> find_face(const std::string& family) {
    // The installed fonts do not change while the program runs, and a lookup
    // costs milliseconds while the default font is re-created per ruby character.
    static std::map<std::string, std::optional<FontFile>> known;
    auto it = known.find(family);
    if (it == known.end()) it = known.emplace(family, lookup_face(family)).first;
    return it->second;
}
