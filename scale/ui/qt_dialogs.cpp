#include "qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "dialog_filter.h"
#include "save_file_dialog.h"

namespace scale::ui {

namespace {

// Qt's dialog already asks before replacing a file and offers no read-only
// box to hide; OFN_PATHMUSTEXIST and OFN_FILEMUSTEXIST become the dialog's
// file mode.
QFileDialog::Options OptionsFor(const CommonDialog& dialog) {
    QFileDialog::Options options;
    if (!(dialog.Flags & OFN_OVERWRITEPROMPT))
        options |= QFileDialog::DontConfirmOverwrite;
    return options;
}

std::optional<QString> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> QtDialogs::getOpenFileName(QWidget* owner,
                                                  const CommonDialog& dialog) {
    // An empty folder lets Qt start where a dialog was last used.
    return Chosen(QFileDialog::getOpenFileName(
        owner, QString(), dialog.InitDir, QtFilterFromCommonDialog(dialog.Filter),
        nullptr, OptionsFor(dialog)));
}

std::optional<QString> QtDialogs::getSaveFileName(QWidget* owner,
                                                  const CommonDialog& dialog) {
    // No default suffix: the path is saved exactly as chosen.
    SaveFileDialog box(owner, dialog);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return Chosen(box.selectedFiles().front());
}

void QtDialogs::showError(QWidget* owner, const QString& title, const QString& text,
                          const QString& detail) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    if (!detail.isEmpty()) box.setDetailedText(detail);
    box.exec();
}

}  // namespace scale::ui
