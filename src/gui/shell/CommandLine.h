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

// The application's release, "4.0".
QString applicationRelease();

}  // namespace quillet::gui
