// pictures.h — the screen written out as PNG, and scaled down first when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xAARRGGBB, row-major; shown opaque
};

// The back buffer as the reader sees it.
Picture screen_picture();
// Each pixel of the result averages the block of pixels it covers; scale
// 1 (or more) gives the picture as it is.
Picture scaled(const Picture& picture, double scale);
// An RGB PNG through libpng: the same pixels give the same bytes (no time
// or text chunks). False when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture);
