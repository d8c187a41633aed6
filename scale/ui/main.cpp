// Varnok_Scale: enlarges and shrinks pictures smoothly and saves them as BMP.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "frm_main.h"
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnok_Scale"));
    QApplication::setDesktopFileName(QStringLiteral("varnok_scale"));
    QTranslator qtTranslator;
    LoadQtTranslation(app, qtTranslator);
    UseCjkFont(app);

    scale::ui::QtDialogs dialogs;
    scale::ui::FrmMain window(dialogs);
    window.show();
    return app.exec();
}
