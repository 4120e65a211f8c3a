#include "gui/shell/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace quillet::gui {

namespace {

// QGuiApplication's and QApplication's options (one dash or two); the first ones take a value.
constexpr const char* kToolkitOptionsWithValue[] = {"platform",
                                                    "platformpluginpath",
                                                    "platformtheme",
                                                    "plugin",
                                                    "qwindowgeometry",
                                                    "geometry",
                                                    "qwindowtitle",
                                                    "title",
                                                    "qwindowicon",
                                                    "icon",
                                                    "display",
                                                    "session",
                                                    "name",
                                                    "style",
                                                    "stylesheet",
                                                    "qmljsdebugger"};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// 0: not a toolkit option; 1: one taking no value or "=value"; 2: one whose value follows.
int toolkitOptionArity(QStringView argument) {
    if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--") return 0;
    QStringView name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const bool hasValue = equals >= 0;
    if (hasValue) name = name.left(equals);
    for (const char* option : kToolkitOptionsWithValue)
        if (name == QLatin1StringView(option)) return hasValue ? 1 : 2;
    for (const char* flag : kToolkitFlags)
        if (!hasValue && name == QLatin1StringView(flag)) return 1;
    return 0;
}

}  // namespace

QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0 && arguments[i] == u"--") {
            out += arguments.mid(i);
            break;
        }
        const int arity = i > 0 ? toolkitOptionArity(arguments[i]) : 0;
        if (arity == 2) ++i;
        if (arity == 0) out += arguments[i];
    }
    return out;
}

bool asksTheTerminal(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments += QString::fromLocal8Bit(argv[i]);
    const QStringList own = withoutToolkitOptions(arguments);
    for (qsizetype i = 1; i < own.size() && own[i] != u"--"; ++i)
        if (own[i].startsWith(u'-') && own[i] != u"-") return true;
    return false;
}

int answerOnTerminal(const CommandLineRequest& request) {
    std::fputs(request.output.toLocal8Bit().constData(), request.toStandardError ? stderr : stdout);
    return request.exitStatus.value_or(0);
}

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
    if (!parser.parse(arguments)) {
        request.exitStatus = kUsageErrorStatus;
        request.toStandardError = true;
        request.output =
            QStringLiteral("quillet: %1\n%2\n")
                .arg(parser.errorText(),
                     QCoreApplication::translate("CommandLine", "Try “quillet --help” for the options."));
        return request;
    }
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
