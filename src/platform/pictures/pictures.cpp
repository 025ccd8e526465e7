// pictures.cpp — PNG, JPEG and BMP files into surfaces.
//
// A file is read whole (a regular file only, its size judged first), its
// format recognised by signature and its size read from the header before
// anything is decoded, so a hostile header cannot make the decoder ask for
// gigabytes. Each decoder writes straight into the surface's pixels in the
// kit's 0xAARRGGBB layout: libjpeg-turbo, libpng, and for the common 24-bit
// BMP a plain copy. The results are those of the SDL2_image decoders the kit
// used before (same IDCT and upsampling, same 16-bit stripping, same rule for
// which pictures count as having alpha).
#include "platform/pictures/pictures.h"

#include <SDL.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "platform/files/media_file.h"
#include "platform/raster/raster.h"

namespace {

// ---------------------------------------------------------------- bytes

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void fail(std::string* why, const char* text) {
    if (why) *why = text;
}

enum class Format { unknown, png, jpeg, bmp };

Format sniff(const uint8_t* d, size_t n) {
    static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(d, png_sig, 8) == 0) return Format::png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::jpeg;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::bmp;
    return Format::unknown;
}

// Gives the surface its size and flags and room for every pixel, uncleared:
// the decoder writes each one.
void shape(Surface& out, int w, int h, bool alpha) {
    out.w = w;
    out.h = h;
    out.alpha = alpha;
    out.target = false;
    out.keyed = !alpha;  // the colour key applies to loaded pictures without alpha
    out.px.resize(size_t(w) * size_t(h));
}

// ---------------------------------------------------------------- JPEG

constexpr uint8_t JPEG_EOI = 0xD9;
constexpr uint8_t JPEG_SOS = 0xDA;
constexpr int JPEG_MAX_COMPONENTS = 4;
constexpr int JPEG_COEFFICIENTS = 64;

// What the markers of a JPEG tell before it is decoded.
struct JpegLayout {
    int width = 0, height = 0;
    bool progressive = false;
    int components = 0;
    uint8_t ids[JPEG_MAX_COMPONENTS] = {};
    // Lowest successive-approximation bit each scan brought to each
    // coefficient of each component; 0 once it is complete, 255 if no scan had it.
    uint8_t precision[JPEG_MAX_COMPONENTS][JPEG_COEFFICIENTS];
    bool component_seen[JPEG_MAX_COMPONENTS] = {};
    int scans = 0;

    JpegLayout() { std::memset(precision, 255, sizeof precision); }

    // Whether the scans present, taken together, carry the whole picture: every
    // component, and in a progressive file every coefficient to its last bit.
    bool scans_complete() const {
        for (int c = 0; c < components; ++c) {
            if (!component_seen[c]) return false;
            if (!progressive) continue;
            for (int k = 0; k < JPEG_COEFFICIENTS; ++k)
                if (precision[c][k] != 0) return false;
        }
        return scans > 0;
    }
    void note_scan(const uint8_t* seg, size_t len) {
        // seg: Ns, Ns x (id, tables), Ss, Se, Ah/Al
        if (len < 1) return;
        const int ns = seg[0];
        if (len < size_t(1 + 2 * ns + 3)) return;
        const int ss = seg[1 + 2 * ns], se = seg[2 + 2 * ns], al = seg[3 + 2 * ns] & 0x0F;
        ++scans;
        for (int i = 0; i < ns; ++i)
            for (int c = 0; c < components; ++c) {
                if (ids[c] != seg[1 + 2 * i]) continue;
                component_seen[c] = true;
                for (int k = std::max(ss, 0); k <= std::min(se, JPEG_COEFFICIENTS - 1); ++k)
                    precision[c][k] = uint8_t(std::min<int>(precision[c][k], al));
            }
    }
};

