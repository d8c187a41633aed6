// The save dialog: Qt's own file dialog, which with OFN_PATHMUSTEXIST
// refuses a name in a folder that does not exist and stays open for
// another, as the common dialog does.
#pragma once

#include <functional>

#include <QFileDialog>

#include "common_dialog.h"

namespace scale::ui {

class SaveFileDialog : public QFileDialog {
    Q_OBJECT
public:
    SaveFileDialog(QWidget* owner, const CommonDialog& settings);

    // Says why a name was refused; a message box over the dialog unless
    // replaced (tests).
    std::function<void(QWidget* dialog, const QString& text)> refuse;

public slots:
    void accept() override;

private:
    bool pathMustExist_;
};

// The message for a name whose folder is missing.
QString MissingFolderText(const QString& folder);

}  // namespace scale::ui
