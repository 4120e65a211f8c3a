// The note editor in the window: typing reaches the note and the file, undo belongs to its
// note, the Edit menu undoes typing or document commands, a note is copied to the clipboard.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTextEdit>

#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "gui/platform/ClipboardPasteboard.h"
#include "gui/text/NoteMime.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Edits, copies and undoes note text through the window and compares the editor with the stored
// records and the saved file. Typed text first lives in the text view as a pending edit, and a
// save ends that edit before it writes, so stored bodies are compared after the save. Keyboard
// focus matters throughout: with the table in front, Undo, Copy and Delete act on notes, and with
// the text view in front Undo takes back typing. The helpers look up notes in the document itself,
// so the table's order does not affect them.
std::u16string bodyText(const Record& note) {
    const Bytes* body = note.get(key::dataBody).dataBytes();
    return body ? plainTextOfBody(ByteView(body->data(), body->size())) : std::u16string();
}

// Searches the stored notes in order and returns the first with this title, or null if there is
// none. The record is shared with the document, so later edits show through the returned pointer.
RecordPtr noteTitled(const DocumentSession& doc, const std::string& title) {
    for (const auto& note : doc.document().notes) {
        if (note->stringForKey(key::name) == title) return note;
    }
    return nullptr;
}

// Moves the cursor first, because text is inserted where it stands. The focus set here also makes
// the Undo command apply to typing afterwards.
void typeAtEnd(QTextEdit* view, const QString& text) {
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, text);
}

TEST_F(WindowTest, TypingReachesTheBodyTheModificationDateAndTheFile) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    selectRow(*w, 0);  // Travel
    const RecordPtr travel = noteTitled(w->document(), "Travel");
    ASSERT_TRUE(travel);
    const std::u16string before = bodyText(*travel);
    // The number is copied out now, because the record changes in place when the note is edited.
    const double stamped = travel->get(key::modificationDate).asDate()->seconds;
    // The body of a note that is never selected serves as a control: after the save it has to be
    // unchanged in the file.
    const Value untouched = noteTitled(w->document(), "Shopping list")->get(key::dataBody);

    typeAtEnd(w->noteView(), " again");
    EXPECT_TRUE(w->document().document().isDocumentEdited());
    // The date moves on as soon as keys are typed, while the edit is still pending and before
    // anything is saved.
    EXPECT_GT(travel->get(key::modificationDate).asDate()->seconds, stamped);
    EXPECT_TRUE(w->editor().hasPendingEdit());
    ASSERT_TRUE(saveAndWait(*w));  // ends the pending edit first
    EXPECT_EQ(bodyText(*travel), before + u" again");

    auto core = readWithCore(file);
    EXPECT_EQ(bodyText(*noteTitled(*core, "Travel")), before + u" again");
    EXPECT_EQ(noteTitled(*core, "Shopping list")->get(key::dataBody), untouched);
}

TEST_F(WindowTest, TitleEditsRenameTheNoteInTheTable) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 0);
    w->titleField()->setFocus();
    // With the whole title selected, the typed text replaces Travel instead of being added to it.
    // The row stays first, since a newer modification date could not move it down.
    w->titleField()->selectAll();
    QTest::keyClicks(w->titleField(), "Trips");
    settle();
    EXPECT_EQ(titles(*w).front(), "Trips");
    EXPECT_TRUE(w->isWindowModified());
}

TEST_F(WindowTest, LockedNotesAreReadOnlyAndTheMenuSaysSo) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 3);  // Meeting notes, locked
    QAction* lock = w->action("preventEditing");
    w->updateActions();
    // The menu text names what the command will do, so a locked note offers Allow Editing. The
    // ampersand is removed because it only marks the shortcut letter.
    EXPECT_EQ(QString(lock->text()).remove(QLatin1Char('&')), "Allow Editing");
    EXPECT_TRUE(w->noteView()->isReadOnly());
    lock->trigger();
    settle();
    EXPECT_FALSE(w->noteView()->isReadOnly());
    EXPECT_EQ(QString(lock->text()).remove(QLatin1Char('&')), "Prevent Editing");
    // Row 3 is the last of four, so there is no next note but there is a previous one. The steps
    // below go from row 3 to 2 by the menu and to 1 by the arrow key.
    EXPECT_FALSE(w->action("nextNote")->isEnabled());
    EXPECT_TRUE(w->action("prevNote")->isEnabled());
    // The keyboard moves through the table, and the editor follows.
    w->action("prevNote")->trigger();
    settle();
    EXPECT_EQ(w->titleField()->text(), "Shopping list");
    w->noteTable()->setFocus();
    QTest::keyClick(w->noteTable(), Qt::Key_Up);
    settle();
    EXPECT_EQ(w->titleField()->text(), "Book ideas");
    EXPECT_EQ(w->noteView()->toPlainText(), "A lighthouse keeper who collects letters.");
}

