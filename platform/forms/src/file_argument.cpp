#include "forms/file_argument.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace forms {

FileArgument ParseFileArgument(const QStringList& arguments, const QString& description) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture to open."),
                                 QStringLiteral("[file]"));

    FileArgument result;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        result.exitStatus = 2;
        return result;
    }
    // Qt adds --help-all beside --help; both are answered alike here.
    const bool helpAsked = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (helpAsked || parser.isSet(version)) {
        const QString text = helpAsked
                                 ? parser.helpText()
                                 : QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                                  QCoreApplication::applicationVersion());
        std::fputs(qPrintable(text), stdout);
        result.exitStatus = 0;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "Only one file can be opened at a time.\n%s", qPrintable(parser.helpText()));
        result.exitStatus = 2;
        return result;
    }
    if (!files.isEmpty() && !files.front().isEmpty()) result.path = QFileInfo(files.front()).absoluteFilePath();
    return result;
}

}  // namespace forms
