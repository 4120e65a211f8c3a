// A long note with pictures in the window's editor is laid out to its end, whichever way its
// text is replaced while it is shown: the scroll range reaches the last paragraph and scrolling
// there paints it.

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "core/storage/Records.h"
#include "core/text/RtfWriter.h"
#include "gui/editor/FindReplaceBar.h"
#include "gui/editor/SpellChecker.h"
#include "gui/text/LayoutPacer.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Encodes one picture to PNG in memory and copies the bytes into a shared block, so the
// attachments of a text point to the same data instead of each holding a copy.
std::shared_ptr<const Bytes> picturePng() {
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<const Bytes>(png.begin(), png.end());
}

// `paragraphs` wrapping paragraphs with a picture after every 20th, the last one marked.
AttributedText longText(int paragraphs, const std::u16string& word = u"paragraph") {
    // Each paragraph ends in a newline, and `word` occurs once in it, which lets a test tell one
    // version of the text from another.
    AttributedText text;
    const CharAttributes plain = defaultCharAttributes();
    const auto png = picturePng();
    for (int i = 0; i < paragraphs; ++i) {
        std::u16string line = u"A " + word +
                              u" of a lnog note that goes on for a wihle, so that it wraps over a "
                              u"few lines and laying it out is real work. ";
        if (i == paragraphs - 1) line += u"The last one.";
        text.append(line + u"\n", plain);
        // True for i = 19, 39, 59 and so on. With 3000 paragraphs that makes 150 pictures, the
        // last of them after paragraph 2999, so the text ends with a picture and not with the
        // marked paragraph.
        if (i % 20 == 19) {
            Attachment a;
            a.fileName = "picture" + std::to_string(i) + ".png";
            a.data = png;
            // Shown at three quarters of its 160 by 100 pixels, in the same proportions.
            a.width = 120;
            a.height = 75;
            text.appendAttachment(a, plain);
            // Gives the picture a paragraph of its own.
            text.append(u"\n", plain);
        }
    }
    return text;
}

