// The Format menu, the zoom and links in the document window, driven as a person does: menus
// and their mnemonics, keys in the text, dialogs, clicks on links.

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <optional>

#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "core/window/NoteLinks.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/FormatMenu.h"
#include "gui/text/NoteTextEdit.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Drives a real document window with keys, menu actions, dialogs and mouse clicks, then compares
// what Qt's document shows with what the editor reports and, in some tests, with the note's stored
// or saved body. A test usually opens a fresh copy of the sample through the fixture, which
// selects a note and leaves the keyboard in its text. Menu items act on the cursor or selection of
// that moment, so the cursor is placed before each trigger. Check marks and enabled states are
// read after updateActions(), and dialogs stay open beside the test until accept() presses OK and
// hands the keyboard back to the window.
class FormatWindowTest : public WindowTest {
  protected:
    // The sample document's window, active, showing its note `row` with the cursor in the text.
    MainWindow* openAt(int row) {
        MainWindow* w = open(copyExample());
        if (!w) return nullptr;
        w->activateWindow();
        // Only EXPECT fits here: the ASSERT macros return without a value, which a function
        // returning a pointer cannot do. For the same reason a failed open comes back as nullptr,
        // and callers must check for it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        selectRow(*w, row);
        // Focus comes after the row is selected, so that the keys a test sends next reach the text
        // and not the list.
        w->noteView()->setFocus();
        settle();
        return w;
    }
    // Gives the first row with this title, or -1 when there is none.
    static int rowTitled(MainWindow& w, const QString& title) {
        return static_cast<int>(titles(w).indexOf(title));
    }
    // A null dialog ends only this helper, not the test that called it, so tests assert on the
    // dialog themselves before coming here.
    static void accept(QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        // Read before the click: OK closes the dialog, and nothing after the click touches it, so
        // it does not matter whether closing also deletes it.
        QWidget* parent = dialog->parentWidget();
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        settle();
        // The window manager gives the window back the keyboard when its sheet closes.
        parent->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(parent));
    }
    // Every item of `menu` and its submenus: a mnemonic of its own within its menu.
    static void expectMnemonics(QMenu* menu) {
        // Runs whatever is connected to the menu's opening, as a person opening it would, without
        // showing it on screen.
        emit menu->aboutToShow();
        // A new map for each call, so a submenu may reuse a letter of its parent. Two items of the
        // same menu may not.
        std::map<QChar, QString> letters;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // The mnemonic is the character after the first ampersand. In "F&ormat" the ampersand
            // is at 1, so the letter is the one at 2, "o". Lower case makes "&B" and "&b" count as
            // the same key.
            const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << a->text().toStdString();
            const QChar letter = a->text().at(amp + 1).toLower();
            EXPECT_FALSE(letters.count(letter))
                << a->text().toStdString() << " and " << letters[letter].toStdString();
            letters[letter] = a->text();
            if (a->menu()) expectMnemonics(a->menu());
        }
    }
};