bool is_frame_marker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Offset of the marker that ends the entropy-coded data starting at i, or n
// when the data runs to the end of the file. Stuffed zeros, restart markers
// and fill bytes belong to the data.
size_t end_of_scan_data(const uint8_t* d, size_t n, size_t i) {
    while (i < n) {
        const void* ff = std::memchr(d + i, 0xFF, n - i);
        if (!ff) return n;
        size_t k = size_t(static_cast<const uint8_t*>(ff) - d);
        while (k + 1 < n && d[k + 1] == 0xFF) ++k;  // fill bytes before a marker
        if (k + 1 >= n) return n;
        const uint8_t m = d[k + 1];
        if (m != 0x00 && !(m >= 0xD0 && m <= 0xD7)) return k;
        i = k + 2;
    }
    return n;
}

// Walks the markers of the whole file: the frame header and every scan.
// False when no frame header comes before the first scan.
bool walk_jpeg(const uint8_t* d, size_t n, JpegLayout& out) {
    size_t i = 2;
    bool frame = false;
    while (i + 2 <= n) {
        if (d[i] != 0xFF) {
            if (!frame) return false;  // garbage before the frame header: not a picture we know
            ++i;                       // later, stray bytes between segments are passed over
            continue;
        }
        const uint8_t m = d[i + 1];
        if (m == 0xFF) { ++i; continue; }  // fill byte
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) { i += 2; continue; }
        if (m == JPEG_EOI) return frame;
        if (i + 4 > n) break;
        const size_t len = be16(d + i + 2);
        if (len < 2 || i + 2 + len > n) break;
        const uint8_t* seg = d + i + 4;
        if (is_frame_marker(m) && !frame) {
            if (len < 8) return false;
            out.height = int(be16(seg + 1));
            out.width = int(be16(seg + 3));
            out.components = std::min<int>(seg[5], JPEG_MAX_COMPONENTS);
            for (int c = 0; c < out.components && 6 + 3 * size_t(c) < len - 2; ++c) out.ids[c] = seg[6 + 3 * c];
            out.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            frame = true;
        } else if (m == JPEG_SOS) {
            if (!frame) return false;  // a scan before any frame header
            out.note_scan(seg, len - 2);
            i = end_of_scan_data(d, n, i + 2 + len);
            continue;
        }
        i += 2 + len;
    }
    return frame;
}

// Whether an end-of-image marker comes after the last start of scan. Read
// from the bytes alone, as the old loader did, so a file that has its marker
// loads as it always did even where damage inside a scan misleads the walk.
bool has_end_marker(const uint8_t* d, size_t n) {
    for (size_t k = n - 1; k-- > 0;) {
        if (d[k] != 0xFF) continue;
        if (d[k + 1] == JPEG_EOI) return true;
        if (d[k + 1] == JPEG_SOS) return false;
    }
    return false;
}

// One decompressor for the run: it keeps its working memory between pictures.
tjhandle jpeg_decoder = nullptr;

bool decode_jpeg(const uint8_t* d, size_t n, const JpegLayout& layout, Surface& out, std::string* why) {
    if (!jpeg_decoder) jpeg_decoder = tjInitDecompress();
    if (!jpeg_decoder) return fail(why, "out of memory"), false;
    // A file whose scans are all there but whose end-of-image marker is not
    // decodes as if it had one; then any warning means data is missing.
    std::vector<uint8_t> ended;
    const bool append_eoi = !has_end_marker(d, n);
    if (append_eoi) {
        if (!layout.scans_complete()) return fail(why, "cut off before its last scan"), false;
        ended.reserve(n + 2);
        ended.assign(d, d + n);
        ended.push_back(0xFF);
        ended.push_back(JPEG_EOI);
        d = ended.data();
        n = ended.size();
    }
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(jpeg_decoder, d, n, &w, &h, &subsampling, &colorspace) != 0 || w != layout.width ||
        h != layout.height)
        return fail(why, "not a JPEG picture that can be decoded"), false;
    // Four-component files come out as their raw CMYK bytes, which the kit's
    // layout reads as K in alpha: the old decoder gave exactly that.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    shape(out, w, h, cmyk);
    const int result = tjDecompress2(jpeg_decoder, d, n, reinterpret_cast<unsigned char*>(out.px.data()), w, w * 4, h,
                                     cmyk ? TJPF_CMYK : TJPF_BGRX, TJFLAG_LIMITSCANS);
    if (result == 0) return true;
    // A warning leaves a whole picture; with its own end marker the file was
    // always taken as it decodes (a stray byte between markers, say).
    if (tjGetErrorCode(jpeg_decoder) == TJERR_WARNING && !append_eoi) return true;
    return fail(why, append_eoi ? "cut off inside its scan data" : "JPEG data cannot be decoded"), false;
}

