// Varnok_Scale: enlarges and shrinks pictures smoothly and saves them as BMP.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>


#include "forms/file_argument.h"
#include "frm_main.h"
#include "platform/address_space.h"
#include "qt_dialogs.h"

namespace {

// The window speaks Chinese whatever the desktop's language, so Qt's own
// buttons and dialogs should too.
void LoadQtTranslation(QApplication& app, QTranslator& translator) {
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

// The captions are sized for a 12-pixel CJK face; without one the fallback
// font may leave Chinese glyphs out.
void UseCjkFont(QApplication& app) {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
                               "Noto Serif CJK SC"}) {
        if (families.contains(QString::fromLatin1(family))) {
            QFont font(QString::fromLatin1(family));
            font.setPixelSize(12);
            app.setFont(font);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QString name = QStringLiteral("Varnok_Scale");
    const QString version = QStringLiteral("1.1");
    const QString description = QStringLiteral("Enlarges and shrinks pictures smoothly.");
    if (const auto answered = forms::AnswerHelpOrVersion(argc, argv, name, version, description))
        return *answered;
    const platform::OneThreadUnderAddressLimit thread_rule;
    QApplication app(argc, argv);
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
    QApplication::setDesktopFileName(QStringLiteral("varnok_scale"));
    const forms::FileArgument file = forms::ParseFileArgument(QApplication::arguments(), description);
    if (file.exitStatus) return *file.exitStatus;
    QTranslator qtTranslator;
    LoadQtTranslation(app, qtTranslator);
    UseCjkFont(app);

    scale::ui::QtDialogs dialogs;
    scale::ui::FrmMain window(dialogs);
    window.show();
    // A file from the file manager opens once the window is up, as if chosen
    // in the open dialog; a bad one leaves the window empty with the same
    // message.
    if (file.path)
        QTimer::singleShot(0, &window, [&window, path = *file.path] { window.OpenChosenFile(path); });
    return app.exec();
}