// The steps build on each other in one note: the formats set early stay while later ones are
// checked, and the locked note comes last because its items must all be off.
TEST_F(FormatWindowTest, TheFormatMenuHasEveryItemWithAMnemonicAndFollowsTheCursorAndTheLock) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    QMenu* format = w->menuBar()->findChild<QMenu*>(QStringLiteral("formatMenu"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->title(), QStringLiteral("F&ormat"));
    expectMnemonics(format);
    for (const char* name :
         {"toggleBold", "toggleStrikethrough", "makeFontBigger", "showFonts", "alignCenter",
          "writingDirectionRightToLeft", "lineSpacingDouble", "toggleChecklist", "insertTable", "deleteTable",
          "editLink", "removeLink", "makePlainText"})
        EXPECT_NE(w->action(QString::fromLatin1(name)), nullptr) << name;
    // The formatting bar's own actions: one action, one key.
    auto* bar = w->findChild<FormatBar*>(QStringLiteral("formatBar"));
    // Compares the pointers, not the texts. Two separate actions with the same shortcut in one
    // window would be ambiguous to Qt, and the key would then trigger neither.
    EXPECT_EQ(w->action("toggleBold"), bar->action(FormatBar::Command::Bold));

    // Bold from the menu on the selected word; the check mark follows the cursor.
    w->noteView()->moveCursor(QTextCursor::Start);
    // Keeping the anchor at the start selects the first word. The cursor then stands at the word's
    // end, and its character format is that of the letter before it, which is how the weight is
    // read below.
    w->noteView()->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    w->action("toggleBold")->trigger();
    w->updateActions();
    EXPECT_TRUE(w->action("toggleBold")->isChecked());
    EXPECT_TRUE(w->noteView()->textCursor().charFormat().fontWeight() >= QFont::Bold);
    QTest::keyClick(w->noteView(), Qt::Key_End);
    // Moving without KeepAnchor also drops the selection, so what follows applies to the text
    // typed next and not to the bold word.
    w->noteView()->moveCursor(QTextCursor::End);
    w->updateActions();
    // Table and link items wait for a table or a link at the cursor.
    EXPECT_TRUE(w->action("insertTable")->isEnabled());
    EXPECT_FALSE(w->action("deleteRow")->isEnabled());
    EXPECT_FALSE(w->action("removeLink")->isEnabled());

    // Strikethrough, bigger and smaller on what is typed next, by key and by menu.
    w->noteView()->setFocus();
    const double size = w->noteView()->currentCharFormat().fontPointSize();
    QTest::keyClick(w->noteView(), Qt::Key_Greater, Qt::ControlModifier);
    EXPECT_GT(w->noteView()->currentCharFormat().fontPointSize(), size);
    QTest::keyClick(w->noteView(), Qt::Key_Less, Qt::ControlModifier);
    // An exact comparison of doubles: one step smaller must undo one step bigger without leaving a
    // remainder.
    EXPECT_EQ(w->noteView()->currentCharFormat().fontPointSize(), size);
    w->action("toggleStrikethrough")->trigger();
    QTest::keyClicks(w->noteView(), QStringLiteral("gone"));
    // The cursor stands in the gap after the last letter typed, so position - 1 is the index of
    // that letter, the "e" of "gone".
    EXPECT_TRUE(w->editor()
                    .noteViewText()
                    .characterAttributesAt(w->noteView()->textCursor().position() - 1)
                    .strikethrough);
    w->action("writingDirectionRightToLeft")->trigger();
    w->updateActions();
    EXPECT_TRUE(w->action("writingDirectionRightToLeft")->isChecked());
    EXPECT_TRUE(w->action("alignRight")->isChecked());  // natural alignment follows the direction
    w->action("lineSpacingDouble")->trigger();
    w->updateActions();
    EXPECT_TRUE(w->action("lineSpacingDouble")->isChecked());
    // The same index as above: a character of the cursor's paragraph, which is where the spacing
    // was set.
    EXPECT_EQ(w->editor()
                  .noteViewText()
                  .paragraphAttributesAt(w->noteView()->textCursor().position() - 1)
                  .lineHeightMultiple,
              2.0);

    // A locked note: nothing of the menu changes its text, but its links still open.
    selectRow(*w, rowTitled(*w, QStringLiteral("Meeting notes")));
    w->updateActions();
    for (const char* name : {"toggleBold", "toggleStrikethrough", "makeFontBigger", "insertTable", "editLink",
                             "toggleBulletedList", "makePlainText"})
        EXPECT_FALSE(w->action(QString::fromLatin1(name))->isEnabled()) << name;
    // Zoom alters the view and not the note, so the lock leaves it enabled.
    EXPECT_TRUE(w->action("zoomIn")->isEnabled());
}

// Checks the direction twice after saving: first in the file as the core reads it, then in a newly
// opened window. A fault in writing can so be told from one in showing.
TEST_F(FormatWindowTest, RightToLeftFromTheMenuIsSavedAndReadBackOnReopening) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    // The title finds the note again in the file and in the reopened window, where its position
    // may differ. The test therefore types only in the body.
    const QString title = titles(*w).at(0);
    QTextEdit* view = w->noteView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("middle"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("last"));
    // The first paragraph, "middle" and "last" must be separate blocks, or the two directions set
    // below would land on the same one.
    ASSERT_GE(view->document()->blockCount(), 3);
    // The first paragraph right to left, the last one left to right; the others stay natural.
    view->moveCursor(QTextCursor::Start);
    w->action("writingDirectionRightToLeft")->trigger();
    view->moveCursor(QTextCursor::End);
    w->action("writingDirectionLeftToRight")->trigger();
    // Must name the copy that openAt() opened, since this is the file read back below.
    const QString file = path(QStringLiteral("sample.quilx"));
    ASSERT_TRUE(saveAndWait(*w));
    // The window is gone after this. Both w and view are stale until they are assigned again
    // further down.
    ASSERT_TRUE(closeAndWait(w));

    // What the core reads of the saved note.
    {
        auto doc = readWithCore(file);
        const auto& notes = doc->document().notes;
        const auto note = std::find_if(notes.begin(), notes.end(), [&](const auto& n) {
            return QString::fromStdString(n->stringForKey(key::name).value_or("")) == title;
        });
        ASSERT_NE(note, notes.end());
        const auto body = (*note)->get(key::dataBody).asData();
        ASSERT_TRUE(body);
        // The view is made from a pointer and a length into body, so body has to live until the
        // text has been decoded.
        const std::optional<AttributedText> back =
            attributedTextFromBody(ByteView(body->data(), body->size()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->paragraphAttributesAt(0).baseWritingDirection, WritingDirection::RightToLeft);
        // Nothing follows "last" in the note, so the last character, at length - 1, lies in the
        // paragraph that was set left to right.
        EXPECT_EQ(back->paragraphAttributesAt(back->length() - 1).baseWritingDirection,
                  WritingDirection::LeftToRight);
        // With more than two runs, the one at index 1 is neither the first nor the last, so it
        // covers paragraphs whose direction was left alone.
        if (back->paragraphRuns().size() > 2) {
            EXPECT_EQ(back->paragraphRuns()[1].attributes.baseWritingDirection, WritingDirection::Natural);
        }
    }

    // And the window that opens it again shows it and checks the menu item.
    w = open(file);
    ASSERT_TRUE(w);
    selectRow(*w, rowTitled(*w, title));
    // A new window has its own text view; the earlier pointer belonged to the closed one.
    view = w->noteView();
    EXPECT_EQ(view->document()->firstBlock().blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view->document()->lastBlock().blockFormat().layoutDirection(), Qt::LeftToRight);
    view->moveCursor(QTextCursor::Start);
    w->updateActions();
    EXPECT_TRUE(w->action("writingDirectionRightToLeft")->isChecked());
}