// ---------------------------------------------------------------- PNG

struct PngSource {
    const uint8_t* data;
    size_t size, pos;
};

void png_read_memory(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "cut short");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}
// libpng's own handlers print; a refusal is reported once, by the caller.
[[noreturn]] void png_silent_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_silent_warning(png_structp, png_const_charp) {}

struct PngRead {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_silent_error, png_silent_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads the header and sets the transforms that give 8-bit B, G, R, A bytes:
// 16 bits cut to their high byte, palettes and grey expanded, a tRNS chunk
// made into alpha, and alpha 255 added where there is none. The setjmp lives
// here, in a frame holding nothing that needs destroying.
bool png_begin(png_structp png, png_infop info, PngSource* src, uint32_t* w, uint32_t* h, bool* alpha, int* passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, png_read_memory);
    png_set_user_limits(png, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    const int color = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A palette whose tRNS entries are all opaque has no transparency: the old
    // decoder kept it a picture without alpha, so the colour key applies.
    bool translucent_entry = false;
    if (trns && color == PNG_COLOR_TYPE_PALETTE) {
        png_bytep entries = nullptr;
        int count = 0;
        png_get_tRNS(png, info, &entries, &count, nullptr);
        for (int i = 0; entries && i < count; ++i) translucent_entry |= entries[i] != 255;
    }
    *alpha = (color & PNG_COLOR_MASK_ALPHA) || (trns && (color != PNG_COLOR_TYPE_PALETTE || translucent_entry));
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(color & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(*w) * 4;
}

bool png_rows(png_structp png, uint32_t* px, uint32_t w, uint32_t h, int passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < h; ++y) png_read_row(png, reinterpret_cast<png_bytep>(px + size_t(y) * w), nullptr);
    // Nothing after the image data is read: a file that ends there still loads.
    return true;
}

bool decode_png(const uint8_t* d, size_t n, Surface& out, std::string* why) {
    PngRead r;
    if (!r.png || !r.info) return fail(why, "out of memory"), false;
    PngSource src{d, n, 0};
    uint32_t w = 0, h = 0;
    bool alpha = false;
    int passes = 1;
    if (!png_begin(r.png, r.info, &src, &w, &h, &alpha, &passes)) return fail(why, "PNG header cannot be read"), false;
    shape(out, int(w), int(h), alpha);
    if (!png_rows(r.png, out.px.data(), w, h, passes)) return fail(why, "PNG data cut short or corrupt"), false;
    return true;
}

// ---------------------------------------------------------------- BMP

constexpr size_t BMP_INFO_AT = 14;

// An uncompressed 24-bit BMP (the thumbnails): rows copied straight into the
// pixels. Every other kind goes through SDL's reader.
bool decode_bmp_24(const uint8_t* d, size_t n, Surface& out, std::string* why) {
    const int32_t height = int32_t(le32(d + 22));
    const int w = int(le32(d + 18)), h = int(height < 0 ? -int64_t(height) : int64_t(height));
    const size_t offset = le32(d + 10), stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (offset > n || stride * size_t(h) > n - offset) return fail(why, "BMP data cut short"), false;
    shape(out, w, h, false);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = d + offset + stride * size_t(height < 0 ? y : h - 1 - y);
        uint32_t* to = out.px.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, row += 3) to[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
    }
    return true;
}

