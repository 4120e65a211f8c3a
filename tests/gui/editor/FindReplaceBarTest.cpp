/*
 * Drives the find and replace bar as a user does, with keys, clicks and typing, and reads the
 * result from the editor's selection, its text and the bar's status. The tests share one sample
 * text, so the expected ranges are fixed offsets into it. A search text travels both ways between
 * the bar's field and a pasteboard that stands for the whole application, which is how two windows
 * come to look for the same thing. Later steps in a test start from the selection, focus or
 * options the earlier ones left behind.
 */
#include "gui/editor/FindReplaceBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/platform/ClipboardPasteboard.h"
#include "tests/gui/editor/EditorWindow.h"

namespace quillet::gui {
namespace {

using test::EditorWindow;

// Matches lie at cat 0 to 3, dog 4 to 7, Cat 8 to 11, dog 12 to 15 and cat 16 to 19. The one
// capital letter tells a search that minds case from one that does not.
const QString kText = QStringLiteral("cat dog Cat dog cat");

// An editor window with the bar mounted in it. The bar is a value member, yet the window becomes
// its parent; it is destroyed before the base class's window, which therefore does not delete it.
// The pasteboard is only borrowed, so declare it before this object.
struct Find : EditorWindow {
    explicit Find(Pasteboard& shared) : bar(nullptr, &shared) {
        mount(&bar);
        bar.attach(edit);
        // The window has to be active before keys are sent. A failure here is only recorded,
        // because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(show());
        type(kText);
        moveTo(0);
    }
    // Sends whatever shortcut the action carries at the moment, to the editor unless another
    // widget is given.
    void keys(FindPanelAction a, QWidget* to = nullptr) {
        QTest::keySequence(to ? to : edit, bar.action(a)->shortcut());
    }
    void click(const char* name) {
        auto* b = bar.findChild<QPushButton*>(QString::fromLatin1(name));
        // Leaves this helper only; the calling test runs on after a missing button.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Opens the bar from the editor and types the find text.
    void lookFor(const QString& text) {
        keys(FindPanelAction::ShowFindPanel);
        // Opening the bar can fill the field from the shared find text, so it is emptied before
        // typing.
        bar.findField()->clear();
        QTest::keyClicks(bar.findField(), text);
    }
    // Start comes before end, whichever way the selection was made.
    std::pair<int, int> selection() const {
        const QTextCursor c = edit->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    QString plain() const { return edit->toPlainText(); }
    FindReplaceBar bar;
};

using Range = std::pair<int, int>;

TEST(FindReplaceBar, FindsNextAndPreviousIgnoringCaseAndWrapsAround) {
    FindClipboard shared;
    Find f(shared);
    EXPECT_FALSE(f.bar.isVisible());
    f.lookFor(QStringLiteral("cat"));
    EXPECT_TRUE(f.bar.isVisible());
    QTest::keyClick(f.bar.findField(), Qt::Key_Return);
    // The cursor is at 0, so a match that begins right at the cursor counts.
    EXPECT_EQ(f.selection(), Range(0, 3));
    f.keys(FindPanelAction::Next, f.bar.findField());
    EXPECT_EQ(f.selection(), Range(8, 11));  // "Cat"
    f.click("next");
    EXPECT_EQ(f.selection(), Range(16, 19));
    // Three matches passed without wrapping, so there is nothing to report.
    EXPECT_EQ(f.bar.status(), QString());
    f.keys(FindPanelAction::Next);
    // No match follows 16 to 19, so the search starts over at the top; Previous then makes the
    // same jump backwards.
    EXPECT_EQ(f.selection(), Range(0, 3));
    EXPECT_EQ(f.bar.status(), QStringLiteral("Wrapped to the beginning"));
    f.keys(FindPanelAction::Previous);
    EXPECT_EQ(f.selection(), Range(16, 19));
    EXPECT_EQ(f.bar.status(), QStringLiteral("Wrapped to the end"));
    QTest::keyClick(f.bar.findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(f.selection(), Range(8, 11));

    // Matching case skips "Cat".
    QTest::mouseClick(f.bar.ignoreCaseBox(), Qt::LeftButton);
    ASSERT_FALSE(f.bar.ignoreCaseBox()->isChecked());
    // Starting at 4, a search ignoring case would stop at 8, so reaching 16 shows that case now
    // matters.
    f.moveTo(4);
    f.click("next");
    EXPECT_EQ(f.selection(), Range(16, 19));
    // The case option travels with the search text to the shared pasteboard.
    EXPECT_FALSE(readFindPasteboard(shared)->caseInsensitive);

    // Escape closes the bar and gives the editor the focus back.
    QTest::keyClick(f.bar.findField(), Qt::Key_Escape);
    EXPECT_FALSE(f.bar.isVisible());
    EXPECT_TRUE(f.edit->hasFocus());
}

TEST(FindReplaceBar, NothingFoundTintsTheFieldAndSaysSo) {
    FindClipboard shared;
    Find f(shared);
    f.lookFor(QStringLiteral("zebra"));
    const QColor normal = f.bar.findField()->palette().color(QPalette::Base);
    // The cursor is placed away from both ends to show that a failed search leaves it where it
    // was.
    f.moveTo(2);
    QTest::keyClick(f.bar.findField(), Qt::Key_Return);
    EXPECT_TRUE(f.bar.lastSearchFailed());
    EXPECT_EQ(f.bar.status(), QStringLiteral("Not found"));
    EXPECT_EQ(f.bar.findField()->accessibleDescription(), QStringLiteral("Not found"));
    EXPECT_EQ(f.bar.findChild<QLabel*>(QStringLiteral("findStatus"))->accessibleName(),
              QStringLiteral("Not found"));
    const QColor tint = f.bar.findField()->palette().color(QPalette::Base);
    EXPECT_NE(tint, normal);
    EXPECT_GT(tint.red(), tint.green());
    EXPECT_EQ(f.selection(), Range(2, 2));
    // Typing again clears the alarm.
    QTest::keyClick(f.bar.findField(), Qt::Key_Backspace);
    EXPECT_FALSE(f.bar.lastSearchFailed());
    EXPECT_EQ(f.bar.findField()->palette().color(QPalette::Base), normal);
}

TEST(FindReplaceBar, ReplaceFindsFirstThenReplacesAndMovesOn) {
    FindClipboard shared;
    Find f(shared);
    f.lookFor(QStringLiteral("dog"));
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("fox"));
    f.click("replace");
    EXPECT_EQ(f.plain(), kText);  // the first press shows what will be replaced
    EXPECT_EQ(f.selection(), Range(4, 7));
    // The selection is now a match, so this press replaces it and selects the next dog. Since fox
    // has the same length, that one is still at 12 to 15.
    f.click("replace");
    EXPECT_EQ(f.plain(), QStringLiteral("cat fox Cat dog cat"));
    EXPECT_EQ(f.selection(), Range(12, 15));
    QTest::keyClick(f.bar.replaceField(), Qt::Key_Return);
    EXPECT_EQ(f.plain(), QStringLiteral("cat fox Cat fox cat"));
    // The menu's Replace replaces only a selection that is a match.
    f.select(0, 3);
    // The selected "cat" is not the searched "dog", so the call refuses, where the button would
    // have searched on.
    EXPECT_FALSE(f.bar.performFindPanelAction(FindPanelAction::Replace));
    EXPECT_EQ(f.plain(), QStringLiteral("cat fox Cat fox cat"));
}

TEST(FindReplaceBar, ReplaceAllIsOneUndoableEdit) {
    FindClipboard shared;
    Find f(shared);
    f.lookFor(QStringLiteral("CAT"));
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("bird"));
    f.click("replaceAll");
    // The search ignores case, so CAT hits all three, and the replacement goes in as typed,
    // without copying the capital of "Cat".
    EXPECT_EQ(f.plain(), QStringLiteral("bird dog bird dog bird"));
    EXPECT_EQ(f.bar.status(), QStringLiteral("3 replaced"));
    // A single undo brings back all three words.
    f.edit->undo();
    EXPECT_EQ(f.plain(), kText);
    // An empty replacement deletes.
    f.bar.replaceField()->clear();
    EXPECT_TRUE(f.bar.performFindPanelActionTag(static_cast<std::int64_t>(FindPanelAction::ReplaceAll)));
    // Only the words go; the spaces around them stay, which leaves two in the middle.
    EXPECT_EQ(f.plain(), QStringLiteral(" dog  dog "));
}

// One shortcut does three jobs, depending on where the focus is: from the text it opens the bar at
// the find field, from there it moves to the replace field, and there it works as Replace.
TEST(FindReplaceBar, TheReplaceKeyGoesFromTheTextToFindThenToReplaceWithThenReplaces) {
    FindClipboard shared;
    Find f(shared);
    const QKeySequence replaceKey = f.bar.action(FindPanelAction::Replace)->shortcut();
    ASSERT_EQ(replaceKey, QKeySequence(Qt::CTRL | Qt::Key_H));
    // With the cursor in the text: what is looked for comes first.
    QTest::keySequence(f.edit, replaceKey);
    EXPECT_TRUE(f.bar.isVisible());
    EXPECT_TRUE(f.bar.findField()->hasFocus());
    QTest::keyClicks(f.bar.findField(), QStringLiteral("dog"));
    QTest::keySequence(f.bar.findField(), replaceKey);
    EXPECT_TRUE(f.bar.replaceField()->hasFocus());
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("fox"));
    QTest::keySequence(f.bar.replaceField(), replaceKey);  // finds the first one
    QTest::keySequence(f.bar.replaceField(), replaceKey);  // replaces it
    EXPECT_EQ(f.plain(), QStringLiteral("cat fox Cat dog cat"));
    // Back in the text, the bar open: the find field again.
    f.edit->setFocus();
    QTest::keySequence(f.edit, replaceKey);
    EXPECT_TRUE(f.bar.findField()->hasFocus());
    EXPECT_EQ(f.plain(), QStringLiteral("cat fox Cat dog cat"));
}

// Undo in the bar has two possible targets: the field's own typing and the last replacement in the
// note. The more recent of the two is taken back first, and undoTakesBackReplacement tells which
// one is next.
TEST(FindReplaceBar, UndoInTheBarTakesBackTheReplacementBeforeTheFieldsTyping) {
    FindClipboard shared;
    Find f(shared);
    f.lookFor(QStringLiteral("cat"));
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("owl"));
    QTest::keyClick(f.bar.findField(), Qt::Key_Z, Qt::ControlModifier);  // typing first: the field's
    EXPECT_EQ(f.bar.findField()->text(), QString());
    QTest::keyClicks(f.bar.findField(), QStringLiteral("cat"));
    f.click("replaceAll");
    ASSERT_EQ(f.plain(), QStringLiteral("owl dog owl dog owl"));
    // Ctrl+Z in either field, or the bar's undo with the focus on its button, takes it back.
    EXPECT_TRUE(f.bar.undoTakesBackReplacement());
    f.bar.findField()->setFocus();
    QTest::keyClick(f.bar.findField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.plain(), kText);
    EXPECT_EQ(f.bar.findField()->text(), QStringLiteral("cat"));
    // Redo goes by the same rule and reaches the note, not the field.
    QTest::keyClick(f.bar.findField(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.plain(), QStringLiteral("owl dog owl dog owl"));
    f.bar.replaceField()->setFocus();
    QTest::keyClick(f.bar.replaceField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.plain(), kText);
    EXPECT_EQ(f.bar.replaceField()->text(), QStringLiteral("owl"));
    // Typing again in a field makes its typing the next thing undone.
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("s"));
    EXPECT_FALSE(f.bar.undoTakesBackReplacement());
    QTest::keyClick(f.bar.replaceField(), Qt::Key_Z, Qt::ControlModifier);
    // Only a change is checked, not how many letters a single undo takes back. The note must stay
    // as it is, since this undo belongs to the field.
    EXPECT_NE(f.bar.replaceField()->text(), QStringLiteral("owls"));
    EXPECT_EQ(f.plain(), kText);
}

TEST(FindReplaceBar, ALockedNoteIsNeverChanged) {
    FindClipboard shared;
    Find f(shared);
    f.lookFor(QStringLiteral("cat"));
    // The replacement has to be typed before locking, because the lock disables the field.
    QTest::keyClicks(f.bar.replaceField(), QStringLiteral("x"));
    f.edit->setReadOnly(true);
    EXPECT_FALSE(f.bar.findChild<QPushButton*>(QStringLiteral("replaceAll"))->isEnabled());
    EXPECT_FALSE(f.bar.replaceField()->isEnabled());
    for (FindPanelAction a : {FindPanelAction::Replace, FindPanelAction::ReplaceAndFind,
                              FindPanelAction::ReplaceAll, FindPanelAction::ReplaceAllInSelection}) {
        // Selects a real match, so that a refusal comes from the lock and not from an unsuitable
        // selection.
        f.select(0, 3);
        EXPECT_FALSE(f.bar.performFindPanelAction(a)) << static_cast<int>(a);
        EXPECT_EQ(f.bar.status(), QStringLiteral("The note is locked"));
    }
    f.keys(FindPanelAction::Replace, f.bar.replaceField());
    EXPECT_EQ(f.plain(), kText);
    // Finding still works.
    EXPECT_TRUE(f.bar.performFindPanelAction(FindPanelAction::Next));
    // The selection is still the first cat, so the next match is "Cat".
    EXPECT_EQ(f.selection(), Range(8, 11));
    f.edit->setReadOnly(false);
    EXPECT_TRUE(f.bar.replaceField()->isEnabled());
}

TEST(FindReplaceBar, UseSelectionForFindPutsItOnTheSharedFindText) {
    FindClipboard shared;
    Find f(shared);
    f.select(4, 7);
    f.keys(FindPanelAction::SetFindString);
    ASSERT_TRUE(readFindPasteboard(shared));
    EXPECT_EQ(readFindPasteboard(shared)->text, "dog");
    EXPECT_TRUE(readFindPasteboard(shared)->caseInsensitive);
    f.keys(FindPanelAction::Next);
    // The search goes on from the end of the selected dog at 4 to 7.
    EXPECT_EQ(f.selection(), Range(12, 15));
    f.keys(FindPanelAction::ShowFindPanel);
    EXPECT_EQ(f.bar.findField()->text(), QStringLiteral("dog"));
    // Nothing selected: nothing to use.
    f.moveTo(1);
    EXPECT_FALSE(f.bar.performFindPanelAction(FindPanelAction::SetFindString));
    // The refused call leaves the earlier shared text in place.
    EXPECT_EQ(readFindPasteboard(shared)->text, "dog");
}

// Covers who wins between the shared find text and the field: an untouched field follows the
// pasteboard at the next search, a field typed in since overrides it and is then published.
TEST(FindReplaceBar, WindowsShareOneFindText) {
    FindClipboard shared;
    Find a(shared);
    Find b(shared);
    a.lookFor(QStringLiteral("dog"));
    QTest::keyClick(a.bar.findField(), Qt::Key_Return);
    EXPECT_EQ(readFindPasteboard(shared)->text, "dog");

    // The other window finds the same text with its bar closed...
    ASSERT_TRUE(b.show());
    b.keys(FindPanelAction::Next);
    EXPECT_EQ(b.selection(), Range(4, 7));
    // ...and its bar shows it when opened.
    b.keys(FindPanelAction::ShowFindPanel);
    EXPECT_EQ(b.bar.findField()->text(), QStringLiteral("dog"));

    // A search from elsewhere (the toolbar's search in note) reaches an open bar at its next find.
    writeFindPasteboard(shared, {"Cat", false, TextFinderMatchingType::Contains});
    b.moveTo(0);
    b.click("next");
    EXPECT_EQ(b.selection(), Range(8, 11));
    EXPECT_EQ(b.bar.findField()->text(), QStringLiteral("Cat"));
    EXPECT_FALSE(b.bar.ignoreCaseBox()->isChecked());
    // What the user has typed since wins over it.
    writeFindPasteboard(shared, {"dog", true, TextFinderMatchingType::Contains});
    b.bar.findField()->clear();
    QTest::keyClicks(b.bar.findField(), QStringLiteral("cat"));
    b.moveTo(1);
    b.click("next");
    // The shared entry said to ignore case, which would have stopped at "Cat" on 8. Reaching 16
    // shows that the bar's own unticked box was used along with the typed text.
    EXPECT_EQ(b.selection(), Range(16, 19));
    EXPECT_EQ(readFindPasteboard(shared)->text, "cat");
}

TEST(FindReplaceBar, TagsOutsideTheFindActionsDoNothing) {
    FindClipboard shared;
    Find f(shared);
    writeFindPasteboard(shared, {"dog", true, TextFinderMatchingType::Contains});
    // Works with the bar closed, taking "dog" from the pasteboard.
    EXPECT_TRUE(f.bar.performFindPanelActionTag(2));
    EXPECT_EQ(f.selection(), Range(4, 7));
    EXPECT_FALSE(f.bar.performFindPanelActionTag(0));
    EXPECT_FALSE(f.bar.performFindPanelActionTag(11));
    EXPECT_EQ(f.selection(), Range(4, 7));
}

TEST(FindReplaceBar, EveryControlIsNamedForAssistiveTechnology) {
    HeadlessPasteboard shared;
    FindReplaceBar bar(nullptr, &shared);
    // Only controls placed straight on the bar are checked, not the inner parts of a composite
    // widget.
    for (QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
}

}  // namespace
}  // namespace quillet::gui