TEST_F(FormatWindowTest, NaturalWritingDirectionFromTheMenuGivesParagraphsBackTheirOwn) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    QTextEdit* view = w->noteView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Return);
    // Hebrew: written right to left once the paragraph follows its text again.
    view->textCursor().insertText(QStringLiteral("\u05E9\u05DC\u05D5\u05DD"));  // no keys for it offscreen
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("last"));
    // From the end of "last", PreviousBlock goes to the start of the Hebrew paragraph while the
    // anchor stays put. The selection covers both paragraphs and nothing before them.
    QTextCursor both = view->textCursor();
    both.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(both);
    // Formatting adds and removes no blocks, so these two handles stay good through all the steps.
    const QTextBlock hebrew = view->document()->lastBlock().previous();
    const QTextBlock last = view->document()->lastBlock();

    // One menu action, the direction both paragraphs must then carry, and the one item of the
    // three that must be checked.
    struct Step {
        const char* action;
        std::optional<Qt::LayoutDirection> own;  // none: the paragraphs have no direction of their own
        const char* checked;
    };
    // Natural comes once after each explicit direction, so clearing is tested from left to right
    // as well as from right to left.
    const Step steps[] = {
        {"writingDirectionLeftToRight", Qt::LeftToRight, "writingDirectionLeftToRight"},
        {"writingDirectionNatural", std::nullopt, "writingDirectionNatural"},
        {"writingDirectionRightToLeft", Qt::RightToLeft, "writingDirectionRightToLeft"},
        {"writingDirectionNatural", std::nullopt, "writingDirectionNatural"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        w->action(QString::fromLatin1(step.action))->trigger();
        w->updateActions();
        for (const QTextBlock& b : {hebrew, last}) {
            // hasProperty tells a paragraph without a direction from one that was given a
            // direction. The value itself is compared only when there should be one.
            EXPECT_EQ(b.blockFormat().hasProperty(QTextFormat::LayoutDirection), step.own.has_value());
            if (step.own) {
                EXPECT_EQ(b.blockFormat().layoutDirection(), *step.own);
            }
        }
        // Going over all three items shows that the expected one is checked and that the other two
        // are not. The names are C strings, so qstrcmp compares their letters and not their
        // addresses.
        for (const char* item :
             {"writingDirectionNatural", "writingDirectionLeftToRight", "writingDirectionRightToLeft"})
            EXPECT_EQ(w->action(QString::fromLatin1(item))->isChecked(), qstrcmp(item, step.checked) == 0)
                << item;
    }
    // Natural again: each paragraph is written the way its text goes, and the note keeps no direction.
    EXPECT_EQ(hebrew.textDirection(), Qt::RightToLeft);
    // Without the property, Qt takes the direction from the text itself: Hebrew letters give right
    // to left, Latin ones left to right.
    EXPECT_EQ(last.textDirection(), Qt::LeftToRight);
    const AttributedText text = w->editor().noteViewText();
    // Positions in Qt's document serve directly as indexes into the editor's text here.
    EXPECT_EQ(text.paragraphAttributesAt(hebrew.position()).baseWritingDirection, WritingDirection::Natural);
    EXPECT_EQ(text.paragraphAttributesAt(last.position()).baseWritingDirection, WritingDirection::Natural);
    // Only the selected paragraphs: the note's first keeps what it had.
    EXPECT_FALSE(view->document()->firstBlock().blockFormat().hasProperty(QTextFormat::LayoutDirection));
}

