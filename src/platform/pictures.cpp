// pictures.cpp — PNG, JPEG and BMP files into surfaces.
//
// The file is read whole, its format recognised by signature and its size
// read from the header before anything is decoded, so a hostile header cannot
// make the decoder ask for gigabytes. SDL2_image decodes; the result is
// converted once to the kit's 0xAARRGGBB layout.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/raster.h"

namespace {

constexpr long MAX_FILE_BYTES = 256L << 20;

enum class Format { unknown, png, jpeg, bmp };

bool read_whole(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size <= MAX_FILE_BYTES && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
int32_t le32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

Format sniff(const std::vector<uint8_t>& d) {
    static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 8 && std::memcmp(d.data(), png_sig, 8) == 0) return Format::png;
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::jpeg;
    if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return Format::bmp;
    return Format::unknown;
}

// Width and height from the PNG IHDR chunk.
bool png_size(const std::vector<uint8_t>& d, int64_t& w, int64_t& h) {
    if (d.size() < 33 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return false;
    w = be32(d.data() + 16);
    h = be32(d.data() + 20);
    return true;
}

// Walks the JPEG markers up to the first start-of-frame. Also checks that the
// file ends its last scan with an end-of-image marker: the JPEG decoder fills
// a truncated picture with grey and reports success.
bool jpeg_size(const std::vector<uint8_t>& d, int64_t& w, int64_t& h) {
    size_t i = 2;
    bool found = false;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return false;
        uint8_t m = d[i + 1];
        if (m == 0xFF) { ++i; continue; }  // fill byte
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) { i += 2; continue; }
        size_t len = be16(d.data() + i + 2);
        if (len < 2 || i + 2 + len > d.size()) return false;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (len < 7) return false;
            h = be16(d.data() + i + 5);
            w = be16(d.data() + i + 7);
            found = true;
            break;
        }
        if (m == 0xDA) return false;  // a scan before any frame header
        i += 2 + len;
    }
    if (!found) return false;
    // The end-of-image marker must follow the last start-of-scan.
    size_t last_sos = 0, last_eoi = 0;
    for (size_t k = i; k + 1 < d.size(); ++k) {
        if (d[k] != 0xFF) continue;
        if (d[k + 1] == 0xDA) last_sos = k;
        if (d[k + 1] == 0xD9) last_eoi = k;
    }
    return last_sos != 0 && last_eoi > last_sos;
}

bool bmp_size(const std::vector<uint8_t>& d, int64_t& w, int64_t& h) {
    if (d.size() < 26) return false;
    uint32_t header = uint32_t(le32(d.data() + 14));
    if (header == 12) {  // OS/2 core header: 16-bit sizes
        w = int64_t(d[18] | d[19] << 8);
        h = int64_t(d[20] | d[21] << 8);
    } else {
        w = le32(d.data() + 18);
        h = le32(d.data() + 22);
        if (h < 0) h = -h;  // top-down rows
    }
    // The pixel data must be in the file: a BMP cut short decodes as garbage.
    uint32_t offset = uint32_t(le32(d.data() + 10));
    return offset < d.size();
}

bool header_size(Format f, const std::vector<uint8_t>& d, int64_t& w, int64_t& h) {
    switch (f) {
        case Format::png: return png_size(d, w, h);
        case Format::jpeg: return jpeg_size(d, w, h);
        case Format::bmp: return bmp_size(d, w, h);
        default: return false;
    }
}

SDL_Surface* decode(Format f, std::vector<uint8_t>& d) {
    SDL_RWops* rw = SDL_RWFromConstMem(d.data(), int(d.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = nullptr;
    switch (f) {
        case Format::png: s = IMG_LoadPNG_RW(rw); break;
        case Format::jpeg: s = IMG_LoadJPG_RW(rw); break;
        case Format::bmp: s = IMG_LoadBMP_RW(rw); break;
        default: break;
    }
    SDL_RWclose(rw);
    return s;
}

std::unique_ptr<Surface> to_surface(SDL_Surface* decoded) {
    bool alpha = decoded->format->Amask != 0 || SDL_HasColorKey(decoded);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    auto out = std::make_unique<Surface>();
    out->w = argb->w;
    out->h = argb->h;
    out->alpha = alpha;
    out->target = false;
    out->keyed = !alpha;
    out->px.resize(size_t(out->w) * out->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < out->h; ++y)
        std::memcpy(out->px.data() + size_t(y) * out->w, static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch,
                    size_t(out->w) * 4);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    if (!alpha)
        for (auto& p : out->px) p |= 0xFF000000u;
    return out;
}

}  // namespace

std::unique_ptr<Surface> decode_picture(const char* path) {
    if (!path) return nullptr;
    std::vector<uint8_t> data;
    if (!read_whole(path, data)) return nullptr;
    Format format = sniff(data);
    int64_t w = 0, h = 0;
    if (!header_size(format, data, w, h)) return nullptr;
    if (w <= 0 || h <= 0 || w > RASTER_MAX_SIDE || h > RASTER_MAX_SIDE || w * h > RASTER_MAX_PIXELS) return nullptr;
    SDL_Surface* decoded = decode(format, data);
    if (!decoded) return nullptr;
    std::unique_ptr<Surface> out;
    if (decoded->w == w && decoded->h == h) out = to_surface(decoded);
    SDL_FreeSurface(decoded);
    return out;
}
