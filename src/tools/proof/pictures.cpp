// pictures.cpp — screen pictures scaled and written as PNG.
#include "tools/proof/pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "platform/kit.h"

namespace {

// zlib's level: a proof of a whole game writes a picture per page, so speed
// counts more than the last few percent of size.
constexpr int png_compression = 3;

}  // namespace

// Copies the kit's pixels into the Picture's own vector. A null pointer or a size that is not
// positive gives a 0 x 0 picture, which scaled() hands back as it is and write_png() refuses.
Picture screen_picture() {
    Picture p;
    const uint32_t* px = kit_image_pixels(KIT_BACK_BUFFER, &p.w, &p.h);
    if (px && p.w > 0 && p.h > 0) p.px.assign(px, px + size_t(p.w) * size_t(p.h));
    else p.w = p.h = 0;
    return p;
}

Picture scaled(const Picture& picture, double scale) {
    if (scale >= 1.0 || picture.w == 0 || picture.h == 0) return picture;
    Picture out;
    // Rounds to the nearest size but never below 1: 3 pixels at scale 0.1 come to int(0.8) = 0,
    // raised to 1.
    out.w = std::max(1, int(picture.w * scale + 0.5));
    out.h = std::max(1, int(picture.h * scale + 0.5));
    out.px.resize(size_t(out.w) * size_t(out.h));
    for (int oy = 0; oy < out.h; ++oy) {
        // Each block ends where the next begins, so no source row is skipped or counted twice: 5
        // rows into 2 give 0..1 and 2..4. The product is taken in 64 bits, and the max keeps a
        // block from being empty, which would make n zero below.
        const int y0 = int(int64_t(oy) * picture.h / out.h);
        const int y1 = std::max(y0 + 1, int(int64_t(oy + 1) * picture.h / out.h));
        for (int ox = 0; ox < out.w; ++ox) {
            const int x0 = int(int64_t(ox) * picture.w / out.w);
            const int x1 = std::max(x0 + 1, int(int64_t(ox + 1) * picture.w / out.w));
            uint32_t r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                const uint32_t* row = &picture.px[size_t(y) * size_t(picture.w)];
                for (int x = x0; x < x1; ++x) {
                    r += (row[x] >> 16) & 0xFF;
                    g += (row[x] >> 8) & 0xFF;
                    b += row[x] & 0xFF;
                }
            }
            // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2. The
            // source's alpha is ignored and the result made opaque.
            const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            out.px[size_t(oy) * size_t(out.w) + size_t(ox)] =
                0xFF000000u | ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
        }
    }
    return out;
}

namespace {

// The PNG's header and rows. libpng reports a failure by jumping back to the
// setjmp, so nothing here owns memory a jump could leak.
bool write_png_rows(png_structp png, png_infop info, std::FILE* file, const Picture& picture, png_byte* row) {
    // Must come before the other libpng calls here, since an error in one of them returns to this
    // point with a non-zero value.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_compression_level(png, png_compression);
    png_set_IHDR(png, info, png_uint_32(picture.w), png_uint_32(picture.h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.h; ++y) {
        const uint32_t* src = &picture.px[size_t(y) * size_t(picture.w)];
        for (int x = 0; x < picture.w; ++x) {
            row[size_t(x) * 3] = png_byte(src[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture) {
    // Checked before the file is opened, so a refused picture leaves an existing file alone; the
    // size match also keeps the row reads in bounds.
    if (picture.w <= 0 || picture.h <= 0 || picture.px.size() != size_t(picture.w) * size_t(picture.h)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(picture.w) * 3);
    bool ok = png && info && write_png_rows(png, info, file, picture, row.data());
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // Closing flushes what is still buffered, so a full disk may show only here; a failed picture
    // is then removed, not left half written.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}
