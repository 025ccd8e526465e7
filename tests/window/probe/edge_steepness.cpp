// edge_steepness PICTURE [X Y W H] — prints how sharp the text in a picture
// (or a rectangle of it) is: the mean steepest step across its strokes' edges
// (tests/harness/edge_steepness.h), on the green channel.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

#include "harness/edge_steepness.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: edge_steepness PICTURE [X Y W H]\n");
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[1]);
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!s) {
        std::fprintf(stderr, "edge_steepness: cannot read %s\n", argv[1]);
        return 1;
    }
    int x = 0, y = 0, w = s->w, h = s->h;
    if (argc == 6) x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > s->w || y + h > s->h) {
        std::fprintf(stderr, "edge_steepness: the rectangle lies outside the picture\n");
        return 1;
    }
    GreyPicture g{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    for (int row = 0; row < h; ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (y + row) * s->pitch);
        for (int col = 0; col < w; ++col) g.px[size_t(row) * w + col] = uint8_t(line[x + col] >> 8);
    }
    std::printf("%.1f\n", edge_steepness(g));
    SDL_FreeSurface(s);
    SDL_FreeSurface(loaded);
    return 0;
}
