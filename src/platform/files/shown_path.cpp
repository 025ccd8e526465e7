// shown_path.cpp — a path as a message line echoes it: paths are bytes and
// may be as long as the system allows, so a line shows the first 300
// characters and marks the cut, never splitting a UTF-8 sequence.
#include <cstring>

#include "platform/kit.h"

namespace {

constexpr char ellipsis[] = "\xE2\x80\xA6";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that starts at p (at most left bytes), or 1
// when no whole, well-formed sequence starts there: such a byte stands alone.
size_t character_bytes(const unsigned char* p, size_t left) {
    size_t n = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) n = 4;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if (!is_continuation(p[i])) return 1;
    return n;
}

}  // namespace

KitShownPath kit_shown_path(const char* path) {
    KitShownPath shown{};
    if (!path) return shown;
    const auto* p = reinterpret_cast<const unsigned char*>(path);
    const size_t size = std::strlen(path);
    size_t at = 0;
    for (int characters = 0; at < size && characters < KIT_SHOWN_PATH_CHARACTERS; ++characters)
        at += character_bytes(p + at, size - at);
    std::memcpy(shown.text, path, at);
    if (at < size) std::memcpy(shown.text + at, ellipsis, sizeof ellipsis);
    return shown;
}