// SetUp shows the long note and returns without waiting for its layout, so a test can change the
// text while pacing still runs. Each test then calls expectLaidOutToTheEnd, which does the
// waiting. A test that needs a finished layout before its change calls runLayout first.
class LongNoteLayout : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        w = open(copyExample());
        ASSERT_TRUE(w);
        w->resize(900, 700);
        // Spelling on: its marks are drawn on paragraphs as they are laid out.
        w->editor().setContinuousSpellCheckingEnabled(true);
        // The body is set on the record directly, past the editor, so the view shows it only once
        // the note is selected again.
        note = w->document().document().notes.at(0);
        note->set(key::dataBody, Value::data(writeFlattenedRtfd(longText(kParagraphs))));
        // Shown afresh: away and back.
        selectRow(*w, 1);
        selectRow(*w, rowOf(note));
        view = w->noteView();
        // repaint() paints at once, without the event loop, so the view is drawn before the pacer
        // has had its turns.
        view->viewport()->repaint();
        // 3000 text paragraphs and 150 picture paragraphs are expected. A lower count would mean
        // the view still shows another text.
        ASSERT_GT(view->document()->blockCount(), kParagraphs);
    }
    // Compares record pointers, so `n` must be the object this document holds now. Answers -1 when
    // the table does not list it.
    int rowOf(const RecordPtr& n) const {
        const auto& rows = w->document().noteList.arrangedObjects();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r] == n) return static_cast<int>(r);
        return -1;
    }
    // The event loop runs until the pacer is done (or long enough for Qt's own layout to be).
    void runLayout() {
        // A timeout is reported but does not stop the helper, so the checks after it still tell
        // how far the layout came.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->editor().layoutPacer().isPacing(); }, 20000));
        QTest::qWait(300);
    }
    // Laid out to the last paragraph, the scroll range covers it, and scrolling there paints it.
    void expectLaidOutToTheEnd(const char* step) {
        // A failed ASSERT leaves only this helper and the test goes on, so the trace names the
        // step that failed.
        SCOPED_TRACE(step);
        runLayout();
        QTextDocument* doc = view->document();
        // A block's length counts its separator, so an empty block has length 1. The newline at
        // the end of the text leaves such a block, and the one before it is then checked.
        const QTextBlock last =
            doc->lastBlock().length() > 1 ? doc->lastBlock() : doc->lastBlock().previous();
        ASSERT_TRUE(last.isValid());
        ASSERT_TRUE(last.layout() && last.layout()->lineCount() > 0)
            << "last paragraph not laid out (" << doc->blockCount() << " paragraphs)";
        // Counted before the layout is asked for any rectangle, since that call can itself lay out
        // text up to the block and hide a gap.
        int unlaid = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.isVisible() && b.layout()->lineCount() == 0) ++unlaid;
        EXPECT_EQ(unlaid, 0);
        const QRectF rect = doc->documentLayout()->blockBoundingRect(last);
        EXPECT_GE(doc->documentLayout()->documentSize().height(), rect.bottom() - 1);
        QScrollBar* bar = view->verticalScrollBar();
        // The bar's maximum is the top of the last screenful: a text 5000 high in a viewport of
        // 600 needs 4400. Two pixels are left for rounding.
        EXPECT_GE(bar->maximum() + view->viewport()->height(), qFloor(rect.bottom()) - 2);
        bar->setValue(bar->maximum());
        // cursorRect() is in viewport coordinates, so it is read after scrolling.
        const QRect shown = view->cursorRect(QTextCursor(last));
        EXPECT_TRUE(view->viewport()->rect().intersects(shown))
            << "last paragraph at " << shown.y() << ", viewport " << view->viewport()->height();
        // Painted: the viewport's lower part holds text, not only the base colour.
        const QImage painted = view->viewport()->grab().toImage();
        // The base colour is sampled near the lower right corner, away from the left half searched
        // below.
        const QRgb base = painted.pixel(painted.width() - 2, painted.height() - 2);
        bool ink = false;
        for (int y = std::max(0, shown.top()); y < std::min(painted.height(), shown.bottom()) && !ink; ++y)
            for (int x = 0; x < painted.width() / 2 && !ink; ++x) ink = painted.pixel(x, y) != base;
        EXPECT_TRUE(ink) << "last paragraph not painted";
    }

    static constexpr int kParagraphs = 3000;
    MainWindow* w = nullptr;
    // Must be fetched again when the document is loaded anew.
    RecordPtr note;
    QTextEdit* view = nullptr;
};

TEST_F(LongNoteLayout, ShownNoteIsLaidOutToItsEnd) {
    expectLaidOutToTheEnd("shown");
    // Laying out is no edit: the note only looked at is not written.
    EXPECT_FALSE(view->document()->isModified());
    EXPECT_FALSE(w->editor().hasPendingEdit());
    // Also shows that SetUp's direct change to the record does not count as an edit.
    EXPECT_FALSE(w->document().document().isDocumentEdited());
}

TEST_F(LongNoteLayout, TextSetAnewWhileShownIsLaidOutToItsEnd) {
    QTest::qWait(5);  // a few slices in
    // First longer than the old text, then shorter, so an end remembered from the old text would
    // be wrong both times.
    w->editor().setNoteViewText(longText(kParagraphs + 200, u"replaced paragraph"));
    view->viewport()->repaint();
    expectLaidOutToTheEnd("set anew while pacing");
    w->editor().setNoteViewText(longText(kParagraphs - 100, u"again paragraph"));
    view->viewport()->repaint();
    expectLaidOutToTheEnd("set anew when laid out");
}

TEST_F(LongNoteLayout, UndoAndRedoOfALargeChangeAreLaidOutToTheEnd) {
    runLayout();
    QTextCursor all(view->document());
    all.select(QTextCursor::Document);
    // Replacing the selection is one undo step, so a single undo brings thousands of paragraphs
    // back at once.
    all.insertText(QStringLiteral("short"));
    view->viewport()->repaint();
    QTest::qWait(50);
    view->document()->undo();
    view->viewport()->repaint();
    expectLaidOutToTheEnd("undone");
    // No events run between the two, so the layout gets both changes back to back.
    view->document()->redo();
    view->document()->undo();
    view->viewport()->repaint();
    expectLaidOutToTheEnd("redone and undone");
}

