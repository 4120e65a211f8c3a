#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "core/storage/EditJournal.h"
#include "core/update/UpdateChecker.h"
#include "gui/app/DocumentManager.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/SingleInstance.h"
#include "gui/window/MainWindow.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

QMenu* menuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions()) {
        if (a->menu() && a->text().remove('&') == title) return a->menu();
    }
    return nullptr;
}

QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text().remove('&');
    return out;
}

// A document of `notes` notes titled "Old" at `path`.
bool writeDocument(const std::string& path, int notes, std::size_t bodyBytes) {
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    quillet::testing::fillDocument(*doc, notes, bodyBytes, "Old");
    return doc->document().saveToFile(path).ok();
}

}  // namespace

TEST(WindowWiring, DocumentWindowsCarryTheShellsMenusAndSaveThemselves) {
    test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    ApplicationShell shell(defaults, documents.platform(), documents);
    MainWindow* window = documents.makeUntitledDocument();
    ASSERT_NE(window, nullptr);

    QMenu* help = menuTitled(window->menuBar(), "Help");
    ASSERT_NE(help, nullptr);
    ASSERT_GE(help->actions().size(), 2);
    EXPECT_EQ(help->actions()[0], shell.aboutAction());
    EXPECT_EQ(help->actions()[1], shell.softwareUpdateAction());
    QMenu* edit = menuTitled(window->menuBar(), "Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->actions().last(), shell.preferencesAction());
    QMenu* file = menuTitled(window->menuBar(), "File");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(titles(file).contains("Open Recent"));
    EXPECT_TRUE(titles(file).contains(QString::fromUtf8("Restore From Backup\u2026")));

    window->document().markEdited();
    ASSERT_TRUE(window->lifecycle().writeJournalNow()) << "journaled into the shell's journal";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(shell.journal().folder() + "/" +
                                                     window->lifecycle().journalName() + ".journal")));
    delete window;  // the life cycle goes first, then the document
}

namespace {

// The update check stays on this machine.
class OfflineHttp : public HttpClient {
  public:
    HttpResponse get(const std::string&, const std::atomic<bool>*) override { return {"offline", 0, {}}; }
};

// A running Quillet as main() wires it: its documents, its shell and the single-instance
// listener, with alerts answered by the first button.
struct RunningQuillet {
    explicit RunningQuillet(test::PrivateHome& home) : defaults(home.preferencesPath()) {
        documents.setAlertPresenter(&alerts);
        shell = std::make_unique<ApplicationShell>(defaults, documents.platform(), documents);
        shell->setAlertPresenter(&alerts);
        shell->setUpdateHttpClient(std::make_shared<OfflineHttp>());
        shell->setRecoveredJournalOpener([this](const JournalContent& content, std::string& error) {
            return documents.openRecovered(content, error);
        });
    }
    ~RunningQuillet() {
        // Nothing is left to ask about: the windows go without their close prompts.
        for (MainWindow* w : documents.windows())
            w->document().document().updateChangeCount(ChangeType::Cleared);
        shell->shutDown();
    }
    std::vector<MainWindow*> visibleWindows() const {
        std::vector<MainWindow*> out;
        for (MainWindow* w : documents.windows()) {
            if (w->isVisible()) out.push_back(w);
        }
        return out;
    }

