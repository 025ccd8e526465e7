// picture.cpp — a picture file through the kit's decoder from memory (PNG,
// JPEG, BMP): refused or decoded, never a read out of bounds, and a decoded
// picture holds exactly its pixels within the size limit.
#include <cstdlib>
#include <string>

#include "platform/pictures/pictures.h"

namespace {

// Far above any seed; larger inputs only slow the search.
constexpr size_t input_cap = size_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > input_cap) return 0;
    Surface out;
    std::string why;
    if (!decode_picture_from_memory(data, size, out, &why)) {
        if (why.empty()) std::abort();  // every refusal says why
        return 0;
    }
    if (out.w < 1 || out.h < 1 || out.w > PICTURE_MAX_SIDE || out.h > PICTURE_MAX_SIDE) std::abort();
    if (out.px.size() != size_t(out.w) * size_t(out.h)) std::abort();
    return 0;
}
