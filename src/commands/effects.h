// effects.h — the built-in screen effects of type "com".
#pragma once

// "txtwrite": the page's text faded in over itself with a blurred halo of
// the ruby shadows under it.
void text_halo();
// "fill_blk": the screen wiped to black in 16 strips of fill_black_image.
void fill_black_wipe();
// "curtain1": fill_black_image sliding in from the right edge.
void curtain_from_right();

enum class FadeThrough { white_01, white_02, black_01, black_02 };
// The captured screen cross-faded towards white or black.
void fade_through_colour(FadeThrough which);
