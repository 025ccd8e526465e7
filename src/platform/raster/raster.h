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
    bool stream = false;        // write past the caches (rows that start on a cache line); see blend_finish
};

// Composes n source pixels over n destination pixels. Both are 0xAARRGGBB.
void blend_row(uint32_t* dst, const uint32_t* src, int n, const BlendOp& op);
// The same with the destination read from `under` and the result written to
// `out` (another row of the same length, or `under` itself).
void blend_row_into(uint32_t* out, const uint32_t* under, const uint32_t* src, int n, const BlendOp& op);
// After the last row of a drawing: makes streamed writes visible to everyone
// else (the provider's upload may run on another thread).
void blend_finish(const BlendOp& op);

// What raster.cpp offers the room's other drawing files (turned.cpp): the
// current target when it can be drawn on (else null), the blend of a drawing
// from src onto dst under the current state, and the rectangle just drawn on
// t (x2 and y2 excluded; nothing when empty).
Surface* raster_draw_target();
BlendOp raster_blend_op(const Surface& src, const Surface& dst, bool transparent);
void raster_mark_drawn(const Surface* t, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// The back and front buffers (screen_buffers.cpp).
void screen_buffers_init(int w, int h);  // both w x h, opaque black
void screen_buffers_end();
Surface* screen_back();   // null before the kit started
Surface* screen_front();  // brought up to date first; null before the kit started
// Every drawing on a surface calls screen_before_drawing(target) first and
// screen_drawn(target, rectangle) after (both do nothing unless the target
// is the back buffer).
void screen_before_drawing(const Surface* target);
void screen_drawn(const Surface* target, const DirtyRect& r);
// A drawing that writes every pixel of the back buffer may ask for memory to
// write its result into (reading the back buffer as its destination), in
// place of screen_before_drawing; when it is given some (not null), it calls
// screen_whole_done() once every pixel is written, and the result is the
// back buffer from then on.
uint32_t* screen_whole_output(const Surface* target);
void screen_whole_done();
// Whether such a drawing's frames are together larger than the processor's
// largest cache, so that its result is better written straight to memory.
bool screen_outgrows_cache();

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
