#pragma once

// quillet's command line: the documents to open, or an answer on the terminal (--help,
// --version, a usage error) and the exit status, without a window.

#include <QString>
#include <QStringList>
#include <optional>

namespace quillet::gui {

struct CommandLineRequest {
    QStringList files;
    // Set: print `output` and exit with this status, opening nothing.
    std::optional<int> exitStatus;
    QString output;
    bool toStandardError = false;
};

inline constexpr int kUsageErrorStatus = 2;

// `arguments` as QCoreApplication::arguments() gives them (the program first, Qt's own options
// already taken out). An unknown option is a usage error, never a file name; a file whose name
// starts with a dash follows "--".
CommandLineRequest parseCommandLine(const QStringList& arguments);

// `arguments` without the options QApplication takes for itself (-style fusion, -reverse, …).
QStringList withoutToolkitOptions(const QStringList& arguments);

// Whether the raw command line has an option of quillet's own (--help, --version or one unknown):
// then it is answered before the application is made, so that it needs no display.
bool asksTheTerminal(int argc, const char* const* argv);

// Prints the answer where it belongs and gives the exit status.
int answerOnTerminal(const CommandLineRequest& request);

// The application's release, "4.0".
QString applicationRelease();

}  // namespace quillet::gui
