/*
 * Drives the note editor with keys, mouse clicks and the clipboard, then reads the note back with
 * attributedText() and compares it with the expected text and attributes. List markers are
 * characters of the text, so positions count them, and a change to a list shows in the text as
 * well as in the paragraph attributes. The clipboard is shared by the whole application, so the
 * tests that paste or read it first put their own content there. Tests that click wait until the
 * window is exposed, then take their points from cursorRect().
 */
#include "gui/text/NoteTextEdit.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <vector>

#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "gui/text/NoteMime.h"
#include "gui/text/NoteTextLayout.h"
#include "gui/text/TextBridge.h"
#include "tests/gui/text/AttributedTextDiff.h"

namespace quillet::gui {
namespace {

using quillet::testing::firstDifference;

// Bold red text, an image and a file attachment over two paragraphs.
AttributedText note() {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray png = encodePng(image);
    // The tests below count on these positions: "Red " is 0 to 3, the image 4, the break 5, "file
    // " 6 to 10 and the file attachment 11, twelve characters in all.
    AttributedText t;
    CharAttributes plain = defaultCharAttributes();
    CharAttributes red = plain;
    red.bold = true;
    red.fontName = "Helvetica-Bold";
    // Colour components run from 0 to 1, with opacity last.
    red.foreground = Color{0.8, 0.1, 0.1, 1};
    t.append(u"Red ", red);
    Attachment a;
    a.fileName = "dot.png";
    a.data = std::make_shared<const Bytes>(png.begin(), png.end());
    t.appendAttachment(a, plain);
    // The break is appended before endParagraphs, so it belongs to the centred paragraph it ends.
    t.append(u"\n", plain);
    ParagraphAttributes centred;
    centred.alignment = TextAlignment::Center;
    t.endParagraphs(centred);
    t.append(u"file ", plain);
    Attachment f;
    f.fileName = "data.bin";
    // The bytes include 0 and 255, so handling the data as text would damage it.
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
    // The clipboard keeps ownership of this object, so the pointer is for use before the clipboard
    // changes again.
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->hasFormat(kMimeTypeRtfd));
    EXPECT_TRUE(offered->hasFormat("text/rtf"));
    EXPECT_TRUE(offered->hasHtml());
    EXPECT_EQ(offered->text(), QString::fromStdU16String(text.text()));

