// pictures.h — the picture decoder's own entry points, below decode_picture
// (raster.h): decoding straight from bytes in memory (for tests and fuzzing)
// and the small store of pictures kept for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit_internal.h"

// Largest picture loaded: a side over this is refused from the header, before
// any pixel is allocated (a background is 800 x 600).
constexpr int PICTURE_MAX_SIDE = 4096;
// Largest picture file read.
constexpr int64_t PICTURE_MAX_FILE_BYTES = int64_t(32) << 20;

// Decodes a PNG, JPEG or BMP held in memory into out (size, alpha, the colour
// key flag and every pixel). False when the bytes are of another format,
// truncated, corrupt or over the size limit; why (when given) then says which.
bool decode_picture_from_memory(const uint8_t* data, size_t size, Surface& out, std::string* why = nullptr);

// Pictures loaded twice unchanged are kept decoded, so a screen that loads its
// picture on every build decodes it once. Bounded by count and bytes.
constexpr int PICTURE_CACHE_ENTRIES = 12;
constexpr size_t PICTURE_CACHE_BYTES = size_t(24) << 20;

// Forgets every kept picture and frees the decoders' buffers (kit_end).
void pictures_shutdown();
// Forgets the kept pictures only, so the next load of each decodes again
// (benchmarks of the decoder).
void pictures_forget_kept();
// How many files have been decoded since start (a load served from the kept
// pictures does not count). For tests and benchmarks.
int picture_decode_count();
