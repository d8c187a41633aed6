// The control row keeps its designed sizes in pixels (a 48-pixel percent
// box, an 84-pixel method list), which are narrower than today's fonts and
// styles want. These helpers make the texts fit without moving anything.
#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;

namespace scale::ui {

// Right-aligned numbers in a box of the designed width: the text keeps one
// pixel from the style's frame, and the font shrinks (by at most two
// pixels) until the widest sample fits.
void FitNumberBox(QLineEdit* box, const QStringList& widestTexts);

// A drop-down list whose arrow takes less room, with its font shrunk (by at
// most two pixels) until every item fits; the popup shows the full names at
// the normal font.
void FitDropDownList(QComboBox* list);

}  // namespace scale::ui