    NoteTextEdit target;
    target.show();
    // Pasting goes through the key sequence, so the shortcut is tested along with the paste.
    QTest::keySequence(&target, QKeySequence::Paste);
    // What comes back is what the RTFD form of the note holds.
    const AttributedText expected = *attributedTextFromBody(ByteView(writeFlattenedRtfd(text)));
    EXPECT_EQ(firstDifference(expected, target.attributedText()), "");
    // Attachments are in text order, so index 1 is data.bin, after the image.
    EXPECT_EQ(*target.attributedText().attachments()[1].attachment.data, (Bytes{0, 1, 2, 255}));
}

TEST(NoteTextEdit, CopiesOnlyTheSelection) {
    NoteTextEdit edit;
    edit.setAttributedText(note());
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    // Keeping the anchor at 0 selects positions 0 to 2, "Red" without the space after it.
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
    // The clipboard gets bare text, so the bold expected of "cd" can come only from the text
    // before the cursor.
    QGuiApplication::clipboard()->setText("cd");
    edit.paste();
    EXPECT_EQ(firstDifference(AttributedText(u"abcd", bold), edit.attributedText()), "");
}

TEST(NoteTextEdit, PastedRichTextIsOneUndoStepAndLockedTextTakesNone) {
    NoteTextEdit edit;
    edit.setAttributedText(AttributedText(u"start", defaultCharAttributes()));
    edit.moveCursor(QTextCursor::End);
    // setMimeData takes ownership, so the object is not deleted here.
    auto* mime = mimeDataForNote(note(), {});
    QGuiApplication::clipboard()->setMimeData(mime);
    edit.paste();
    EXPECT_EQ(edit.attributedText().attachments().size(), 2u);
    // A single undo has to take away the text, both attachments and the second paragraph together.
    edit.undo();
    EXPECT_EQ(edit.attributedText().text(), u"start");

    edit.setReadOnly(true);
    // The clipboard still holds the note, so there is something to paste and the text stays the
    // same because the editor is read-only.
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
    // Eight characters: "Red " is four, the image one, "xy" two and the break one.
    EXPECT_EQ(typed.text().substr(0, 8), u"Red \uFFFCxy\n");
    // In Qt, typed text takes the format of the character before the cursor, here the image's. The
    // count of two shows that "x" and "y" did not turn into images themselves.
    EXPECT_EQ(typed.attachments().size(), 2u);
    // The "x" at 5 still takes the character attributes of the image at 4.
    EXPECT_EQ(typed.characterAttributesAt(5), text.characterAttributesAt(4));
}

TEST(NoteTextEdit, NoteFontReplacesFacesAndKeepsOtherStyles) {
    NoteTextEdit edit;
    edit.setAttributedText(note());
    // The values are family, size, bold and italic, as the checks below read them back.
    edit.setNoteFont(FontDescription{"DejaVu Serif", 15, false, true});
    const AttributedText text = edit.attributedText();
    // The first character was bold and the last is the file attachment, so the font must reach
    // both styled text and attachments.
    for (std::size_t i : {std::size_t(0), text.length() - 1}) {
        const CharAttributes& a = text.characterAttributesAt(i);
        EXPECT_EQ(a.fontFamily, "DejaVu Serif");
        EXPECT_EQ(a.fontName, "DejaVuSerif-Italic");
        EXPECT_EQ(a.fontSize, 15);
        EXPECT_FALSE(a.bold);
        EXPECT_TRUE(a.italic);
    }
    EXPECT_EQ(text.characterAttributesAt(0).foreground, (Color{0.8, 0.1, 0.1, 1}));
    EXPECT_EQ(text.attachments().size(), 2u);
    // The font also applies to what is typed next, not just to the text already there.
    EXPECT_EQ(edit.typingAttributes().fontName, "DejaVuSerif-Italic");

    CharAttributes typing = defaultCharAttributes();
    typing.underline = UnderlineStyle::Double;
    typing.foreground = Color{0.25, 0.5, 0.75, 1};
    // Typing attributes are replaced as a whole and must read back equal, the double underline and
    // the colour included.
    edit.setTypingAttributes(typing);
    EXPECT_EQ(edit.typingAttributes(), typing);
}

TEST(NoteTextEdit, ControlClickOnALinkAsksToOpenIt) {
    CharAttributes link = defaultCharAttributes();
    link.link = "https://example.org/";
    AttributedText text(u"see ", defaultCharAttributes());
    text.append(u"this link here", link);
    NoteTextEdit edit;
    edit.resize(400, 200);
    edit.setAttributedText(text);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTextCursor at(edit.document());
    // The link starts at 4, after "see ", so position 8 lies well inside it with link text on both
    // sides.
    at.setPosition(8);
    // cursorRect() gives viewport coordinates, so the clicks go to the viewport and not to the
    // editor widget.
    const QPoint onLink = edit.cursorRect(at).center();
    std::vector<QUrl> opened;
    QObject::connect(&edit, &NoteTextEdit::linkActivated, [&](const QUrl& u) { opened.push_back(u); });

    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    EXPECT_TRUE(opened.empty());  // a plain click places the cursor for editing
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.org/"));
    edit.setReadOnly(true);
    // In a read-only note a plain click opens the link, which takes the count from 1 to 2.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    EXPECT_EQ(opened.size(), 2u);
}

// Builds a list from text that already holds its markers. The first tab brings the marker to 11
// and the second brings the item's text to 36, the same as the head indent, so wrapped lines align
// with it.
AttributedText listOf(std::u16string items, const char* markerFormat) {
    ParagraphAttributes item;
    item.headIndent = 36;
    item.tabStops = {{11, TabStop::Kind::Left}, {36, TabStop::Kind::Left}};
    item.listItem = ListItem{1, 0, markerFormat};
    AttributedText plain(std::move(items), defaultCharAttributes());
    // One paragraph run spans the whole text, so all its items share the same attributes, however
    // many there are.
    return AttributedText::fromParts(plain.text(), plain.characterRuns(), {{0, plain.length(), item}}, {});
}

// Return in a list item starts the next item with its marker; Return in an empty item ends the
// list.
TEST(NoteTextEdit, ReturnContinuesAndEndsLists) {
    struct Case {
        // The format decides how the next marker is written; "{lower-roman}" between brackets, for
        // example, goes from "(iii)" to "(iv)".
        const char* markerFormat;
        std::u16string before;
        std::u16string after;
    };
    const std::vector<Case> cases = {
        {"{disc}", u"\t\u2022\tone", u"\t\u2022\tone\n\t\u2022\tnext"},
        {"{decimal}.", u"\t1.\tone\n\t2.\ttwo", u"\t1.\tone\n\t2.\ttwo\n\t3.\tnext"},
        {"({lower-roman})", u"\t(i)\tone\n\t(ii)\ttwo\n\t(iii)\tthree",
         u"\t(i)\tone\n\t(ii)\ttwo\n\t(iii)\tthree\n\t(iv)\tnext"},
        {"{upper-alpha}", u"\tA\tone", u"\tA\tone\n\tB\tnext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markerFormat);
        NoteTextEdit edit;
        edit.setAttributedText(listOf(c.before, c.markerFormat));
        edit.show();
        edit.moveCursor(QTextCursor::End);
        // Return writes the new marker and leaves the cursor behind it, so "next" lands after the
        // second tab.
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, "next");
        const AttributedText text = edit.attributedText();
        EXPECT_EQ(text.text(), c.after);
        // The new item must carry the attributes of the first: same list, level, indents and tab
        // stops.
        EXPECT_EQ(text.paragraphAttributesAt(text.length() - 1), text.paragraphAttributesAt(0));
    }

    NoteTextEdit edit;
    edit.setAttributedText(listOf(u"\t\u2022\tone", "{disc}"));
    edit.show();
    edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&edit, Qt::Key_Return);
    // The first Return leaves an item holding just its marker. The second finds it empty, removes
    // the marker and makes the paragraph plain instead of adding another.
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "after");
    const AttributedText text = edit.attributedText();
    EXPECT_EQ(text.text(), u"\t\u2022\tone\nafter");
    EXPECT_EQ(text.paragraphAttributesAt(text.length() - 1), ParagraphAttributes{});
    // Ending the list is one step of its own to undo.
    edit.undo();
    // The first undo takes back the typed "after" and leaves the plain empty paragraph; the second
    // brings back the marker.
    EXPECT_EQ(edit.attributedText().text(), u"\t\u2022\tone\n");
    edit.undo();
    EXPECT_EQ(edit.attributedText().text(), u"\t\u2022\tone\n\t\u2022\t");
}

