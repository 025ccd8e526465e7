// screen_scaler.h — the drawing area shown in a window of another size, on the
// processor: each whole game pixel as a square of output pixels at whole
// multiples, bilinear otherwise. Only the part of the output that a changed
// rectangle of the source reaches is drawn, from the whole source, so a
// partial update gives exactly the pixels a full one would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/providers/sdl/viewport.h"

struct ScreenScaler {
    int src_w = 0, src_h = 0;
    Viewport view;      // where the source goes in the output
    int whole = 0;      // the whole multiple, or 0 for bilinear
    // Bilinear: per output column and row of the view, the first source
    // column (row) it samples and the weight of the next one, 0..256.
    std::vector<int> col, row;
    std::vector<uint16_t> col_weight, row_weight;
};

// The scaler for a source of src_w x src_h shown in view.
ScreenScaler make_screen_scaler(int src_w, int src_h, const Viewport& view);

// Draws the output pixels that show source pixels [x1, x2) x [y1, y2) into
// out (out_pitch pixels a row; the view must lie inside it). Gives the output
// rectangle drawn; empty (w or h 0) when nothing was.
Viewport scale_changed(const ScreenScaler& s, const uint32_t* src, int x1, int y1, int x2, int y2,
                       uint32_t* out, int out_pitch);
