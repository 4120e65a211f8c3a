// Note commands the window offers beyond the basic ones, as a person reaches them: Make Plain
// Text, locking several notes, deleting after asking, the table's context menu, copying several
// notes, and a renamed note's modification date.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <algorithm>

#include "core/storage/Records.h"
#include "gui/category/CategoryPanel.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Separators are skipped. An action is listed by its object name, and by its visible text only
// when it has none, so a command can be looked up without depending on its wording.
QStringList itemNames(const QMenu& menu) {
    QStringList names;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) names << (a->objectName().isEmpty() ? a->text() : a->objectName());
    return names;
}

TEST_F(WindowTest, MakePlainTextIsInTheNoteMenuAndAsksFirst) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    QAction* plain = w->action("makePlainText");
    ASSERT_TRUE(plain);
    selectRow(*w, 3);  // locked: its text stays as it is
    // The enabled state is refreshed by hand after each change of row, before it is read.
    w->updateActions();
    EXPECT_FALSE(plain->isEnabled());
    selectRow(*w, 0);
    w->updateActions();
    ASSERT_TRUE(plain->isEnabled());
    // The whole text is made bold first, so that the conversion surely has formatting to remove.
    // Merging changes the weight and leaves the characters' other attributes alone.
    QTextCursor all(w->noteView()->document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    const QString text = w->noteView()->toPlainText();
    // Emptied here so that the count of one below can only come from this trigger.
    alerts.clear();
    plain->trigger();
    settle();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().alert.messageText, "Converting all the content in plain text?");
    EXPECT_EQ(w->noteView()->toPlainText(), text);
    QTextCursor first(w->noteView()->document());
    // A cursor reports the format of the character before it, so it steps over the first character
    // to read that one's weight.
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_NE(first.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(WindowTest, SeveralNotesLockAndUnlockTogether) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    w->noteTable()->selectAll();
    settle();
    w->updateActions();
    QAction* lock = w->action("setSelectedNotesNotEditable");
    QAction* unlock = w->action("setSelectedNotesEditable");
    ASSERT_TRUE(lock && unlock);
    // A mixed selection enables both commands: each has at least one note left to change.
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(unlock->isEnabled());  // one of them is locked already
    lock->trigger();
    settle();
    for (const RecordPtr& note : w->document().document().notes)
        EXPECT_FALSE(note->boolForKey(key::isEditable));
    w->updateActions();
    // With every note locked there is nothing left to lock, so only unlocking makes sense.
    EXPECT_FALSE(lock->isEnabled());
    unlock->trigger();
    settle();
    for (const RecordPtr& note : w->document().document().notes)
        EXPECT_TRUE(note->boolForKey(key::isEditable));
    EXPECT_TRUE(w->document().document().isDocumentEdited());
}

TEST_F(WindowTest, TheTablesContextMenuOffersTheNoteCommands) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 1);
    // The caller owns the returned menu; the unique_ptr deletes it when the test ends.
    std::unique_ptr<QMenu> menu(w->createTableContextMenu());
    const QStringList names = itemNames(*menu);
    for (const char* name : {"addNewNote", "duplicateNote", "copyNote", "removeSelectedNotes", "removeNote",
                             "preventEditing", "setSelectedNotesNotEditable", "setSelectedNotesEditable"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // The category submenu is recognised by being an item with a menu of its own; if there were
    // several, the last would be taken.
    QMenu* category = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu()) category = a->menu();
    ASSERT_TRUE(category);
    ASSERT_GT(category->actions().size(), 1);

    // Filing the note under the last category, from the context menu.
    const RecordPtr note = w->document().noteList.selectedObjects().front();
    const QString last = category->actions().back()->text();
    category->actions().back()->trigger();
    settle();
    EXPECT_EQ(w->categoryPanel()->categoryPopup()->currentText(), last);

    // Deleting after asking: Cancel keeps the note, Delete removes it.
    const int rows = w->tableModel()->rowCount();
    // One answer is used per alert, in order: Second cancels the first removal, First confirms the
    // next.
    alerts.scriptAnswers({AlertAnswer::Second, AlertAnswer::First});
    w->action("removeNote")->trigger();
    settle();
    EXPECT_EQ(w->tableModel()->rowCount(), rows);
    w->action("removeNote")->trigger();
    settle();
    EXPECT_EQ(w->tableModel()->rowCount(), rows - 1);
    // The row count alone would not tell which note went, so the record selected at the start is
    // looked for in the document.
    EXPECT_EQ(std::count(w->document().document().notes.begin(), w->document().document().notes.end(), note),
              0);
}

TEST_F(WindowTest, CopyingSeveralNotesPutsThemAllOnTheClipboardInTableOrder) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    const QStringList names = titles(*w);
    w->noteTable()->setFocus();
    w->noteTable()->selectAll();
    settle();
    w->action("copy")->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    const QString text = mime->text();
    // Each title is searched for from where the previous one was found, which checks the order. If
    // one was found at 40 and the next is missing, indexOf gives -1, the check fails, and max
    // keeps the position at 40 for the titles that follow.
    qsizetype at = 0;
    for (const QString& name : names) {
        const qsizetype found = text.indexOf(name, at);
        EXPECT_GE(found, at) << name.toStdString() << " in " << text.toStdString();
        at = std::max(at, found);
    }
    // The title is escaped as HTML would hold it: an ampersand in it appears as an entity.
    EXPECT_TRUE(mime->html().contains(names.front().toHtmlEscaped())) << mime->html().toStdString();
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("text/rtf")));
    // The bodies too, not just the titles.
    EXPECT_GT(text.size(), names.join(QString()).size() + 40);
}

TEST_F(WindowTest, RenamingANoteIsAChangeOfTheNote) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    selectRow(*w, 0);
    const RecordPtr note = w->document().noteList.selectedObjects().front();
    const double before = note->get(key::modificationDate).asDate()->seconds;
    w->titleField()->setFocus();
    // Moves to the end without selecting, so the typed words are appended and do not replace the
    // title.
    w->titleField()->end(false);
    QTest::keyClicks(w->titleField(), QStringLiteral(" renamed"));
    // Return ends the edit before the document is saved.
    QTest::keyClick(w->titleField(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(saveAndWait(*w));
    // The date is checked in the file as read back, not in the window's own records.
    auto saved = readWithCore(file);
    bool found = false;
    for (const RecordPtr& n : saved->document().notes) {
        if (!n->stringForKey(key::name).value_or("").ends_with(" renamed")) continue;
        found = true;
        EXPECT_GT(n->get(key::modificationDate).asDate()->seconds, before);
    }
    // Without this, the loop would pass unnoticed when no note carries the new title.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quillet::test