// Items of the model's lists as an RTF from macOS brings them: markers in the text.
AttributedText modelList(std::vector<std::pair<std::u16string, ListItem>> items) {
    // Joins the items into one text and gives each a paragraph run of its own, so levels and
    // formats can differ. The list must not be empty, since the last break is removed at the end.
    std::u16string text;
    std::vector<ParagraphRun> runs;
    for (auto& [s, item] : items) {
        ParagraphAttributes p;
        // Each level moves the indents in by 36. Level 0 has its first line at 0 and tabs at 11
        // and 36; level 1 has its first line at 36 and tabs at 47 and 72.
        p.headIndent = 36.0 * (item.level + 1);
        p.firstLineHeadIndent = p.headIndent - 36;
        p.tabStops = {{p.firstLineHeadIndent + 11, TabStop::Kind::Left}, {p.headIndent, TabStop::Kind::Left}};
        p.listItem = item;
        // The run is added before the text grows, so text.size() is still the item's start. The
        // extra 1 covers the break after it.
        runs.push_back(ParagraphRun{text.size(), s.size() + 1, p});
        text += s + u"\n";
    }
    // The last item has no break after it, so the text and the last run both lose one; otherwise
    // the run would reach past the end of the text.
    text.pop_back();
    runs.back().length -= 1;
    return AttributedText::fromParts(text, {CharRun{0, text.size(), defaultCharAttributes()}}, runs, {});
}

