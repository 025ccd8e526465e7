// font_lookup_packed.cpp — a face found among the fonts packed with the page
// (the web build has no installed fonts). tools/build-web.sh packs them under
// /fonts with a list, one face a line: family, tab, file name, tab, index.
// A family the list lacks falls back to its first face, as the desktop falls
// back to an installed Japanese gothic.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fonts/font_faces.h"

namespace {

constexpr const char* packed_fonts = "/fonts/";
constexpr const char* packed_list = "/fonts/faces.txt";

struct PackedFace {
    std::string family;
    FontFile file;
};

std::vector<PackedFace> read_list() {
    std::vector<PackedFace> faces;
    FILE* f = std::fopen(packed_list, "r");
    if (!f) return faces;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t tab1 = text.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : text.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || tab1 == 0) continue;
        const std::string name = text.substr(tab1 + 1, tab2 - tab1 - 1);
        if (name.empty() || name.find('/') != std::string::npos) continue;  // a name, never a path
        faces.push_back({text.substr(0, tab1), {packed_fonts + name, std::atoi(text.c_str() + tab2 + 1)}});
    }
    std::fclose(f);
    return faces;
}

}  // namespace

std::optional<FontFile> lookup_face(const std::string& family) {
    static const std::vector<PackedFace> faces = read_list();
    if (faces.empty()) return std::nullopt;
    for (const PackedFace& face : faces) {
        if (strcasecmp(face.family.c_str(), family.c_str()) == 0) return face.file;
    }
    return faces.front().file;
}
