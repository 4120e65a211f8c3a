#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "gui/app/DocumentManager.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/AutosaveController.h"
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

    EXPECT_NE(window->findChild<AutosaveController*>(), nullptr);
    window->document().markEdited();
    AutosaveController* autosave = window->findChild<AutosaveController*>();
    ASSERT_TRUE(autosave->writeJournalNow());
    EXPECT_FALSE(autosave->journalName().empty());
    delete window;  // the autosave goes first, then the document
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
        auto* autosave = window->findChild<AutosaveController*>();
        retitle(window, "Timed");
        autosave->saveInBackground();
        ASSERT_TRUE(autosave->backgroundJobRunning());
        retitle(window, "After the snapshot");
        documents.quit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
        EXPECT_EQ(quillet::testing::firstTitle(path), "After the snapshot");
    }

    // Quitting (as a timer or the session would) while Save waits for its worker: the window
    // stays until that save ends, then closes with nothing left unsaved.
    {
        QPointer<MainWindow> window = documents.openFile(QString::fromStdString(path));
        ASSERT_TRUE(window);
        auto* autosave = window->findChild<AutosaveController*>();
        retitle(window, "Saved by Save");
        bool quitDuringSave = false;
        bool deferred = false;
        QTimer::singleShot(0, &documents, [&] {
            quitDuringSave = autosave->waiting();
            documents.quit();
            deferred = !window.isNull() && window->closesWhenSaved();
        });
        EXPECT_TRUE(window->save());
        EXPECT_TRUE(quitDuringSave) << "the save ended before quitting began";
        EXPECT_TRUE(deferred);
        EXPECT_EQ(quillet::testing::firstTitle(path), "Saved by Save");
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
    alerts.defaultAnswer = kAlertThirdButtonReturn;  // Cancel the question about unsaved changes
    documents.setAlertPresenter(&alerts);
    ApplicationShell shell(defaults, documents.platform(), documents);
    QPointer<MainWindow> window = documents.openFile(QString::fromStdString(path));
    ASSERT_TRUE(window);
    auto* autosave = window->findChild<AutosaveController*>();
    // The folder goes while the window is open: the save cannot write.
    const QString moved = QString::fromStdString(home.file("moved"));
    ASSERT_TRUE(QDir().rename(QString::fromStdString(folder), moved));
    window->document().document().notes.front()->set(key::name, Value::string("Unsaved"));
    window->document().markEdited();

    documents.quit();
    QTest::qWait(50);
    ASSERT_FALSE(window.isNull()) << "the window went with its changes unsaved";
    EXPECT_TRUE(window->document().document().isDocumentEdited());
    EXPECT_EQ(*window->document().document().notes.front()->stringForKey(key::name), "Unsaved");
    EXPECT_FALSE(autosave->lastError().empty());
    ASSERT_FALSE(autosave->journalName().empty()) << "the changes are not journalled";
    EXPECT_EQ(quillet::testing::firstTitle(moved.toStdString() + "/Notes.quilx"), "Old");
    ASSERT_FALSE(alerts.shown().empty());
    delete window;
}