bool decode_bmp_other(const uint8_t* d, size_t n, Surface& out, std::string* why) {
    SDL_RWops* rw = SDL_RWFromConstMem(d, int(n));
    SDL_Surface* decoded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!decoded) return fail(why, "BMP cannot be decoded"), false;
    const bool alpha = decoded->format->Amask != 0 || SDL_HasColorKey(decoded);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb) return fail(why, "out of memory"), false;
    shape(out, argb->w, argb->h, alpha);
    for (int y = 0; y < out.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
        uint32_t* to = out.px.data() + size_t(y) * size_t(out.w);
        for (int x = 0; x < out.w; ++x) to[x] = alpha ? row[x] : row[x] | 0xFF000000u;
    }
    SDL_FreeSurface(argb);
    return true;
}

// ---------------------------------------------------------------- headers

bool png_size(const uint8_t* d, size_t n, int64_t& w, int64_t& h) {
    if (n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    w = be32(d + 16);
    h = be32(d + 20);
    return true;
}

bool bmp_size(const uint8_t* d, size_t n, int64_t& w, int64_t& h) {
    if (n < 26) return false;
    if (le32(d + BMP_INFO_AT) == 12) {  // OS/2 core header: 16-bit sizes
        w = le16(d + 18);
        h = le16(d + 20);
    } else {
        w = int32_t(le32(d + 18));
        h = int32_t(le32(d + 22));
        if (h < 0) h = -h;  // top-down rows
    }
    return le32(d + 10) < n;  // the pixel data must begin inside the file
}

bool bmp_is_plain_24(const uint8_t* d, size_t n) {
    if (n < 34) return false;
    const uint32_t header = le32(d + BMP_INFO_AT);
    return header >= 40 && header <= 124 && le16(d + 28) == 24 && le32(d + 30) == 0;  // BI_RGB
}

}  // namespace

// ---------------------------------------------------------------- from memory

