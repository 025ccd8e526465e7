// bmp_writer.cpp — a rectangle of the draw target as a 24-bit BMP picture,
// in memory or written to a file (replaced whole, never left half written);
// what lies outside the target comes out black. At a render scale k > 1 the
// picture keeps the program's size: each of its pixels is the mean of the
// k x k block of the target's that shows it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/raster/raster.h"

namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

constexpr int BMP_HEADER_BYTES = 14 + 40;
// Keeps a picture's byte count well inside a 32-bit size.
constexpr int BMP_MAX_SIDE = 16384;

int bmp_row_bytes(int w) { return (w * 3 + 3) & ~3; }

void write_bmp_headers(uint8_t* out, int w, int h) {
    uint32_t image_bytes = uint32_t(bmp_row_bytes(w)) * uint32_t(h);
    std::memset(out, 0, BMP_HEADER_BYTES);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, BMP_HEADER_BYTES + image_bytes);  // file size
    put32(out + 10, BMP_HEADER_BYTES);               // offset of the pixel rows
    put32(out + 14, 40);                             // information header size
    put32(out + 18, uint32_t(w));
    put32(out + 22, uint32_t(h));  // positive height: rows bottom-up
    put16(out + 26, 1);            // planes
    put16(out + 28, 24);           // bits a pixel
    put32(out + 30, 0);            // no compression
    put32(out + 34, image_bytes);
}

}  // namespace

int kit_bmp_size(int w, int h) {
    if (w <= 0 || h <= 0 || w > BMP_MAX_SIDE || h > BMP_MAX_SIDE) return -1;
    return BMP_HEADER_BYTES + bmp_row_bytes(w) * h;
}

int kit_encode_bmp(int x1, int y1, int x2, int y2, uint8_t* out) {
    int w = x2 - x1, h = y2 - y1;
    int size = kit_bmp_size(w, h);
    const Surface* src = kit_surface(kit_draw_target());
    if (size < 0 || !out || !src || src->px.size() < size_t(src->w) * size_t(src->h)) return -1;
    Surface reduced;
    if (const int k = kit_render_scale(); k > 1) {
        reduced.w = w;
        reduced.h = h;
        reduced.px.resize(size_t(w) * size_t(h));
        reduce_block(*src, x1, y1, w, h, k, reduced.px.data());
        src = &reduced;
        x1 = y1 = 0;
    }
    write_bmp_headers(out, w, h);
    int row_bytes = bmp_row_bytes(w);
    // The picture keeps the rectangle's size; what lies outside the target
    // is black.
    std::memset(out + BMP_HEADER_BYTES, 0, size_t(size - BMP_HEADER_BYTES));
    for (int row = 0; row < h; ++row) {
        int sy = y1 + row;
        if (sy < 0 || sy >= src->h) continue;
        uint8_t* dst = out + BMP_HEADER_BYTES + size_t(h - 1 - row) * size_t(row_bytes);
        for (int col = 0; col < w; ++col) {
            int sx = x1 + col;
            if (sx < 0 || sx >= src->w) continue;
            uint32_t p = src->px[size_t(sy) * size_t(src->w) + size_t(sx)];
            dst[col * 3 + 0] = uint8_t(p);        // blue
            dst[col * 3 + 1] = uint8_t(p >> 8);   // green
            dst[col * 3 + 2] = uint8_t(p >> 16);  // red
        }
    }
    return size;
}

int kit_save_bmp(int x1, int y1, int x2, int y2, const char* path) {
    int size = kit_bmp_size(x2 - x1, y2 - y1);
    if (size < 0) return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (kit_encode_bmp(x1, y1, x2, y2, bytes.data()) != size) return -1;
    return kit_write_file(path, bytes.data(), size);
}