TEST(NoteTextEdit, ItemsOfTheModelsListsKeepTheirNumbersThroughReturnAndLevels) {
    NoteTextEdit edit;
    // The values of an item are list, level, marker format and first number. Both items hold 4 as
    // that number, because it is where the list starts and not the item's own place in it.
    edit.setAttributedText(modelList({{u"\t4.\tfour", ListItem{7, 0, "{decimal}.", 4}},
                                      {u"\t5.\tfive", ListItem{7, 0, "{decimal}.", 4}}}));
    edit.show();
    // Return after the first item: a new fifth, and "five" becomes the sixth.
    QTextCursor c = edit.textCursor();
    // Position 8, the end of "\t4.\tfour": four characters of marker and four of text.
    c.setPosition(int(std::u16string(u"\t4.\tfour").size()));
    edit.setTextCursor(c);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "new");
    EXPECT_EQ(edit.attributedText().text(), u"\t4.\tfour\n\t5.\tnew\n\t6.\tfive");
    // Tab before its text takes it a level in, numbered by its own level; Shift+Tab back out.
    edit.moveCursor(QTextCursor::StartOfBlock);
    QTest::keyClick(&edit, Qt::Key_Tab);
    AttributedText text = edit.attributedText();
    // The nested item starts again at "a." on its own level, and "five" goes back to 5 because the
    // outer level has one item fewer before it.
    EXPECT_EQ(text.text(), u"\t4.\tfour\n\ta.\tnew\n\t5.\tfive");
    const ListItem nested = text.paragraphAttributesAt(text.text().find(u"new")).listItem;
    // The nested item stays in list 7; the level and the marker format change, and the head indent
    // becomes 72, twice 36.
    EXPECT_EQ(nested.list, 7);
    EXPECT_EQ(nested.level, 1);
    EXPECT_EQ(nested.markerFormat, "{lower-alpha}.");
    EXPECT_EQ(text.paragraphAttributesAt(text.text().find(u"new")).headIndent, 72);
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    text = edit.attributedText();
    EXPECT_EQ(text.text(), u"\t4.\tfour\n\t5.\tnew\n\t6.\tfive");
    EXPECT_EQ(text.paragraphAttributesAt(text.text().find(u"new")).listItem,
              (ListItem{7, 0, "{decimal}.", 4}));
    // Out of the outermost level the item leaves the list, its marker with it.
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    text = edit.attributedText();
    // The outer list carries on past the plain paragraph, so "five" is 5 and not a new start at 4.
    EXPECT_EQ(text.text(), u"\t4.\tfour\nnew\n\t5.\tfive");
    EXPECT_EQ(text.paragraphAttributesAt(text.text().find(u"new")).listItem, ListItem{});
    // One undo brings the item back.
    edit.undo();
    EXPECT_EQ(edit.attributedText().text(), u"\t4.\tfour\n\t5.\tnew\n\t6.\tfive");
}

// "\tN.\titem N" for each of `numbers`, one item a paragraph; `typed` after the marker of item
// `at` (when it is one of them).
std::u16string numberedItems(const std::vector<int>& numbers, const std::vector<std::u16string>& texts) {
    // The two vectors run in parallel and need the same length. Breaks go between items with none
    // after the last, which matches what modelList builds.
    std::u16string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += u'\n';
        out += u"\t" + QString::number(numbers[i]).toStdU16String() + u".\t" + texts[i];
    }
    return out;
}