TEST_F(WindowTest, EditMenuUndoesDocumentCommandsAndTypingOfEachNote) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    QAction* undo = w->action("undo");
    QAction* redo = w->action("redo");
    w->noteTable()->setFocus();
    w->action("addNewNote")->trigger();
    settle();
    EXPECT_EQ(titles(*w).size(), 5);
    // The focus is put back on the table before the menu is read, because it decides whether Undo
    // refers to the document's commands or to typing.
    w->noteTable()->setFocus();
    w->updateActions();
    EXPECT_EQ(undo->text(), "&Undo Add Note");
    undo->trigger();
    settle();
    EXPECT_EQ(titles(*w).size(), 4);
    EXPECT_EQ(redo->text(), "&Redo Add Note");
    redo->trigger();
    settle();
    EXPECT_EQ(titles(*w).size(), 5);

    // Typing in one note, a look at another, and back: the typing is still undoable there.
    w->noteTable()->selectRow(0);
    settle();
    const QString original = w->noteView()->toPlainText();
    typeAtEnd(w->noteView(), "xyz");
    w->updateActions();
    EXPECT_EQ(undo->text(), "&Undo Typing");
    selectRow(*w, 1);
    EXPECT_NE(w->noteView()->toPlainText(), original + "xyz");
    selectRow(*w, 0);
    EXPECT_EQ(w->noteView()->toPlainText(), original + "xyz");
    w->noteView()->setFocus();
    w->updateActions();
    // The typing may be one undo step or several, so the loop below runs until the view has none
    // left. A disabled action ignores trigger() and the loop would never end, so this has to be an
    // assertion that stops the test.
    ASSERT_TRUE(undo->isEnabled());
    while (w->noteView()->document()->isUndoAvailable()) undo->trigger();
    EXPECT_EQ(w->noteView()->toPlainText(), original);
}

// Makes a view without copying, so the array has to outlive it. A temporary passed in lives only
// until the end of the full expression, which is enough for a direct call to a reader.
ByteView bytesOf(const QByteArray& a) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(a.data()), a.size());
}

TEST_F(WindowTest, CopyNoteOffersEveryFormAndPastesIntoAnotherNote) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 0);  // Travel
    const QString text = w->noteView()->toPlainText();
    ASSERT_EQ(text, "Trains to Lyon on Friday.");
    const Value storedBody = noteTitled(w->document(), "Travel")->get(key::dataBody);
    w->action("copyNote")->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // Our own form is the stored body itself; the others are read back by their readers.
    const QByteArray rtfd = mime->data(gui::kMimeTypeRtfd);
    ASSERT_TRUE(storedBody.dataBytes());
    EXPECT_EQ(Bytes(rtfd.begin(), rtfd.end()), *storedBody.dataBytes());
    EXPECT_EQ(QString::fromStdU16String(rtfPlainText(bytesOf(mime->data("text/rtf")))), text);
    EXPECT_TRUE(mime->html().contains(text)) << mime->html().toStdString();
    EXPECT_EQ(mime->text(), text);
    EXPECT_FALSE(mime->hasImage());

    selectRow(*w, 1);
    w->noteView()->setFocus();
    w->noteView()->moveCursor(QTextCursor::End);
    QTest::keyClick(w->noteView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(w->noteView()->toPlainText().endsWith(text)) << w->noteView()->toPlainText().toStdString();
    EXPECT_TRUE(w->document().document().isDocumentEdited());

    // Each copy replaces the clipboard's contents, so the mime pointer from above must not be used
    // from here on; the clipboard is asked again each time.
    w->action("copyNoteTextOnly")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), w->noteView()->toPlainText());
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(gui::kMimeTypeRtfd));
    // Copy with the table in front copies the note; Delete there deletes it.
    w->noteTable()->setFocus();
    w->action("copy")->trigger();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(gui::kMimeTypeRtfd));
    QTest::keyClick(w->noteTable(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(titles(*w).size(), 3);
}

TEST_F(WindowTest, ANoteThatIsOnePictureIsCopiedAsAnImageToo) {
    // PNG is lossless and the picture has a single opaque colour, so size and colour can be
    // compared exactly after the trip through file and clipboard.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    AttributedText text;
    Attachment a;
    a.fileName = "red.png";
    a.data = std::make_shared<const Bytes>(png.begin(), png.end());
    text.appendAttachment(a, defaultCharAttributes());
    const QString file = path("picture.quilx");
    {
        auto doc =
            std::make_unique<DocumentSession>(DocumentContext{coreQueue, coreAlerts, coreWorkspace, {}});
        doc->addCategoryIfCategoryIsEmpty();
        doc->noteCommands().addNewNoteWithTitleAtIndex(
            std::make_shared<const Bytes>(writeFlattenedRtfd(text)), "Red", -1);
        // Runs the work the commands have queued, so that it is finished before the document is
        // written.
        coreQueue.drain();
        std::string error;
        ASSERT_TRUE(doc->document().writeToFile(file.toStdString(), error)) << error;
    }
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    selectRow(*w, 0);
    w->action("copyNote")->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime && mime->hasFormat("image/png")) << mime->formats().join(' ').toStdString();
    const QImage copied = QImage::fromData(mime->data("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(40, 30));
    EXPECT_EQ(copied.pixelColor(5, 5), QColor(200, 30, 30));
    // Looking at a picture is no edit.
    w->noteView()->viewport()->repaint();
    settle();
    EXPECT_FALSE(w->document().document().isDocumentEdited());
    EXPECT_FALSE(w->editor().hasPendingEdit());
}

}  // namespace
}  // namespace quillet::test
