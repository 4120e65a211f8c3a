// quillet [FILE...]: opens each document in its own window; without files, what the start-up
// preferences say (an untitled one by default). A Quillet already running gets the files instead.
//
// QUILLET_SMOKE_SCREENSHOT=PATH  saves the first window, once painted, as a PNG and quits
// QUILLET_QUIT_AFTER_PAINT=1     quits once the first window has painted (start-up timing)
// QUILLET_SMOKE_LINGER_MS=N      with the screenshot: stays N ms longer before quitting
// QUILLET_DARK=1                 the Fusion style with a dark palette, whatever the desktop prefers

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/platform/AtomicFile.h"
#include "core/platform/UserDefaults.h"
#include "gui/app/DocumentManager.h"
#include "gui/platform/DesktopAppearance.h"
#include "gui/platform/Translations.h"
#include "gui/shell/ApplicationIcon.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/CommandLine.h"
#include "gui/shell/SingleInstance.h"
#include "gui/window/MainWindow.h"

int main(int argc, char* argv[]) {
    // A journal or save over the file-size limit is reported in the window, the edit kept.
    quillet::ignoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Quillet"));
    quillet::gui::installTranslations(QLocale());
    QApplication::setApplicationVersion(quillet::gui::applicationRelease());
    // Wayland's app_id and X11's WM_CLASS: the desktop file's id, so the window finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillet.Quillet"));
    QApplication::setWindowIcon(quillet::gui::applicationIcon());
    const quillet::gui::CommandLineRequest request =
        quillet::gui::parseCommandLine(QApplication::arguments());
    if (request.exitStatus) {
        std::fputs(request.output.toLocal8Bit().constData(), request.toStandardError ? stderr : stdout);
        return *request.exitStatus;
    }
    // The desktop's dark mode, from the portal, where the platform theme does not follow it itself.
    quillet::gui::DesktopAppearance appearance;
    quillet::gui::DarkModeFollower darkMode(&appearance, qEnvironmentVariableIntValue("QUILLET_DARK") == 1);

    const QStringList& files = request.files;
    const QString screenshot = qEnvironmentVariable("QUILLET_SMOKE_SCREENSHOT");
    const bool quitAfterPaint = qEnvironmentVariableIntValue("QUILLET_QUIT_AFTER_PAINT") == 1;
    const bool probe = !screenshot.isEmpty() || quitAfterPaint;

    // A second start hands its files to the running Quillet and ends (checks and timing runs
    // keep to themselves).
    quillet::gui::SingleInstance instance;
    if (!probe && !instance.listen() && instance.sendToPrimary(files)) return 0;

    quillet::gui::DocumentManager documents;
    quillet::gui::ApplicationShell shell(quillet::UserDefaults::standard(), documents.platform(), documents);
    shell.acceptFilesFrom(instance);
    QObject::connect(&shell, &quillet::gui::ApplicationShell::quitRequested, &documents,
                     &quillet::gui::DocumentManager::quit);
    shell.setRecoveredJournalOpener([&documents](const quillet::JournalContent& content, std::string& error) {
        return documents.openRecovered(content, error);
    });
    // The files, the unsaved edits of an earlier session, then the start-up action.
    shell.launch(files);

    if (probe && !documents.windows().empty()) {
        quillet::gui::MainWindow* first = documents.windows().front();
        const int linger = std::max(0, qEnvironmentVariableIntValue("QUILLET_SMOKE_LINGER_MS"));
        QObject::connect(first, &quillet::gui::MainWindow::firstPaint, first, [first, screenshot, linger] {
            // Once the event loop is idle again, the window is on screen as a whole.
            QTimer::singleShot(0, first, [first, screenshot, linger] {
                if (!screenshot.isEmpty() && !first->grab().save(screenshot, "PNG")) {
                    QApplication::exit(2);
                    return;
                }
                QTimer::singleShot(screenshot.isEmpty() ? 0 : linger, first, [] { QApplication::exit(0); });
            });
        });
    }
    return QApplication::exec();
}
