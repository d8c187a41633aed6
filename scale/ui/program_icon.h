// The window icon of Varnok_Scale, from the PNGs built into the program.
#pragma once

#include <QIcon>

namespace scale::ui {

QIcon ProgramIcon();

}  // namespace scale::ui
