/*
 * Turns the argument list into a CommandLineRequest and leaves printing and exiting to the caller.
 * A usage error, --help and --version are checked in that order, and each fills in an exit status
 * and a text; only when none applies are the positional arguments handed back as the files to
 * open.
 */
#include "gui/shell/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace quillet::gui {

QString applicationRelease() {
    return QStringLiteral(QUILLET_VERSION);
}

CommandLineRequest parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Quillet keeps free-format notes in .quilx documents."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QCoreApplication::translate("CommandLine", "Documents to open, each in a window of its own."),
        QStringLiteral("[FILE...]"));
    CommandLineRequest request;
    // parse() reports a bad option through its return value, where QCommandLineParser::process()
    // would print and end the program itself.
    if (!parser.parse(arguments)) {
        request.exitStatus = kUsageErrorStatus;
        request.toStandardError = true;
        request.output =
            QStringLiteral("quillet: %1\n%2\n")
                .arg(parser.errorText(),
                     QCoreApplication::translate("CommandLine", "Try “quillet --help” for the options."));
        return request;
    }
    // Tested before the version, so "--help --version" prints the help.
    if (parser.isSet(help)) {
        request.exitStatus = 0;
        request.output = parser.helpText();
        return request;
    }
    if (parser.isSet(version)) {
        request.exitStatus = 0;
        request.output = QStringLiteral("quillet %1\n").arg(applicationRelease());
        return request;
    }
    request.files = parser.positionalArguments();
    return request;
}

}  // namespace quillet::gui
