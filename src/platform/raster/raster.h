// raster.h — what the raster core's own files share: the blend parameters of
// one drawing operation, the row kernels, the filters and the picture decoder.
// Nothing outside src/platform/raster/ and src/platform/pictures/ includes
// this.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kit_internal.h"

// Largest picture the kit makes or loads: beyond this a make or load fails
// instead of asking for gigabytes.
constexpr int RASTER_MAX_SIDE = 16384;
constexpr int64_t RASTER_MAX_PIXELS = int64_t(1) << 26;  // 64 Mpixel, 256 MB

bool raster_size_ok(int w, int h);

// Everything a row kernel needs to know about one drawing operation.
struct BlendOp {
    int mode = KIT_BLEND_NONE;  // KitBlendMode
    int alpha = 255;            // blend alpha, already clamped to 0..255
    int bright_r = 255, bright_g = 255, bright_b = 255;
    bool source_alpha = false;  // take the source's alpha channel (drawn with transparency)
    bool keyed = false;         // pixels equal to key are transparent
    uint32_t key = 0;           // 0x00RRGGBB
    bool dest_alpha = false;    // the target keeps an alpha channel (else it stays 255)
};

// Composes n source pixels over n destination pixels. Both are 0xAARRGGBB.
void blend_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op);

// In-place filters on a whole surface.
void blur_surface(Surface& s, int width, int strength);
void halve_surface(Surface& s);
void release_filter_scratch();

// The render scale's own pixel work (render_scale.cpp).
// Enlarges s k times each way, each pixel a square of k x k.
void enlarge_surface(Surface& s, int k);
// Blocks of k x k pixels of src averaged into the w x h pixels of out: the
// program's rectangle (x, y, w, h) at the kit's scale k. Outside src is black.
void reduce_block(const Surface& src, int x, int y, int w, int h, int k, uint32_t* out);
// blur_surface with width and strength as the program gives them, on a
// surface at scale k.
void blur_surface_scaled(Surface& s, int width, int strength, int k);

// Decodes a PNG, JPEG or BMP file into a new surface; null when the file is
// missing, of another format, truncated, corrupt or too large.
std::unique_ptr<Surface> decode_picture(const char* path);
