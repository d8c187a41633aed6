// File-dialog filters: the window keeps them in the common-dialog form
// "description|pattern;pattern"; Qt's dialogs take "description (pattern pattern)".
#pragma once

#include <QString>

namespace scale::ui {

// "图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif" -> "图像文件 (*.bmp *.jpg *.gif)".
// A pattern list in parentheses at the end of a description is dropped,
// since Qt shows the patterns itself and cannot parse ';' inside them.
// Several description|patterns pairs give several filters, one a line.
QString QtFilterFromCommonDialog(const QString& filter);

}  // namespace scale::ui
