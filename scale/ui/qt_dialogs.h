// Dialogs shown with Qt's own file dialogs and message boxes.
#pragma once

#include "common_dialog.h"

namespace scale::ui {

class QtDialogs final : public Dialogs {
public:
    std::optional<QString> getOpenFileName(QWidget* owner,
                                           const CommonDialog& dialog) override;
    std::optional<QString> getSaveFileName(QWidget* owner,
                                           const CommonDialog& dialog) override;
    void showError(QWidget* owner, const QString& title, const QString& text,
                   const QString& detail) override;
};

}  // namespace scale::ui
