// What Form1 asks of the person in front of it: the open dialog and its
// message boxes. The program answers with Qt's dialogs; tests answer from a
// script, so every command runs end to end with no screen.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace sorvel {

enum class MsgIcon { None, Exclamation };

class Form1Dialogs {
public:
    virtual ~Form1Dialogs() = default;

    // The open dialog with a filter in Qt's form, starting in `folder` (empty:
    // the platform's choice). The chosen full path, or nothing when the
    // person cancels or the dialog cannot be shown.
    virtual std::optional<QString> ShowOpen(QWidget* parent, const QString& filter,
                                            const QString& folder) = 0;

    // A modal message box with one OK button.
    virtual void MsgBox(QWidget* parent, const QString& text, const QString& title,
                        MsgIcon icon) = 0;
};

// Qt's own open dialog and message box.
class QtForm1Dialogs final : public Form1Dialogs {
public:
    std::optional<QString> ShowOpen(QWidget* parent, const QString& filter,
                                    const QString& folder) override;
    void MsgBox(QWidget* parent, const QString& text, const QString& title,
                MsgIcon icon) override;
};

}  // namespace sorvel
