// The metafile as the player is given it. libwmflite maps logical units to
// device units itself, and for the anisotropic modes wrongly (it assumes a
// 1024-unit viewport that no file sets), and it keeps only the size of a
// font's height. Rather than undo that mapping in
// every drawing call, the player is given a file whose mapping it cannot
// get wrong: no placeable header, a window set first to the one the picture
// starts with, every map mode the text mode (one unit, one device unit),
// viewport origins at zero, and cell heights of fonts turned into character
// heights. The device then stretches the current window
// over the picture, which is how a placeable file is shown.
#pragma once

#include <cstdint>
#include <vector>

#include "wmf_scan.h"

namespace wmf_player {

std::vector<std::uint8_t> RewriteForPlayer(const std::uint8_t* data, const platform::wmf::Layout& layout);

}  // namespace wmf_player
