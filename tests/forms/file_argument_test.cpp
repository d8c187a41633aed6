// The command line of both window programs: at most one file, made
// absolute, and the usual answers to --help, --version and mistakes.
#include <QDir>

#include <gtest/gtest.h>

#include "forms/file_argument.h"

namespace forms {
namespace {

// Feeds whole command lines to ParseFileArgument and compares both parts of its answer, the path
// and the exit status. An empty status means the window should open, with or without a file;
// otherwise the program ends with 0 after an answer such as --help, or 2 after a mistake.
TEST(ParseFileArgument, TakesAtMostOneFileAndMakesItAbsolute) {
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        std::optional<QString> path;
        std::optional<int> exitStatus;
    };
    // An empty name counts as no file, "--" lets a name begin with a dash, and "sub/../c.bmp" is
    // tidied by its text alone, so sub need not exist.
    const Case cases[] = {
        {{"prog"}, std::nullopt, std::nullopt},
        {{"prog", "a.jpg"}, here + "/a.jpg", std::nullopt},
        {{"prog", "/pictures/b.png"}, "/pictures/b.png", std::nullopt},
        {{"prog", "sub/../c.bmp"}, here + "/c.bmp", std::nullopt},
        {{"prog", "--", "-dash.gif"}, here + "/-dash.gif", std::nullopt},
        {{"prog", ""}, std::nullopt, std::nullopt},
        {{"prog", "a.jpg", "b.jpg"}, std::nullopt, 2},
        {{"prog", "--no-such-option"}, std::nullopt, 2},
        {{"prog", "--help"}, std::nullopt, 0},
        {{"prog", "--help-all"}, std::nullopt, 0},
        {{"prog", "--version"}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const FileArgument parsed = ParseFileArgument(c.arguments, QStringLiteral("A window."));
        const std::string what = c.arguments.join(u' ').toStdString();
        // Comparing the optionals themselves also catches a path given where none is expected.
        EXPECT_EQ(parsed.path, c.path) << what;
        EXPECT_EQ(parsed.exitStatus, c.exitStatus) << what;
    }
}

}  // namespace
}  // namespace forms
