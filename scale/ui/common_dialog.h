// The settings of an open or save dialog, kept between showings the way a
// common-dialog control keeps them, and the interface that shows dialogs
// and message boxes for the window (real Qt dialogs in the program, a
// scripted fake in tests).
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

class QWidget;

namespace scale::ui {

inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;

struct CommonDialog {
    QString Filter;  // "description|pattern;pattern"
    std::uint32_t Flags = 0;
    QString InitDir;  // the folder the dialog starts in; empty: the platform's choice
    QString FileName;  // the last path chosen
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen path, or nothing when the user cancelled or the dialog
    // could not be shown.
    virtual std::optional<QString> getOpenFileName(QWidget* owner,
                                                   const CommonDialog& dialog) = 0;
    virtual std::optional<QString> getSaveFileName(QWidget* owner,
                                                   const CommonDialog& dialog) = 0;
    // A modal box with the error icon, an OK button and `title`; a
    // non-empty `detail` (the cause, in the system's words) goes in the
    // box's detail text.
    virtual void showError(QWidget* owner, const QString& title, const QString& text,
                           const QString& detail) = 0;
};

}  // namespace scale::ui