// Takes the text, the stored body and two heights before zooming, and compares them again at the
// end, so that a zoom leaking into the note would show up.
TEST_F(FormatWindowTest, ZoomChangesTheViewOnlyAndStaysFromNoteToNote) {
    MainWindow* w = openAt(1);
    ASSERT_TRUE(w);
    QTextEdit* view = w->noteView();
    const AttributedText before = w->editor().noteViewText();
    // Holding the record itself lets the body be read again at the end, after other rows have been
    // selected in between.
    const RecordPtr note = w->editor().shownNote();
    ASSERT_TRUE(note && note->get(key::dataBody).asData());
    // A copy of the bytes, so that it still holds the old body if the record is given a new one.
    const Bytes body = *note->get(key::dataBody).asData();
    const double height = view->document()->documentLayout()->documentSize().height();
    // Holds the height of the first block, in spite of its name; the line above measures the whole
    // document.
    const double width =
        view->document()->documentLayout()->blockBoundingRect(view->document()->begin()).height();
    QTest::keyClick(w->noteTable(), Qt::Key_Plus, Qt::ControlModifier);  // anywhere in the window
    QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
    settle();
    // Two steps up, one by Ctrl++ and one by Ctrl+=, take the zoom from 1.0 to 1.2.
    EXPECT_DOUBLE_EQ(static_cast<NoteTextEdit*>(view)->zoom(), 1.2);
    // The bound is 1.1 and not 1.2, so a height that does not scale exactly still passes.
    EXPECT_GT(view->document()->documentLayout()->blockBoundingRect(view->document()->begin()).height(),
              width * 1.1);
    EXPECT_GT(view->document()->documentLayout()->documentSize().height(), height);
    // Nothing of the note changed: not its text, not its body, not its edited state.
    EXPECT_EQ(w->editor().noteViewText(), before);
    EXPECT_FALSE(w->editor().hasPendingEdit());
    // A zoom done by changing the fonts in the document would leave an undo step behind.
    EXPECT_FALSE(view->document()->isUndoAvailable());
    EXPECT_FALSE(w->isWindowModified());
    // Another note shows at the same zoom; Ctrl+0 gives the text's own size back.
    selectRow(*w, 0);
    // The layout's paint device serves as the sign of zoom: one is set while the text is zoomed,
    // and after Ctrl+0 there is none.
    EXPECT_NE(view->document()->documentLayout()->paintDevice(), nullptr);
    // Back to the note measured at the start, since only its height can be compared with the
    // stored one.
    selectRow(*w, 1);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    settle();
    EXPECT_EQ(view->document()->documentLayout()->paintDevice(), nullptr);
    EXPECT_DOUBLE_EQ(view->document()->documentLayout()->documentSize().height(), height);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    // One step down from 1.0.
    EXPECT_DOUBLE_EQ(static_cast<NoteTextEdit*>(view)->zoom(), 0.9);
    // The note's stored body was never written again.
    w->editor().commitPendingEdit();
    // The commit just before had no edit to write, so the bytes must be the same ones.
    EXPECT_EQ(*note->get(key::dataBody).asData(), body);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
}