TEST(NoteTextEdit, AReturnInALongListRenumbersTheRestAPieceAtATimeInOneUndoStep) {
    // Long enough that the numbering is still under way when the key press returns, which the test
    // checks.
    constexpr int kItems = 600;
    std::vector<std::pair<std::u16string, ListItem>> items;
    std::vector<int> numbers;
    std::vector<std::u16string> texts;
    for (int i = 1; i <= kItems; ++i) {
        texts.push_back(u"item " + QString::number(i).toStdU16String());
        numbers.push_back(i);
        items.push_back({u"\t" + QString::number(i).toStdU16String() + u".\t" + texts.back(),
                         ListItem{3, 0, "{decimal}."}});
    }
    const std::u16string before = numberedItems(numbers, texts);
    // After a Return at the end of the tenth item: a new eleventh, holding `typed`.
    const auto renumbered = [&](const std::u16string& typed) {
        // Index 10 is the eleventh place. The texts after it move down one while the numbers run
        // on from 1 to 601, so "item 11" ends up behind "12.".
        std::vector<std::u16string> t = texts;
        t.insert(t.begin() + 10, typed);
        std::vector<int> n(kItems + 1);
        for (int i = 0; i <= kItems; ++i) n[static_cast<std::size_t>(i)] = i + 1;
        return numberedItems(n, t);
    };
    // Runs the event loop until the numbering is done, for at most five seconds.
    const auto idle = [](NoteTextEdit& e) { QTRY_VERIFY_WITH_TIMEOUT(!e.isNumberingList(), 5000); };
    struct Case {
        const char* name;
        std::function<void(NoteTextEdit&)> then;
        std::u16string expected;
    };
    // In "read at once" nothing waits for the numbering, yet the full result is expected:
    // attributedText() must give the finished numbers, and none may be left to write afterwards.
    const Case cases[] = {
        {"left to itself", idle, renumbered(u"")},
        {"read at once", [](NoteTextEdit&) {}, renumbered(u"")},
        {"typed into meanwhile",
         [&](NoteTextEdit& e) {
             QTest::keyClicks(&e, "new");
             idle(e);
         },
         renumbered(u"new")},
        // One step takes back the item, its numbers and what was typed with them.
        {"undone at once", [](NoteTextEdit& e) { QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier); },
         before},
        {"typed into, then undone",
         [](NoteTextEdit& e) {
             // The typed text and the Return before it go in the same single undo, although the
             // numbering had not been waited for.
             QTest::keyClicks(&e, "new");
             QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
         },
         before},
        {"undone once written",
         [&](NoteTextEdit& e) {
             idle(e);
             QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
         },
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteTextEdit edit;
        // The document takes ownership of the layout. It is set before the text, so this layout
        // handles everything that follows.
        edit.document()->setDocumentLayout(new NoteTextLayout(edit.document()));
        edit.setAttributedText(modelList(items));
        edit.resize(500, 400);
        edit.show();
        // Block numbers start at 0, so 9 is the tenth item.
        QTextCursor at(edit.document()->findBlockByNumber(9));
        at.movePosition(QTextCursor::EndOfBlock);
        edit.setTextCursor(at);
        // The new item becomes block 10, so block 11 is the old eleventh item and must read "12."
        // straight away.
        QTest::keyClick(&edit, Qt::Key_Return);
        // What is near is numbered at once, the far end of the list not yet.
        EXPECT_TRUE(edit.document()->findBlockByNumber(11).text().startsWith(QStringLiteral("\t12.\t")));
        // Work has to be pending here, or the cases below would not test what happens during the
        // numbering.
        EXPECT_TRUE(edit.isNumberingList());
        c.then(edit);
        EXPECT_EQ(edit.attributedText().text(), c.expected);
        EXPECT_FALSE(edit.isNumberingList());
        // Laid out as Qt lays the same text out afresh: no item kept a layout of its old text.
        std::unique_ptr<QTextDocument> fresh(edit.document()->clone());
        // The copy gets the same font, page size and text options, since line breaks and heights
        // depend on them and would otherwise differ for reasons unrelated to the numbering.
        fresh->setDefaultFont(edit.document()->defaultFont());
        fresh->setPageSize(edit.document()->pageSize());
        fresh->setDefaultTextOption(edit.document()->defaultTextOption());
        // Qt lays long documents out bit by bit. Asking for the last block's rectangle makes it
        // lay out everything before that block too.
        fresh->documentLayout()->blockBoundingRect(fresh->lastBlock());
        edit.document()->documentLayout()->blockBoundingRect(edit.document()->lastBlock());
        for (QTextBlock b = edit.document()->begin(), f = fresh->begin(); b.isValid() && f.isValid();
             b = b.next(), f = f.next()) {
            // The rectangles hold positions as well as sizes, so a wrong height in one item also
            // shows in the items below it.
            ASSERT_EQ(edit.document()->documentLayout()->blockBoundingRect(b),
                      fresh->documentLayout()->blockBoundingRect(f))
                << b.blockNumber();
            ASSERT_EQ(b.layout()->lineCount(), f.layout()->lineCount()) << b.blockNumber();
            if (b.layout()->lineCount() > 0) {
                ASSERT_EQ(b.layout()->lineAt(0).naturalTextWidth(), f.layout()->lineAt(0).naturalTextWidth())
                    << b.blockNumber();
                // The length catches a line kept from the old text: when "99." becomes "100." the
                // paragraph gains a character, while the tab stop after the marker can hide that
                // in the width.
                ASSERT_EQ(b.layout()->lineAt(0).textLength(), f.layout()->lineAt(0).textLength())
                    << b.blockNumber();
            }
        }
    }
}

