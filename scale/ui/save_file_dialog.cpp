#include "save_file_dialog.h"

#include <QFileInfo>
#include <QMessageBox>

#include "dialog_filter.h"

namespace scale::ui {

QString MissingFolderText(const QString& folder) {
    return QStringLiteral("文件夹“%1”不存在。\n请检查路径是否正确。").arg(folder);
}

SaveFileDialog::SaveFileDialog(QWidget* owner, const CommonDialog& settings)
    : QFileDialog(owner, QString(), settings.InitDir, QtFilterFromCommonDialog(settings.Filter)),
      refuse([](QWidget* dialog, const QString& text) {
          QMessageBox::warning(dialog, dialog->windowTitle(), text);
      }),
      pathMustExist_(settings.Flags & OFN_PATHMUSTEXIST) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // A platform's own dialog closes before it can be told that the folder
    // is missing; this one can stay open.
    setOption(QFileDialog::DontUseNativeDialog);
    if (!(settings.Flags & OFN_OVERWRITEPROMPT)) setOption(QFileDialog::DontConfirmOverwrite);
}

void SaveFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    if (pathMustExist_ && !chosen.isEmpty()) {
        const QFileInfo file(chosen.front());
        // A name that is itself a folder is Qt's to open.
        if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
            refuse(this, MissingFolderText(QDir::toNativeSeparators(file.absolutePath())));
            return;
        }
    }
    QFileDialog::accept();
}

}  // namespace scale::ui