bool decode_picture_from_memory(const uint8_t* data, size_t size, Surface& out, std::string* why) {
    if (!data || size == 0) return fail(why, "empty file"), false;
    const Format format = sniff(data, size);
    int64_t w = 0, h = 0;
    JpegLayout layout;
    bool header = false;
    switch (format) {
        case Format::png: header = png_size(data, size, w, h); break;
        case Format::jpeg:
            header = walk_jpeg(data, size, layout);
            w = layout.width, h = layout.height;
            break;
        case Format::bmp: header = bmp_size(data, size, w, h); break;
        case Format::unknown: return fail(why, "not a PNG, JPEG or BMP picture"), false;
    }
    if (!header || w <= 0 || h <= 0) return fail(why, "picture header cannot be read"), false;
    if (w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE) {
        if (why) {
            char text[96];
            std::snprintf(text, sizeof text, "picture of %lld x %lld pixels is over %d x %d", (long long)w,
                          (long long)h, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
            *why = text;
        }
        return false;
    }
    switch (format) {
        case Format::png: return decode_png(data, size, out, why);
        case Format::jpeg: return decode_jpeg(data, size, layout, out, why);
        default:
            return bmp_is_plain_24(data, size) ? decode_bmp_24(data, size, out, why)
                                               : decode_bmp_other(data, size, out, why);
    }
}

// ---------------------------------------------------------------- from files, and the kept pictures

namespace {

// A file changed this recently may change again within the same tick of the
// file system's clock without its times moving, so it is not kept yet.
constexpr int64_t SETTLED_NS = 2'000'000'000;
// The file buffer keeps its room between loads up to this; a larger file's
// bytes are let go after it is decoded.
constexpr size_t KEPT_FILE_BUFFER = size_t(4) << 20;

struct KeptPicture {
    std::string path;
    FileIdentity identity;
    std::unique_ptr<Surface> picture;  // null while the file has been decoded only once
    uint64_t last_use = 0;
};

struct PictureStore {
    std::vector<KeptPicture> kept;  // a few entries, searched in order
    uint64_t clock = 0;             // counts uses, for dropping the least recently used
    ByteBuffer file;                // the last file's bytes, reused
    int decodes = 0;
};

PictureStore store;

size_t kept_bytes() {
    size_t bytes = 0;
    for (const KeptPicture& k : store.kept)
        if (k.picture) bytes += k.picture->px.size() * sizeof(uint32_t);
    return bytes;
}

void drop_least_recent() {
    auto oldest = std::min_element(store.kept.begin(), store.kept.end(),
                                   [](const KeptPicture& a, const KeptPicture& b) { return a.last_use < b.last_use; });
    if (oldest != store.kept.end()) store.kept.erase(oldest);
}

KeptPicture* find_kept(const char* path) {
    for (KeptPicture& k : store.kept)
        if (k.path == path) return &k;
    return nullptr;
}

void forget(const char* path) {
    store.kept.erase(std::remove_if(store.kept.begin(), store.kept.end(), [&](const KeptPicture& k) { return k.path == path; }),
                     store.kept.end());
}

bool settled(const FileIdentity& id) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = (int64_t(now.tv_sec) - id.mtime_s) * 1'000'000'000 + (int64_t(now.tv_nsec) - id.mtime_ns);
    return age >= SETTLED_NS;
}

// Notes a decoded picture: the first decode of a file only remembers it, the
// second (the same file, unchanged and settled) keeps a copy of its pixels.
void remember_or_throw(const char* path, const FileIdentity& id, const Surface& decoded) {
    KeptPicture* k = find_kept(path);
    const size_t bytes = decoded.px.size() * sizeof(uint32_t);
    if (k && k->identity == id && bytes <= PICTURE_CACHE_BYTES && settled(id)) {
        k->picture = std::make_unique<Surface>(decoded);
    } else if (k) {
        k->identity = id;
        k->picture.reset();
    } else {
        if (int(store.kept.size()) >= PICTURE_CACHE_ENTRIES) drop_least_recent();
        store.kept.push_back({path, id, nullptr, 0});
        k = &store.kept.back();
    }
    k->last_use = ++store.clock;
    while (kept_bytes() > PICTURE_CACHE_BYTES) drop_least_recent();
}

// Keeping is a saving, never a reason to fail a load: short of memory, the
// file is simply not remembered.
void remember(const char* path, const FileIdentity& id, const Surface& decoded) {
    try {
        remember_or_throw(path, id, decoded);
    } catch (const std::bad_alloc&) {
        forget(path);
    }
}

std::unique_ptr<Surface> load(const char* path) {
    MediaFile file;
    switch (file.open(path, PICTURE_MAX_FILE_BYTES)) {
        case MediaOpen::ok: break;
        case MediaOpen::missing: return nullptr;
        case MediaOpen::not_regular: report_refused(path, "not a regular file"); return nullptr;
        case MediaOpen::empty: report_refused(path, "empty file"); return nullptr;
        case MediaOpen::too_large: report_refused(path, "picture file over 32 MB"); return nullptr;
    }
    if (KeptPicture* k = find_kept(path); k && k->picture && k->identity == file.identity()) {
        k->last_use = ++store.clock;
        return std::make_unique<Surface>(*k->picture);
    }
    if (!file.read_all(store.file)) {
        report_refused(path, "picture file cannot be read whole");
        return nullptr;
    }
    auto out = std::make_unique<Surface>();
    std::string why;
    const bool ok = decode_picture_from_memory(store.file.data(), store.file.size(), *out, &why);
    if (store.file.capacity() > KEPT_FILE_BUFFER) store.file.release();
    ++store.decodes;
    if (!ok) {
        forget(path);
        report_refused(path, why.c_str());
        return nullptr;
    }
    remember(path, file.identity(), *out);
    return out;
}

}  // namespace

std::unique_ptr<Surface> decode_picture(const char* path) {
    if (!path) return nullptr;
    try {
        return load(path);
    } catch (const std::bad_alloc&) {
        // Whatever was half made has been freed on the way out.
        report_refused(path, "out of memory while decoding");
        return nullptr;
    }
}

void pictures_shutdown() {
    store = PictureStore{};
    if (jpeg_decoder) tjDestroy(jpeg_decoder);
    jpeg_decoder = nullptr;
}

void pictures_forget_kept() { store.kept.clear(); }

int picture_decode_count() { return store.decodes; }