    UserDefaults defaults;
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    std::unique_ptr<ApplicationShell> shell;
};

QString copyExample(const test::PrivateHome& home) {
    const QString target = QString::fromStdString(home.file("doc.quilx"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLET_EXAMPLES_DIR "/sample.quilx"), target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

}  // namespace

// `quillet doc.quilx` after a crash: the file opens first, then its journal is offered, and
// Recover leaves one window, the recovered one, not the file's window beside it.
TEST(WindowWiring, AFileGivenAtStartAndItsRecoveredEditsAreOneWindow) {
    test::PrivateHome home;
    const QString file = copyExample(home);
    {
        // The session that crashed: its journal is left, its lock free.
        HeadlessMainQueue queue;
        HeadlessAlertPresenter alerts;
        HeadlessWorkspace workspace;
        DocumentSession edited({queue, alerts, workspace, {}});
        ASSERT_TRUE(edited.document().readFromFile(file.toStdString()).ok());
        edited.document().notes.front()->set(key::name, Value::string("Recovered words"));
        EditJournal earlier;
        std::string error;
        ASSERT_TRUE(earlier.writeDocument(EditJournal::journalNameFor(file.toStdString()), edited.document(),
                                          "doc.quilx", error))
            << error;
    }
    RunningQuillet quillet(home);
    quillet.shell->launch({file});
    // The recovery is offered and its window shown from the event loop: wait for both rather
    // than for a fixed time, which a loaded machine can overrun.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !quillet.alerts.shown().empty() && !quillet.visibleWindows().empty(); }, 10000));
    QTest::qWait(10);
    ASSERT_FALSE(quillet.alerts.shown().empty());
    EXPECT_NE(quillet.alerts.shown()[0].alert.messageText.find("doc.quilx"), std::string::npos);
    const std::vector<MainWindow*> open = quillet.visibleWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open.front()->document().document().isDocumentEdited());
    EXPECT_EQ(open.front()->document().document().notes.front()->stringForKey(key::name), "Recovered words");
    EXPECT_TRUE(QFileInfo(open.front()->filePath()) == QFileInfo(file));
    EXPECT_TRUE(quillet.shell->journal().recoverable().empty());
    // The recovered edits are journaled again at once, and that journal stays: a crash right
    // after Recover still leaves them to recover.
    DocumentLifecycle& lifecycle = open.front()->lifecycle();
    lifecycle.waitUntilIdle();
    ASSERT_FALSE(lifecycle.journalName().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(quillet.shell->journal().folder() + "/" +
                                                     lifecycle.journalName() + ".journal")));
}

// A later start, without the session bus, names the open file through a link: the running
// Quillet brings the file's window forward rather than opening it a second time.
TEST(WindowWiring, TheSameFileFromASecondStartThroughALinkBringsItsWindowForward) {
    test::PrivateHome home;
    const QString file = copyExample(home);
    const QString link = QString::fromStdString(home.file("link.quilx"));
    ASSERT_TRUE(QFile::link(file, link));
    RunningQuillet quillet(home);
    const QString socket = home.path() + "/q.socket";
    SingleInstance instance(QDBusConnection(QStringLiteral("quillet-test-no-bus")), socket,
                            QStringLiteral("io.github.quillet.Test"));
    ASSERT_TRUE(instance.listen());
    quillet.shell->acceptFilesFrom(instance);
    quillet.shell->launch({file});
    ASSERT_EQ(quillet.visibleWindows().size(), 1u);
    MainWindow* first = quillet.visibleWindows().front();

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(home.path());
    second.start(QStringLiteral(QUILLET_SINGLE_INSTANCE_PEER),
                 {socket, "io.github.quillet.Test", "--no-bus", "link.quilx"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QTest::qWait(10);
    const std::vector<MainWindow*> open = quillet.visibleWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front(), first);
    EXPECT_EQ(quillet.documents.windows().size(), 1u);
}

// `quillet` with no file while a window is open: the running Quillet opens an untitled window,
// as gnome-text-editor and kate do, rather than raising one the window manager keeps behind.
TEST(WindowWiring, ASecondStartWithoutFilesOpensAnUntitledWindow) {
    test::PrivateHome home;
    const QString file = copyExample(home);
    RunningQuillet quillet(home);
    const QString socket = home.path() + "/q.socket";
    SingleInstance instance(QDBusConnection(QStringLiteral("quillet-test-no-bus")), socket,
                            QStringLiteral("io.github.quillet.Test"));
    ASSERT_TRUE(instance.listen());
    quillet.shell->acceptFilesFrom(instance);
    quillet.shell->launch({file});
    ASSERT_EQ(quillet.visibleWindows().size(), 1u);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUILLET_SINGLE_INSTANCE_PEER),
                 {socket, "io.github.quillet.Test", "--no-bus"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillet.visibleWindows().size() == 2; }));
    MainWindow* untitled = quillet.visibleWindows().back();
    EXPECT_TRUE(untitled->filePath().isEmpty());
    EXPECT_EQ(untitled->document().noteList.arrangedObjects().size(), 0u);
}