TEST_F(LongNoteLayout, ReplaceAllAndPastingOverAllAreLaidOutToTheEnd) {
    QTest::qWait(5);
    w->editor().setEditable(true);
    FindReplaceBar* bar = w->findChild<FindReplaceBar*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->performFindPanelActionTag(static_cast<std::int64_t>(FindPanelAction::ShowFindPanel)));
    QTest::keyClicks(bar->findField(), QStringLiteral("paragraph"));
    QTest::keyClicks(bar->replaceField(), QStringLiteral("section of text"));
    view->setFocus();
    ASSERT_TRUE(bar->performFindPanelActionTag(static_cast<std::int64_t>(FindPanelAction::ReplaceAll)))
        << bar->status().toStdString() << " read-only " << view->isReadOnly();
    // Makes sure the text really changed. Otherwise the old layout would pass the check below.
    ASSERT_TRUE(view->document()->firstBlock().text().contains(u"section of text"));
    view->viewport()->repaint();
    expectLaidOutToTheEnd("replaced all");

    // The whole note copied, then pasted over all of it.
    view->selectAll();
    view->copy();
    view->setFocus();
    view->selectAll();
    view->paste();
    view->viewport()->repaint();
    expectLaidOutToTheEnd("pasted over all");
}

TEST_F(LongNoteLayout, SwitchingAwayAndBackAndResizingAreLaidOutToTheEnd) {
    QTest::qWait(5);
    selectRow(*w, 1);
    QTest::qWait(20);
    selectRow(*w, rowOf(note));
    view->viewport()->repaint();
    expectLaidOutToTheEnd("back");
    // This time no events are waited for between leaving and returning, and the width, which
    // decides the wrapping, changes twice during layout.
    selectRow(*w, 1);
    selectRow(*w, rowOf(note));
    QTest::qWait(5);
    w->resize(700, 700);
    view->viewport()->repaint();
    QTest::qWait(5);
    w->resize(1000, 700);
    view->viewport()->repaint();
    expectLaidOutToTheEnd("resized while laying out");
}

// Another program changes the shown note's body; this window loads its version (nothing edited
// here) or merges it with its own edits (another note edited here).
TEST_F(LongNoteLayout, AnExternalChangeLoadedOrMergedWhileShownIsLaidOutToItsEnd) {
    ASSERT_TRUE(saveAndWait(*w));
    const QString file = w->filePath();
    const auto changeElsewhere = [&](int paragraphs, const std::u16string& word) {
        auto other = readWithCore(file);
        // The file is read into other record objects, so the note is found by its creation date
        // and not by pointer.
        for (const auto& n : other->document().notes)
            if (n->get(key::creationDate) == note->get(key::creationDate))
                n->set(key::dataBody, Value::data(writeFlattenedRtfd(longText(paragraphs, word))));
        std::string error;
        ASSERT_TRUE(other->document().writeToFile(file.toStdString(), error)) << error;
    };
    QTest::qWait(5);
    changeElsewhere(kParagraphs + 300, u"loaded paragraph");
    w->lifecycle().checkDisk();
    settle();
    view->viewport()->repaint();
    EXPECT_TRUE(view->document()->firstBlock().text().contains(u"loaded paragraph"));
    expectLaidOutToTheEnd("loaded");

    // Loading may have put new records in place of the old ones.
    note = w->editor().shownNote();
    ASSERT_TRUE(note);
    // A different note is edited, so the two changes do not meet in one record.
    w->document().document().notes.at(2)->set(key::name, Value::string("Edited here"));
    w->document().markEdited();
    changeElsewhere(kParagraphs + 500, u"merged paragraph");
    QTest::qWait(5);
    w->lifecycle().checkDisk();
    w->lifecycle().waitUntilIdle();
    settle();
    view->viewport()->repaint();
    // Checked before the layout, which would pass with the old body too.
    EXPECT_TRUE(view->document()->firstBlock().text().contains(u"merged paragraph"));
    expectLaidOutToTheEnd("merged");
}

}  // namespace
}  // namespace quillet::test
