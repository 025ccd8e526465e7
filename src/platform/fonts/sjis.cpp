// sjis.cpp — Shift-JIS stepping and conversion through the C library's iconv.
#include "platform/fonts/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/kit.h"

namespace {

bool is_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// Single bytes that stand for a character: printable ASCII and the half-width katakana.
bool is_single(unsigned b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }

// Converts in bytes to out with a converter opened once per direction; the
// encodings involved keep no shift state, so one converter serves every call.
size_t convert(const char* to, iconv_t& cd, const char* in, size_t in_len, char* out, size_t out_len) {
    if (cd == iconv_t(-1)) cd = iconv_open(to, "CP932");
    // A C library without code page 932 (the web build's) still knows plain
    // Shift-JIS, which covers every character of JIS X 0208.
    if (cd == iconv_t(-1)) cd = iconv_open(to, "SHIFT_JIS");
    if (cd == iconv_t(-1)) return size_t(-1);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = out_len;
    if (iconv(cd, &src, &in_len, &dst, &left) == size_t(-1)) return size_t(-1);
    return out_len - left;
}

}  // namespace

SjisChar sjis_next(const unsigned char* p, const unsigned char* end) {
    unsigned b = p[0];
    if (is_lead(b)) {
        if (end - p < 2 || p[1] == 0) return {0, 1};  // a lone lead byte at the end
        if (!is_trail(p[1])) return {0, 1};           // the next byte starts over
        return {uint16_t(b << 8 | p[1]), 2};
    }
    return {uint16_t(is_single(b) ? b : 0), 1};
}

uint32_t sjis_to_unicode(uint16_t code) {
    static iconv_t cd = iconv_t(-1);
    if (code == 0) return 0;
    char in[2];
    size_t in_len = 0;
    if (code > 0xFF) in[in_len++] = char(code >> 8);
    in[in_len++] = char(code & 0xFF);
    uint32_t out[2] = {0, 0};
    size_t n = convert("UTF-32LE", cd, in, in_len, reinterpret_cast<char*>(out), sizeof out);
    if (n != 4) return 0;
    uint32_t u = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(out);
    for (int i = 3; i >= 0; --i) u = u << 8 | b[i];
    return u;
}

std::string sjis_to_utf8(const char* text) {
    static iconv_t cd = iconv_t(-1);
    std::string result;
    if (!text) return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    while (p < end) {
        SjisChar c = sjis_next(p, end);
        if (c.code != 0) {
            char out[8];
            size_t n = convert("UTF-8", cd, reinterpret_cast<const char*>(p), size_t(c.length), out, sizeof out);
            if (n != size_t(-1)) result.append(out, n);
        }
        p += c.length;
    }
    return result;
}

int kit_sjis_to_utf8(const char* sjis, char* out, int size) {
    if (!out || size <= 0) return 0;
    const std::string text = sjis_to_utf8(sjis);
    // Cut before the last whole character that fits (a continuation byte is 10xxxxxx).
    size_t n = std::min(text.size(), size_t(size - 1));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return int(n);
}