// Quitting while a save is being written on the worker waits for it: the window goes only once
// the file holds every edit, whether the save came from the timer or from Save itself.
TEST(WindowWiring, QuittingWhileASaveIsWrittenOnTheWorkerLosesNothing) {
    test::PrivateHome home;
    const std::string path = home.file("Notes.quilx");
    ASSERT_TRUE(writeDocument(path, 4000, 1000));
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    ApplicationShell shell(defaults, documents.platform(), documents);
    const auto retitle = [](MainWindow* w, const std::string& title) {
        w->document().document().notes.front()->set(key::name, Value::string(title));
        w->document().markEdited();
    };

    // The timed save is running when quitting begins; an edit after its snapshot goes in too.
    {
        QPointer<MainWindow> window = documents.openFile(QString::fromStdString(path));
        ASSERT_TRUE(window);
        retitle(window, "Timed");
        window->lifecycle().saveInBackground();
        ASSERT_TRUE(window->lifecycle().busy());
        retitle(window, "After the snapshot");
        documents.quit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
        EXPECT_EQ(quillet::testing::firstTitle(path), "After the snapshot");
    }

    // Quitting right after Save, while its file is written: the window stays until that save
    // ends, then closes with nothing left unsaved.
    {
        QPointer<MainWindow> window = documents.openFile(QString::fromStdString(path));
        ASSERT_TRUE(window);
        retitle(window, "Saved by Save");
        EXPECT_TRUE(window->save());
        ASSERT_TRUE(window->lifecycle().busy()) << "Save returned before its file was written";
        documents.quit();
        EXPECT_FALSE(window.isNull()) << "not under a running save";
        EXPECT_TRUE(window->closing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
        EXPECT_EQ(quillet::testing::firstTitle(path), "Saved by Save");
    }
}

// A save on quitting that fails says so as before and keeps the window, its changes and their
// journal; the old file is not touched.
TEST(WindowWiring, AFailedSaveOnQuittingKeepsTheWindowAndItsChanges) {
    test::PrivateHome home;
    const std::string folder = home.file("documents");
    const std::string path = folder + "/Notes.quilx";
    QDir().mkpath(QString::fromStdString(folder));
    ASSERT_TRUE(writeDocument(path, 20, 100));
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    HeadlessAlertPresenter alerts;
    alerts.defaultAnswer = AlertAnswer::Third;  // Cancel the question about unsaved changes
    documents.setAlertPresenter(&alerts);
    ApplicationShell shell(defaults, documents.platform(), documents);
    QPointer<MainWindow> window = documents.openFile(QString::fromStdString(path));
    ASSERT_TRUE(window);
    // The folder goes while the window is open: the save cannot write.
    const QString moved = QString::fromStdString(home.file("moved"));
    ASSERT_TRUE(QDir().rename(QString::fromStdString(folder), moved));
    window->document().document().notes.front()->set(key::name, Value::string("Unsaved"));
    window->document().markEdited();

    documents.quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.shown().empty(); }, 5000));
    QTest::qWait(50);
    ASSERT_FALSE(window.isNull()) << "the window went with its changes unsaved";
    EXPECT_TRUE(window->document().document().isDocumentEdited());
    EXPECT_EQ(*window->document().document().notes.front()->stringForKey(key::name), "Unsaved");
    EXPECT_FALSE(window->lifecycle().lastError().empty());
    ASSERT_FALSE(window->lifecycle().journalName().empty()) << "the changes are not journalled";
    EXPECT_EQ(quillet::testing::firstTitle(moved.toStdString() + "/Notes.quilx"), "Old");
    ASSERT_FALSE(alerts.shown().empty());
    delete window;
}