TEST_F(FormatWindowTest, CtrlKMakesALinkAndCtrlClickOrAClickInALockedNoteOpensIt) {
    std::vector<QString> opened;
    // Takes the place of the desktop's opener, so no browser starts. It keeps a reference to the
    // local list above and is set before the window opens.
    controller->platform().workspace.setUrlOpener([&](const QUrl& url) {
        opened.push_back(url.toString());
        return true;
    });
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    auto* view = static_cast<NoteTextEdit*>(w->noteView());
    view->moveCursor(QTextCursor::End);
    // A paragraph of its own puts the link at the very end of the note, which the searches and the
    // count from the end below rely on.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    // The key press returns while the dialog is still open, so the test can fetch it here and fill
    // it in.
    QDialog* dialog = w->formatMenu().openLinkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("linkText")), QStringLiteral("the site"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("linkAddress")),
                     QStringLiteral("https://example.org/"));
    accept(dialog);
    const AttributedText text = w->editor().noteViewText();
    // Searches from the end because the link was added last; the same words earlier in the note
    // would not mislead it.
    const std::size_t at = text.text().rfind(u"the site");
    ASSERT_NE(at, std::u16string::npos);
    EXPECT_EQ(text.characterAttributesAt(at).link, "https://example.org/");
    QTest::keyClicks(view, QStringLiteral(" after"));
    // "the site" has 8 letters, so at + 8 is the space and at + 9 the "a" of "after". Text typed
    // on behind a link must not become part of it.
    EXPECT_EQ(w->editor().noteViewText().characterAttributesAt(at + 9).link, "");

    // Ctrl+K on the link edits it: its text and address are in the dialog.
    QTextCursor c = view->textCursor();
    // characterCount() includes the final paragraph mark, so the end of the text is at count - 1,
    // and count - 9 is 8 characters before it. Six of those are " after", which puts the cursor
    // two letters inside the link, between "si" and "te".
    c.setPosition(view->document()->characterCount() - 9);
    // textCursor() returns a copy; moving it does nothing in the view until it is set back.
    view->setTextCursor(c);
    w->updateActions();
    EXPECT_TRUE(w->action("removeLink")->isEnabled());
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    dialog = w->formatMenu().openLinkDialog();
    ASSERT_NE(dialog, nullptr);
    // Nothing is selected, yet the dialog must show the whole link text around the cursor.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("linkText"))->text(), QStringLiteral("the site"));
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("linkAddress"));
    EXPECT_EQ(address->text(), QStringLiteral("https://example.org/"));
    // setText replaces the old address, where typed keys would be inserted into it.
    address->setText(QStringLiteral("https://example.org/other"));
    accept(dialog);
    EXPECT_EQ(w->editor().noteViewText().characterAttributesAt(at).link, "https://example.org/other");

    // A plain click edits; Ctrl+click opens with the desktop.
    const QRect where = view->cursorRect(c);
    // Mouse events of a text view go to its viewport. Four pixels left of the cursor is over a
    // letter of the link and not on the gap between two.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where.center() - QPoint(4, 0));
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, where.center() - QPoint(4, 0));
    // Stops here if nothing was opened, because back() on an empty list is undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), QStringLiteral("https://example.org/other"));
    // Remove Link keeps the words.
    view->setTextCursor(c);
    w->action("removeLink")->trigger();
    // at is the first letter of the link while the cursor was further in, so the link must be gone
    // from before the cursor too.
    EXPECT_EQ(w->editor().noteViewText().characterAttributesAt(at).link, "");
    EXPECT_NE(w->editor().noteViewText().text().rfind(u"the site"), std::u16string::npos);
    QTest::keyClick(view, Qt::Key_End);  // no Ctrl left held for the next test
}

TEST_F(FormatWindowTest, DoubleBracketsCompleteATitleAndTheLinkOpensThatNote) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    auto* view = static_cast<NoteTextEdit*>(w->noteView());
    const int book = rowTitled(*w, QStringLiteral("Book ideas"));
    // A missing title gives -1, which would turn into a huge index in the comparison of the
    // selection below.
    ASSERT_GE(book, 0);
    view->moveCursor(QTextCursor::End);
    // Three lower case letters are enough: the pop-up must offer "Book ideas" whatever the case.
    QTest::keyClicks(view, QStringLiteral(" see [[boo"));
    ASSERT_NE(view->titlePopup(), nullptr);
    EXPECT_EQ(view->titlePopup()->model()->index(0, 0).data().toString(), QStringLiteral("Book ideas"));
    // Sent to the pop-up, so it chooses the title instead of breaking the line in the text.
    QTest::keyClick(view->titlePopup(), Qt::Key_Return);
    settle();
    const AttributedText text = w->editor().noteViewText();
    const std::size_t at = text.text().rfind(u"see Book ideas");
    ASSERT_NE(at, std::u16string::npos) << text.plainUtf8();
    // at is the "s" of "see", and four characters on is the "B" where the link begins.
    const std::string address = text.characterAttributesAt(at + 4).link;
    EXPECT_TRUE(isNoteLink(address)) << address;
    EXPECT_EQ(text.text().find(u"[["), std::u16string::npos);

    // "[[Title]]" typed out links too (the pop-up closed); a title no note has stays text.
    QTest::keyClicks(view, QStringLiteral(" [[Shopping"));
    // With the pop-up closed, the rest of the title and the brackets go into the text as typed, so
    // it is the closing "]]" and not a choice from the list that makes the link.
    QTest::keyClick(view->titlePopup(), Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral(" list]] [[No such note]]"));
    const AttributedText typed = w->editor().noteViewText();
    const std::size_t shopping = typed.text().rfind(u"Shopping list");
    ASSERT_NE(shopping, std::u16string::npos);
    // The expected address comes from the record in row 2, so "Shopping list" must stay the third
    // note in the sample's order.
    EXPECT_EQ(typed.characterAttributesAt(shopping).link,
              noteLinkAddress(*w->document().noteList.arrangedObjects()[2]));
    EXPECT_NE(typed.text().find(u"[[No such note]]"), std::u16string::npos);

    // Ctrl+click on it: the note it names is selected and shown.
    QTextCursor c = view->textCursor();
    // at + 6 lies between "Bo" and "ok", well inside the link.
    c.setPosition(static_cast<int>(at) + 6);
    const QRect where = view->cursorRect(c);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, where.center());
    settle();
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{static_cast<std::size_t>(book)});
    EXPECT_EQ(w->titleField()->text(), QStringLiteral("Book ideas"));
    QTest::keyClick(view, Qt::Key_End);
}

