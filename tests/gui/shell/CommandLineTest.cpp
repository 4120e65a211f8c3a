// quillet's command line: --help and --version answer on the terminal, an unknown option is a
// usage error and never a file name; the real program is run for the exit statuses.

#include <gtest/gtest.h>

#include <QProcess>

#include "gui/shell/CommandLine.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Checks the parser alone, in this process. A missing status means that the program should go on
// and open the files; a status means that it should print the output and exit. After "--", an
// argument starting with a dash is a file name.
TEST(CommandLine, OptionsAnswerAndFilesOpen) {
    struct Case {
        QStringList arguments;
        std::optional<int> status;
        QString outputHas;
        QStringList files;
    };
    const Case cases[] = {
        {{"quillet"}, std::nullopt, {}, {}},
        {{"quillet", "a.quilx", "b.quilx"}, std::nullopt, {}, {"a.quilx", "b.quilx"}},
        {{"quillet", "--", "-dashed.quilx"}, std::nullopt, {}, {"-dashed.quilx"}},
        {{"quillet", "--help"}, 0, "Usage:", {}},
        {{"quillet", "-h"}, 0, "--version", {}},
        {{"quillet", "--version"}, 0, "quillet 4.0", {}},
        {{"quillet", "--frobnicate", "a.quilx"}, kUsageErrorStatus, "frobnicate", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLineRequest r = parseCommandLine(c.arguments);
        EXPECT_EQ(r.exitStatus, c.status);
        // Rows that name no expected text pass here whatever the output is; their status and files
        // are what count.
        EXPECT_TRUE(r.output.contains(c.outputHas)) << r.output.toStdString();
        EXPECT_EQ(r.files, c.files);
        // Comparing a missing status with a number gives false, so rows that go on to open files
        // also expect standard output.
        EXPECT_EQ(r.toStandardError, c.status == kUsageErrorStatus);
    }
}

TEST(CommandLine, TheProgramAnswersOnTheTerminalWithoutAWindow) {
    struct Case {
        QStringList arguments;
        int status;
        bool onStandardError;
        QString has;
    };
    // Unlike the parser's rows, these leave out the program name, since QProcess supplies it.
    const Case cases[] = {
        {{"--help"}, 0, false, "Usage:"},
        {{"--version"}, 0, false, "quillet 4.0"},
        {{"--no-such-option"}, 2, true, "no-such-option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In a build with AddressSanitizer, a leak report at exit would replace the exit status
        // being checked.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUILLET_APP_PATH), c.arguments);
        // Also fails when the program could not be started or is still running after 20 seconds,
        // as it would be if it had opened a window.
        ASSERT_TRUE(app.waitForFinished(20000));
        EXPECT_EQ(app.exitCode(), c.status);
        const QString out = QString::fromLocal8Bit(c.onStandardError ? app.readAllStandardError()
                                                                     : app.readAllStandardOutput());
        EXPECT_TRUE(out.contains(c.has)) << out.toStdString();
    }
}

}  // namespace
}  // namespace quillet::test
