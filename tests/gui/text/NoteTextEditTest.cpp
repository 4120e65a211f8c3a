#include "text/NoteTextEdit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>

#include <memory>

#include "text/AttributedTextDiff.h"
#include "text/Body.h"
#include "text/NoteMime.h"
#include "text/RtfWriter.h"
#include "text/TextBridge.h"

namespace quillet::gui {
namespace {

using quillet::testing::firstDifference;

// Bold red text, an image and a file attachment over two paragraphs.
AttributedText note() {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray png = encodePng(image);
    AttributedText t;
    CharAttributes plain = defaultCharAttributes();
    CharAttributes red = plain;
    red.bold = true;
    red.fontName = "Helvetica-Bold";
    red.foreground = Color{0.8, 0.1, 0.1, 1};
    t.append(u"Red ", red);
    Attachment a;
    a.fileName = "dot.png";
    a.data = std::make_shared<const Bytes>(png.begin(), png.end());
    t.appendAttachment(a, plain);
    t.append(u"\n", plain);
    ParagraphAttributes centred;
    centred.alignment = TextAlignment::Center;
    t.endParagraphs(centred);
    t.append(u"file ", plain);
    Attachment f;
    f.fileName = "data.bin";
    f.data = std::make_shared<const Bytes>(Bytes{0, 1, 2, 255});
    t.appendAttachment(f, plain);
    t.endParagraphs(ParagraphAttributes{});
    return t;
}

TEST(NoteTextEdit, IsNamedForAssistiveTechnology) {
    NoteTextEdit edit;
    EXPECT_EQ(edit.accessibleName(), "Note text");
}

TEST(NoteTextEdit, CopyThenPasteThroughTheClipboardKeepsEverything) {
    const AttributedText text = note();
    NoteTextEdit source;
    source.setAttributedText(text);
    source.selectAll();
    source.copy();
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->hasFormat(kMimeTypeRtfd));
    EXPECT_TRUE(offered->hasFormat("text/rtf"));
    EXPECT_TRUE(offered->hasHtml());
    EXPECT_EQ(offered->text(), QString::fromStdU16String(text.text()));

    NoteTextEdit target;
    target.show();
    QTest::keySequence(&target, QKeySequence::Paste);
    // What comes back is what the RTFD form of the note holds.
    const AttributedText expected = *attributedTextFromBody(ByteView(writeFlattenedRtfd(text)));
    EXPECT_EQ(firstDifference(expected, target.attributedText()), "");
    EXPECT_EQ(*target.attributedText().attachments()[1].attachment.data, (Bytes{0, 1, 2, 255}));
}

TEST(NoteTextEdit, CopiesOnlyTheSelection) {
    NoteTextEdit edit;
    edit.setAttributedText(note());
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.copy();
    auto copied = attributedTextFromMimeData(*QGuiApplication::clipboard()->mimeData());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), u"Red");
    EXPECT_TRUE(copied->characterAttributesAt(0).bold);
    EXPECT_EQ(copied->characterAttributesAt(0).foreground, (Color{0.8, 0.1, 0.1, 1}));
}

TEST(NoteTextEdit, PastedPlainTextTakesTheStyleWhereItLands) {
    CharAttributes bold = defaultCharAttributes();
    bold.bold = true;
    bold.fontName = "Helvetica-Bold";
    NoteTextEdit edit;
    edit.setAttributedText(AttributedText(u"ab", bold));
    edit.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText("cd");
    edit.paste();
    EXPECT_EQ(firstDifference(AttributedText(u"abcd", bold), edit.attributedText()), "");
}

TEST(NoteTextEdit, PastedRichTextIsOneUndoStepAndLockedTextTakesNone) {
    NoteTextEdit edit;
    edit.setAttributedText(AttributedText(u"start", defaultCharAttributes()));
    edit.moveCursor(QTextCursor::End);
    auto* mime = mimeDataForNote(note(), {});
    QGuiApplication::clipboard()->setMimeData(mime);
    edit.paste();
    EXPECT_EQ(edit.attributedText().attachments().size(), 2u);
    edit.undo();
    EXPECT_EQ(edit.attributedText().text(), u"start");

    edit.setReadOnly(true);
    edit.paste();
    EXPECT_EQ(edit.attributedText().text(), u"start");
}

TEST(NoteTextEdit, TextTypedAfterAnImageIsText) {
    NoteTextEdit edit;
    const AttributedText text = note();
    edit.setAttributedText(text);
    edit.show();
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(5);  // after the image of the first paragraph
    edit.setTextCursor(cursor);
    QTest::keyClicks(&edit, "xy");
    const AttributedText typed = edit.attributedText();
    EXPECT_EQ(typed.text().substr(0, 8), u"Red \uFFFCxy\n");
    EXPECT_EQ(typed.attachments().size(), 2u);
    EXPECT_EQ(typed.characterAttributesAt(5), text.characterAttributesAt(4));
}

}  // namespace
}  // namespace quillet::gui
