// The command line of a window program: Qt's own options (-style, ...)
// and at most one file to open at start, as a file manager passes it.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace forms {

struct FileArgument {
    std::optional<QString> path;  // absolute; nothing when none was given
    // Set when the program should end at once with this status: after
    // --help or --version (0) or a wrong command line (2), which has then
    // been explained on stdout or stderr.
    std::optional<int> exitStatus;
};

// `arguments` as QCoreApplication::arguments() gives them, Qt's options
// already taken out.
FileArgument ParseFileArgument(const QStringList& arguments, const QString& description);

// True when the raw command line asks for --help, --help-all or --version
// (or -h, -v).
bool AsksForHelpOrVersion(int argc, const char* const* argv);

// Answers such a line as ParseFileArgument does, but before any window
// system is reached, so it works without a display; returns the exit
// status. Nothing when the line asks for the window.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const QString& name,
                                       const QString& version, const QString& description);

}  // namespace forms
