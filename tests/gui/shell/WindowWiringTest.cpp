#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "gui/app/DocumentManager.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/AutosaveController.h"
#include "gui/window/MainWindow.h"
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
