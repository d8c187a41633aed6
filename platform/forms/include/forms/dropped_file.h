// What a drag carries, as a window's open command sees it: one local file
// or nothing.
#pragma once

#include <functional>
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
class QObject;

namespace forms {

// For a window's drag enter and drag move events: takes a drag of one file.
void AcceptFileDrag(QDragMoveEvent* event);
// For its drop event: takes a drop of one file and hands the file to
// `open` once the drop has been answered, so that a message box about the
// file does not hold up the program it was dragged from. `context` is the
// window; nothing is opened if it has gone by then.
void OpenDroppedFileLater(QDropEvent* event, QObject* context,
                          std::function<void(const QString& path)> open);

}  // namespace forms
