// The editor's widgets in the document window: the ruler follows the window's ruler rule, the
// find keys and the Find menu reach the note, spelling follows the preference, and the File
// menu prints.

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "core/app/AppDefaults.h"
#include "core/platform/UserDefaults.h"
#include "gui/editor/FindReplaceBar.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/SpellChecker.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

using gui::FindReplaceBar;
using gui::FormatBar;

TEST_F(WindowTest, TheRulerFollowsTheWindowsRulerRule) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    auto* ruler = w->findChild<FormatBar*>(QStringLiteral("formatBar"));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->editor(), w->noteView());
    selectRow(*w, 0);
    EXPECT_FALSE(ruler->isVisible());  // none chosen yet: hidden
    QAction* toggle = w->action("ToggleRuler");
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    settle();
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    // Another editable note keeps it; the locked one hides it; back again, it returns.
    selectRow(*w, 1);
    EXPECT_TRUE(ruler->isVisible());
    selectRow(*w, 3);  // Meeting notes, locked
    EXPECT_FALSE(ruler->isVisible());
    toggle->trigger();  // not for a locked note
    settle();
    EXPECT_FALSE(ruler->isVisible());
    selectRow(*w, 1);
    EXPECT_TRUE(ruler->isVisible());
    toggle->trigger();
    settle();
    EXPECT_FALSE(ruler->isVisible());
    selectRow(*w, 0);
    EXPECT_FALSE(ruler->isVisible());
}

TEST_F(WindowTest, UndoInTheFindBarAfterReplaceAllTakesBackTheReplacementNeverANoteCommand) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const int rows = w->tableModel()->rowCount();
    w->action("addNewNote")->trigger();
    settle();
    ASSERT_EQ(w->tableModel()->rowCount(), rows + 1);
    ASSERT_TRUE(w->document().undoManager()->canUndo());  // "Add Note"
    w->noteView()->setFocus();
    QTest::keyClicks(w->noteView(), QStringLiteral("one fish two fish"));
    auto* bar = w->findChild<FindReplaceBar*>(QStringLiteral("findBar"));
    ASSERT_NE(bar, nullptr);
    // Ctrl+H in the text: the find field first.
    QTest::keyClick(w->noteView(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->findField()->hasFocus());
    QTest::keyClicks(bar->findField(), QStringLiteral("fish"));
    QTest::keyClick(bar->findField(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->replaceField()->hasFocus());
    QTest::keyClicks(bar->replaceField(), QStringLiteral("cat"));
    auto* all = bar->findChild<QPushButton*>(QStringLiteral("replaceAll"));
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Space);
    settle();
    ASSERT_EQ(w->noteView()->toPlainText(), QStringLiteral("one cat two cat"));
    ASSERT_TRUE(all->hasFocus());
    w->updateActions();
    EXPECT_EQ(w->action("undo")->text(), QStringLiteral("&Undo Replace"));
    // The window's Ctrl+Z with the focus on the bar's button, then in its field.
    QTest::keyClick(all, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(w->noteView()->toPlainText(), QStringLiteral("one fish two fish"));
    EXPECT_EQ(w->tableModel()->rowCount(), rows + 1);
    bar->findField()->setFocus();
    for (int i = 0; i < 40; ++i) QTest::keyClick(bar->findField(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(w->tableModel()->rowCount(), rows + 1);
    // A key without Ctrl last: the table's selection reads the keyboard's modifiers.
    QTest::keyClick(bar->findField(), Qt::Key_End);
}

TEST_F(WindowTest, FindKeysAndTheFindMenuSearchTheNote) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 1);  // Book ideas
    auto* bar = w->findChild<FindReplaceBar*>(QStringLiteral("findBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Ctrl+F from the table opens the note's find bar; the toolbar search has its own key.
    w->noteTable()->setFocus();
    QTest::keySequence(w, bar->action(FindPanelAction::ShowFindPanel)->shortcut());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus());
    QTest::keyClicks(bar->findField(), QStringLiteral("letters"));
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    EXPECT_EQ(w->noteView()->textCursor().selectedText(), QStringLiteral("letters"));
    QTest::keySequence(w, w->action("makeToolbarSearchFieldFirstResponder")->shortcut());
    EXPECT_TRUE(w->searchField()->hasFocus());

    // Edit > Find holds the bar's own actions.
    QMenu* find = w->menuBar()->findChild<QMenu*>(QStringLiteral("findMenu"));
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->actions().contains(bar->action(FindPanelAction::Next)));
    // The window's find action by tag (the search field's "search in note") reaches the bar.
    w->noteView()->moveCursor(QTextCursor::Start);
    w->noteViewPerformFindPanelAction(static_cast<std::int64_t>(FindPanelAction::Next));
    EXPECT_EQ(w->noteView()->textCursor().selectedText(), QStringLiteral("letters"));
}

TEST_F(WindowTest, SpellingFollowsThePreferenceAndPrintingIsInTheFileMenu) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    auto* checker = w->findChild<gui::SpellChecker*>();
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->editor(), w->noteView());
    // As the preference says when the window opened, then as the window says.
    EXPECT_EQ(checker->isEnabled(), w->document().userDefaults().boolForKey(prefs::kStartWithSpelling));
    for (bool on : {true, false}) {
        w->editor().setContinuousSpellCheckingEnabled(on);
        EXPECT_EQ(checker->isEnabled(), on);
        EXPECT_EQ(w->editor().isContinuousSpellCheckingEnabled(), on);
    }
    QStringList file;
    for (QAction* a : w->menuBar()->actions().front()->menu()->actions()) file << a->objectName();
    for (const char* name : {"print", "printPreview", "exportPdf"})
        EXPECT_TRUE(file.contains(QString::fromLatin1(name))) << name;
}

// Export as PDF suggests the shown note's title as the file's name, not "Untitled".
TEST_F(WindowTest, ExportAsPdfIsNamedAfterTheShownNote) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    for (int row : {0, 2}) {
        selectRow(*w, row);
        const QString title = w->titleField()->text();
        ASSERT_FALSE(title.isEmpty());
        QAction* exportPdf = nullptr;
        for (QAction* a : w->menuBar()->actions().front()->menu()->actions())
            if (a->objectName() == QStringLiteral("exportPdf")) exportPdf = a;
        ASSERT_TRUE(exportPdf);
        exportPdf->trigger();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (dialog = w->findChild<QFileDialog*>()) && dialog->isVisible(); }));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(),
                  QString(title).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf"));
        dialog->reject();
        delete dialog;
        settle();
    }
}

}  // namespace
}  // namespace quillet::test