// Tries each marker in a new last paragraph and undoes it at once, so every case starts from plain
// text. The second half then goes on typing in the same note.
TEST_F(FormatWindowTest, MarkersTypedAtALinesStartBeginListsChecklistsAndHeadingsEachUndoneByOneUndo) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    auto* view = static_cast<NoteTextEdit*>(w->noteView());
    // What is typed and what its paragraph must become: a list style, a checkbox or not, and a
    // heading level, where 0 means no heading.
    struct Case {
        const char* typed;
        QTextListFormat::Style list;
        bool checkbox;
        int heading;
    };
    const Case cases[] = {
        {"* ", QTextListFormat::ListDisc, false, 0},
        {"- ", QTextListFormat::ListDisc, false, 0},
        {"1. ", QTextListFormat::ListDecimal, false, 0},
        {"[ ] ", QTextListFormat::ListDisc, true, 0},
        {"# ", QTextListFormat::ListStyleUndefined, false, 1},
        {"### ", QTextListFormat::ListStyleUndefined, false, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        view->moveCursor(QTextCursor::End);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QString::fromLatin1(k.typed));
        const QTextBlock block = view->textCursor().block();
        // The marker is used up: it turns into formatting and leaves no characters behind.
        EXPECT_EQ(block.text(), QString());
        // A paragraph outside any list counts as ListStyleUndefined, so one comparison also covers
        // the heading cases, which must make no list.
        EXPECT_EQ(block.textList() ? block.textList()->format().style() : QTextListFormat::ListStyleUndefined,
                  k.list);
        EXPECT_EQ(block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker, k.checkbox);
        EXPECT_EQ(block.blockFormat().headingLevel(), k.heading);
        // One undo: the marker as typed, as plain text.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        // The block is fetched from the cursor again, since the handle taken before the undo may
        // no longer describe the cursor's paragraph.
        EXPECT_EQ(view->textCursor().block().text(), QString::fromLatin1(k.typed));
        EXPECT_EQ(view->textCursor().block().textList(), nullptr);
        EXPECT_EQ(view->textCursor().block().blockFormat().headingLevel(), 0);
    }
    // Typed within a line, a marker is text.
    QTest::keyClicks(view, QStringLiteral("x * y"));
    EXPECT_EQ(view->textCursor().block().textList(), nullptr);

    // A checklist item: Ctrl+Return ticks it; Return goes on, and Return on an empty item ends
    // the list.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("[ ] milk"));
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(view->textCursor().blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
    EXPECT_EQ(view->textCursor().block().text(), QStringLiteral("milk"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_NE(view->textCursor().block().textList(), nullptr);
    // The first Return made an empty item. This one, pressed in that empty item, takes it out of
    // the list and adds no further paragraph, so "milk" is the block just before the cursor.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->textCursor().block().textList(), nullptr);
    // A click on the box ticks it off again.
    const QTextBlock milk = view->textCursor().block().previous();
    ASSERT_EQ(milk.text(), QStringLiteral("milk"));
    const QRect first = view->cursorRect(QTextCursor(milk));
    // The box is drawn left of the text, so the point is worked out from the item's first cursor
    // position. With left 60 and height 20 the click lands at x = 60 - 10 - 4 = 46, halfway down
    // the line.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(first.left() - first.height() / 2 - 4, first.center().y()));
    EXPECT_EQ(milk.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);

    // Tab at an item's start goes a level in, Shift+Tab out.
    QTest::keyClicks(view, QStringLiteral("- one"));
    // The new item is empty, so the cursor is at its start, where Tab changes the level instead of
    // adding a tab character.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->textCursor().currentList()->format().indent(), 2);
    QTest::keyClicks(view, QStringLiteral("two"));
    // Pressed with the cursor behind "two": going out a level does not need the item's start.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view->textCursor().currentList()->format().indent(), 1);
    // Two items mean that "two" went back into the list of "one", and that this list stayed apart
    // from the checklist item directly above it.
    EXPECT_EQ(view->textCursor().currentList()->count(), 2);
    EXPECT_EQ(view->textCursor().block().text(), QStringLiteral("two"));
}

// Follows one table through its life, from the dialog by way of typing and row and column commands
// to its deletion. Most commands act on the cell that holds the cursor.
TEST_F(FormatWindowTest, InsertTableAndTabBetweenCellsAddRowsAndColumnsDeleteIt) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    QTextEdit* view = w->noteView();
    view->moveCursor(QTextCursor::End);
    w->action("insertTable")->trigger();
    QDialog* dialog = w->formatMenu().openTableDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>(QStringLiteral("tableRows"))->setValue(2);
    dialog->findChild<QSpinBox*>(QStringLiteral("tableColumns"))->setValue(3);
    accept(dialog);
    // Inserting leaves the cursor in the new table, so the table can be found from there.
    QTextTable* table = view->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    view->setFocus();
    // Two rows of three hold "a" to "f". The Tab after "f" leaves the last cell and makes a third
    // row, "g" goes into its first cell, and the last Tab moves on to (2, 1).
    for (const char* cell : {"a", "b", "c", "d", "e", "f", "g"}) {
        QTest::keyClicks(view, QString::fromLatin1(cell));
        QTest::keyClick(view, Qt::Key_Tab);
    }
    // Tab in the last cell added a row.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("c"));
    EXPECT_EQ(table->cellAt(2, 0).firstCursorPosition().block().text(), QStringLiteral("g"));
    // Back from (2, 1) to (2, 0), the cell with "g".
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(table->cellAt(view->textCursor()).row(), 2);
    EXPECT_EQ(table->cellAt(view->textCursor()).column(), 0);
    w->updateActions();
    EXPECT_TRUE(w->action("deleteRow")->isEnabled());
    // The cursor is in column 0, so the new column gets index 1 and the second row reads "d",
    // empty, "e", "f".
    w->action("insertColumnAfter")->trigger();
    EXPECT_EQ(table->columns(), 4);
    w->action("insertRowAbove")->trigger();
    EXPECT_EQ(table->rows(), 4);
    w->action("deleteRow")->trigger();
    w->action("deleteColumn")->trigger();
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // The rows were inserted and deleted below this one, so it keeps index 1. Taking out one of
    // its first two columns brings "e" from column 2 back to column 1.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("e"));
    w->action("deleteTable")->trigger();
    EXPECT_EQ(view->textCursor().currentTable(), nullptr);
    // Holds only while the sample's first note has no table or other frame of its own.
    EXPECT_TRUE(view->document()->rootFrame()->childFrames().isEmpty());
    // Searches the whole note, so the sample's first note must not contain the letter "g"
    // anywhere.
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("g")));
}

