/*
 * Answers Form1's requests with Qt's modal dialogs; both calls return only once the dialog is
 * closed, so the asking command waits for them.
 */
#include "form1_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace sorvel {

std::optional<QString> QtForm1Dialogs::ShowOpen(QWidget* parent, const QString& filter,
                                                const QString& folder) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // Cancelling gives an empty path; as nullopt it makes Command1_Click leave everything
    // unchanged.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void QtForm1Dialogs::MsgBox(QWidget* parent, const QString& text, const QString& title,
                            MsgIcon icon) {
    QMessageBox box(icon == MsgIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace sorvel
