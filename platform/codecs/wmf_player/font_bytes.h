// The characters that a metafile's text bytes stand for. Symbol and
// Wingdings are symbol faces: their bytes are glyph numbers, not text, so
// they are turned into the Unicode characters they draw and any installed
// font can show the formula or the sign.
#pragma once

#include <QString>

namespace wmf_player {

enum class FaceKind { Text, Symbol, Wingdings };

// By the face name the metafile asks for.
FaceKind KindOfFace(const QString& face);

// The installed family that draws `face`: the common Windows faces go to
// their metric-compatible Liberation families (installed with the program),
// so text keeps its width and place whatever other fonts a machine has;
// symbol faces, already turned into Unicode, go to a font that has the
// signs; any other face is asked for by its own name.
QString ScreenFamilyFor(const QString& face, FaceKind kind);

// Bytes of text in `kind`: text faces are read as Windows-1252.
QString DecodeFontBytes(const char* bytes, int length, FaceKind kind);

}  // namespace wmf_player
