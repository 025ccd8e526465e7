// fixture_pictures.h — small PNG files written by the app tests.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kit.h"

// Writes a w x h PNG whose pixel (x, y) is argb(x, y), 0xAARRGGBB. With
// with_alpha false the file has no alpha channel (colour-keyed pictures).
inline bool write_png(const std::string& path, int w, int h, bool with_alpha,
                      const std::function<uint32_t(int, int)>& argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, 32, with_alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    if (!s) return false;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = argb(x, y);
    }
    SDL_Surface* saved = s;
    if (!with_alpha) saved = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    bool ok = saved && IMG_SavePNG(saved, path.c_str()) == 0;
    if (saved && saved != s) SDL_FreeSurface(saved);
    SDL_FreeSurface(s);
    return ok;
}

inline uint32_t pixel_at(int handle, int x, int y) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(handle, &w, &h);
    if (!px || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    return px[size_t(y) * size_t(w) + size_t(x)];
}
