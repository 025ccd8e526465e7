// shift_jis.h — Shift-JIS (code page 932) bytes from UTF-8 text, for the
// Japanese that tests, benchmarks and tools write as their inputs and
// expectations (scripts, save lines, labels). Sources are UTF-8 and the build
// sets no execution charset, so such text is converted where it is used;
// literals of raw bytes ("\x81\xA1") are bytes already and need no call.
#pragma once

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The Shift-JIS form of a UTF-8 text. A character Shift-JIS cannot spell is a
// fault of the caller's own text: it is reported and the process stops.
inline std::string sjis(std::string_view utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "sjis: the C library has no UTF-8 to CP932 conversion\n");
        std::abort();
    }
    std::string out(utf8.size() + 1, '\0');  // never longer than the UTF-8 it comes from
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = out.data();
    size_t to_left = out.size();
    const size_t result = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    if (result == size_t(-1)) {
        std::fprintf(stderr, "sjis: \"%.*s\" cannot be written in Shift-JIS (from byte %zu)\n",
                     int(utf8.size()), utf8.data(), utf8.size() - in_left + 1);
        std::abort();
    }
    out.resize(out.size() - to_left);
    return out;
}
