#include "forms/dropped_file.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace forms {

std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    // A folder is no file to open; a file that has gone is left to the open
    // command, which says so as it does for any unreadable file.
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

void AcceptFileDrag(QDragMoveEvent* event) {
    if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void OpenDroppedFileLater(QDropEvent* event, QObject* context,
                          std::function<void(const QString& path)> open) {
    const std::optional<QString> path = DroppedFile(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        context, [open = std::move(open), file = *path] { open(file); }, Qt::QueuedConnection);
}

}  // namespace forms