TEST(NoteTextEdit, CheckBoxItemsOfTheModelTickByClickOrCtrlReturn) {
    NoteTextEdit edit;
    edit.resize(400, 200);
    // The last value is the ticked state. It is held twice, as `checked` and as the box character,
    // U+2610 empty or U+2611 ticked, and the two must change together.
    edit.setAttributedText(modelList({{u"\t\u2610\tmilk", ListItem{2, 0, "{box}"}},
                                      {u"\t\u2611\tbread", ListItem{2, 0, "{box}", 1, true}}}));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.moveCursor(QTextCursor::End);
    // With Ctrl, Return ticks or unticks the item at the cursor and adds no paragraph.
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    AttributedText text = edit.attributedText();
    EXPECT_EQ(text.text(), u"\t\u2610\tmilk\n\t\u2610\tbread");
    EXPECT_FALSE(text.paragraphAttributesAt(text.length() - 1).listItem.checked);
    // A click on the box of the first.
    QTextCursor box(edit.document());
    // The box is the character at 1, between the two tabs. Halfway between the cursor places 1 and
    // 2 is the middle of the box.
    box.setPosition(1);
    QTextCursor after(edit.document());
    after.setPosition(2);
    const QPoint on((edit.cursorRect(box).left() + edit.cursorRect(after).left()) / 2,
                    edit.cursorRect(box).center().y());
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, on);
    text = edit.attributedText();
    EXPECT_EQ(text.text(), u"\t\u2611\tmilk\n\t\u2610\tbread");
    EXPECT_TRUE(text.paragraphAttributesAt(0).listItem.checked);
    // A new item after a ticked one starts unticked.
    edit.moveCursor(QTextCursor::Start);
    // Start and then EndOfBlock puts the cursor after "milk", so the new item follows the ticked
    // one.
    edit.moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "eggs");
    text = edit.attributedText();
    EXPECT_EQ(text.text(), u"\t\u2611\tmilk\n\t\u2610\teggs\n\t\u2610\tbread");
    // A locked note's boxes stay as they are.
    edit.setReadOnly(true);
    // The same point still hits the first box, because the new item went in below it.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, on);
    EXPECT_EQ(edit.attributedText().text(), text.text());
}

TEST(NoteTextEdit, DoubleClickOnAnAttachmentAsksToOpenIt) {
    NoteTextEdit edit;
    edit.resize(400, 300);
    edit.setAttributedText(note());
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    std::vector<int> opened;
    // The signal carries the position of the attachment's character in the text.
    QObject::connect(&edit, &NoteTextEdit::attachmentActivated, [&](int p) { opened.push_back(p); });
    // The file attachment is the last character: its icon spans from the cursor before it to
    // the cursor after it.
    const int file = int(note().length()) - 1;
    QTextCursor before(edit.document());
    before.setPosition(file);
    QTextCursor after(edit.document());
    after.setPosition(file + 1);
    const QPoint onIcon((edit.cursorRect(before).left() + edit.cursorRect(after).left()) / 2,
                        edit.cursorRect(after).center().y());
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onIcon);
    // One double click must give one signal, with position 11.
    ASSERT_EQ(opened, std::vector<int>{file});
    const auto attachment = edit.attachmentAt(file);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->fileName, "data.bin");
    // Position 0 is the "R" of "Red", so there is no attachment to return.
    EXPECT_FALSE(edit.attachmentAt(0));

    QTextCursor word(edit.document());
    word.setPosition(1);
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, edit.cursorRect(word).center());
    EXPECT_EQ(opened.size(), 1u);  // a word is selected, nothing opened
}

// Return types a plain paragraph break, also in a paragraph that ended in another separator.
TEST(NoteTextEdit, ReturnTypesAPlainBreak) {
    NoteTextEdit edit;
    // U+2029 ends a paragraph just as a line feed does, so this text is two paragraphs.
    edit.setAttributedText(AttributedText(u"abcd\u2029end", defaultCharAttributes()));
    edit.show();
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(2);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Return);
    // The new break is a line feed, and the old separator stays where it was, now ending "cd".
    EXPECT_EQ(edit.attributedText().text(), u"ab\ncd\u2029end");
    edit.undo();
    // Undo joins the halves again, with U+2029 still as the separator.
    EXPECT_EQ(edit.attributedText().text(), u"abcd\u2029end");
}

}  // namespace
}  // namespace quillet::gui
