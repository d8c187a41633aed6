// What a drag carries, as a window's open command sees it: one local file
// or nothing.
#pragma once

#include <optional>

#include <QString>

class QMimeData;

namespace forms {

// The path of the one local file that `data` names, or nothing for several
// files, a folder, a remote address or no file at all (text, pictures).
std::optional<QString> DroppedFile(const QMimeData* data);

}  // namespace forms

class QDragMoveEvent;
class QDropEvent;

namespace forms {

// For a window's drag enter and drag move events: takes a drag of one file.
void AcceptFileDrag(QDragMoveEvent* event);
// For its drop event: the dropped file, the drop taken; nothing, refused.
std::optional<QString> TakeDroppedFile(QDropEvent* event);

}  // namespace forms
