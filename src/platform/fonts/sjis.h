// sjis.h — stepping through Shift-JIS (code page 932) text and converting it.
#pragma once

#include <cstdint>
#include <string>

// One character of Shift-JIS text. code is the byte (0x00XX) or the lead and
// trail pair (lead << 8 | trail); 0 when the bytes draw nothing (a control
// byte, a byte that starts no character, or a lead byte without its trail).
struct SjisChar {
    uint16_t code = 0;
    int length = 1;  // bytes consumed, at least 1 while end > p
};

// The character at p; p < end.
SjisChar sjis_next(const unsigned char* p, const unsigned char* end);

// The Unicode scalar of a character code from sjis_next, or 0 when code page
// 932 assigns none.
uint32_t sjis_to_unicode(uint16_t code);

// A zero-terminated Shift-JIS string as UTF-8; bytes that do not convert are
// left out.
std::string sjis_to_utf8(const char* text);

// Whether a character code stands for a full-width (two-byte) character.
inline bool sjis_is_wide(uint16_t code) { return code > 0xFF; }
