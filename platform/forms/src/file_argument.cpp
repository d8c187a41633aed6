/*
 * Turns a command line into a file path or an exit status. AnswerHelpOrVersion works on the raw
 * arguments: when AsksForHelpOrVersion finds a match, it sets up a short-lived QCoreApplication
 * and lets ParseFileArgument print the answer. ParseFileArgument fills in at most one of path and
 * exitStatus, and neither when no file was named.
 */
#include "forms/file_argument.h"

#include <cstdio>
#include <cstring>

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
    // Unlike process(), parse() returns on a bad line instead of ending the program. It runs
    // before the help check, so an unknown option beside --help still gives 2.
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
    // An empty argument counts as none. A relative path is resolved against the current directory
    // here, so changing directory later does not matter.
    if (!files.isEmpty() && !files.front().isEmpty()) result.path = QFileInfo(files.front()).absoluteFilePath();
    return result;
}

bool AsksForHelpOrVersion(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) return false;  // what follows are files
        // Only whole arguments match, so a combined -hv is not noticed here.
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(arg, option) == 0) return true;
    }
    return false;
}

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const QString& name,
                                       const QString& version, const QString& description) {
    if (!AsksForHelpOrVersion(argc, argv)) return std::nullopt;
    // Must exist before arguments() is called below; the name and version are set before parsing
    // because the version text reads them.
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    return ParseFileArgument(QCoreApplication::arguments(), description).exitStatus.value_or(0);
}

}  // namespace forms
