// font_faces.h — finding a face by name and the FreeType library it is opened with.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>

struct FontFile {
    std::string path;
    int index = 0;  // face within a collection
};

// Starts and ends the FreeType library; faces opened in between must be
// closed before faces_shutdown.
bool faces_init();
void faces_shutdown();
FT_Library faces_library();

// The file of a family (UTF-8) through fontconfig. A family the system does
// not have falls back to an installed Japanese gothic whose metrics match the
// one the program's scripts are written for; nullopt when there is none.
std::optional<FontFile> find_face(const std::string& family);

// The lookup behind find_face, done afresh on every call: fontconfig on the
// desktop (font_lookup_fontconfig.cpp), the fonts packed with the page in the
// web build (font_lookup_packed.cpp).
std::optional<FontFile> lookup_face(const std::string& family);