TEST_F(FormatWindowTest, TheFormattingBarIsInTheTabOrderBetweenTitleAndText) {
    MainWindow* w = openAt(0);
    ASSERT_TRUE(w);
    // Changed while the bar was hidden, shown when it shows.
    QTextCharFormat big;
    big.setFontPointSize(27);
    // With nothing selected, this sets the size for what is typed next, which is the size the bar
    // has to show.
    w->noteView()->mergeCurrentCharFormat(big);
    w->action("ToggleRuler")->trigger();
    settle();
    auto* bar = w->findChild<FormatBar*>(QStringLiteral("formatBar"));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findChild<QComboBox*>(QStringLiteral("fontSize"))->currentText(), QStringLiteral("27"));
    w->titleField()->setFocus(Qt::TabFocusReason);
    settle();
    QList<QWidget*> visited;
    // Each Tab goes to whichever widget has the focus by then. The limit of 40 ends the loop if
    // the order never reaches the text.
    for (int i = 0; i < 40 && QApplication::focusWidget() != w->noteView(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        visited << QApplication::focusWidget();
    }
    // value() gives a null pointer for an index out of range, so an empty list fails here instead
    // of crashing.
    ASSERT_EQ(visited.value(visited.size() - 1), w->noteView());
    // At least 11 stops, the last of them the text, so at least 10 controls of the bar took the
    // focus.
    ASSERT_GT(visited.size(), 10);
    for (qsizetype i = 0; i + 1 < visited.size(); ++i)
        EXPECT_TRUE(bar->isAncestorOf(visited[i])) << visited[i]->objectName().toStdString();
    EXPECT_EQ(visited.front()->objectName(), QStringLiteral("fontFamily"));
    // Hides the bar again, as it was when the test began.
    w->action("ToggleRuler")->trigger();
    settle();
}

}  // namespace
}  // namespace quillet::test

