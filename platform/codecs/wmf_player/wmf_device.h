// Our drawing device for libwmflite's player, on QPainter. The only file
// that includes libwmf's headers (their U8, U16, ... macros break Qt's).
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace wmf_player {

// Plays a plain metafile (no placeable header) whose records keep the
// player in its one-unit-a-pixel mode (see metafile_rewrite.h) onto
// `image`: the current logical window is stretched over the whole image.
// False when the player reports an error.
bool PlayMetafile(std::vector<std::uint8_t>& bytes, QImage& image);

}  // namespace wmf_player
