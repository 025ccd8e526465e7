// icon.h — the player's icon: a night sky with a crescent moon and three
// columns of vertical text set from the right, with two ruby dots. One
// description of the shapes gives the PNG, the SVG and the small copy the
// player carries for its window.
#pragma once

#include <filesystem>
#include <string>

#include "make_game.h"

namespace make_game {

// The icon drawn at size x size pixels (straight alpha, transparent corners).
Canvas render_icon(int size);
// The same shapes as a scalable SVG document (256 units square).
std::string icon_svg();
// Writes velmora.png (256 x 256) and velmora.svg into the folder.
void make_icons(const std::filesystem::path& folder);

}  // namespace make_game