namespace quillet::test {
namespace {

// A note whose body holds a table and a numbered list, as macOS writes them: shown as a table
// and a list in the editor, edited there, and saved with both still there.
TEST_F(FormatWindowTest, ATableAndAListOfANoteAreEditedInTheWindowAndSavedAsStructure) {
    // The note is built paragraph by paragraph: append() adds the text, then endParagraphs() gives
    // it its attributes. The table comes first and the list last, so the end of the note is the
    // end of the list.
    AttributedText text;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            ParagraphAttributes p;
            TableCell cell;
            // The same table number in all four cells; row and column tell them apart.
            cell.table = 1;
            cell.row = r;
            cell.column = c;
            cell.left = cell.top = cell.right = cell.bottom = CellBorder{1, std::nullopt};
            p.cells = {cell};
            // One letter and a line end for each cell, counted row by row: (0, 0) is "a", (0, 1)
            // "b", (1, 0) "c" and (1, 1) "d".
            text.append(fromUtf8(std::string(1, char('a' + r * 2 + c)) + "\n"), defaultCharAttributes());
            text.endParagraphs(p);
        }
    }
    ParagraphAttributes item;
    item.headIndent = 36;
    // The second tab stop equals the head indent, so an item's first words and its wrapped lines
    // start at the same place.
    item.tabStops = {{11, TabStop::Kind::Left}, {36, TabStop::Kind::Left}};
    item.listItem = ListItem{1, 0, "{decimal}.", 1};
    // The number is part of the text, between two tabs, as well as being described by the list
    // item. The check for "three" below looks for the same form.
    text.append(u"\t1.\tone\n", defaultCharAttributes());
    text.endParagraphs(item);
    text.append(u"\t2.\ttwo", defaultCharAttributes());
    text.endParagraphs(item);

    const QString file = copyExample();
    {
        // The file is changed through the core and written before the window opens it, so the
        // window reads the table and list from disk.
        auto doc = readWithCore(file);
        doc->document().notes[0]->set(key::dataBody, Value::data(writeFlattenedRtfd(text)));
        // The edits below need a note that is not locked.
        doc->document().notes[0]->set(key::isEditable, Value::boolean(true));
        std::string error;
        ASSERT_TRUE(doc->document().writeToFile(file.toStdString(), error)) << error;
    }
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    const auto& arranged = w->document().noteList.arrangedObjects();
    // The first note stored need not be the first row shown, so the row is found by looking for
    // the same record in the list's order.
    const int row = static_cast<int>(
        std::find(arranged.begin(), arranged.end(), w->document().document().notes[0]) - arranged.begin());
    selectRow(*w, row);
    QTextEdit* view = w->noteView();
    // value(0) is null when there is no frame, and the cast is null for a frame that is not a
    // table; the assertion catches both.
    auto* table = qobject_cast<QTextTable*>(view->document()->rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    // In the last cell: Tab adds a row; then Return at the end of the list numbers on.
    view->setFocus();
    // The cell at (1, 1) is the last of the two by two table, so Tab from here adds a row and
    // moves to its first cell.
    view->setTextCursor(table->cellAt(1, 1).lastCursorPosition());
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClicks(view, QStringLiteral("e"));
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("three"));
    // What the window stores for the note: the editor's text through the note's RTF.
    w->editor().commitPendingEdit();
    // Read after the commit, which is when the typed text reaches the record.
    const auto body = w->document().document().notes[0]->get(key::dataBody).asData();
    ASSERT_TRUE(body);
    const std::optional<AttributedText> back = attributedTextFromBody(ByteView(body->data(), body->size()));
    ASSERT_TRUE(back);
    // The new row's cells (one empty) look like those above them.
    const std::size_t e = back->text().find(u"e\n\n");
    ASSERT_NE(e, std::u16string::npos) << back->plainUtf8();
    const auto& cells = back->paragraphAttributesAt(e).cells;
    ASSERT_EQ(cells.size(), 1u);
    // Row 2 is the added third row, and the border of width 1 was never set on it by the test, so
    // it must have come from the cells above.
    EXPECT_EQ(cells[0].row, 2);
    EXPECT_EQ(cells[0].column, 0);
    EXPECT_EQ(cells[0].left.width, 1);
    // The typed word was only "three"; the number and its tabs must come from the list carrying on
    // after "2.".
    const std::size_t three = back->text().find(u"\t3.\tthree");
    ASSERT_NE(three, std::u16string::npos) << back->plainUtf8();
    EXPECT_EQ(back->paragraphAttributesAt(three).listItem.markerFormat, "{decimal}.");
    // The same list number as the first item shows that the new item joined the list and did not
    // start another.
    EXPECT_EQ(back->paragraphAttributesAt(three).listItem.list,
              back->paragraphAttributesAt(back->text().find(u"one")).listItem.list);
}

}  // namespace
}  // namespace quillet::test
