/*
 * Checks that attributed text put into a QTextDocument and read back comes out unchanged, and that
 * the document in between shows what Qt is able to show. Most checks build a model text by hand,
 * pass it through fillDocument or insertAttributedText, sometimes edit it with a QTextCursor as a
 * user would, and compare the result of attributedTextFromDocument with the expected model text
 * through firstDifference, where an empty string means equal. Others start from HTML, Markdown or
 * typed text, which carries nothing from the model, and check what is derived for it. Picture
 * tests read a running count of decoded pictures, so the order of filling, laying out and painting
 * matters there.
 */
#include "gui/text/TextBridge.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/model/NoteEditor.h"
#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/Rtfd.h"
#include "tests/gui/text/AttributedTextDiff.h"

namespace quillet::gui {
namespace {

using quillet::testing::firstDifference;
namespace fs = std::filesystem;

// The document lives only for this call, so whatever the result holds was carried through it or
// shared with it. Comparing the result with the argument is the main check of the tests below.
AttributedText roundTrip(const AttributedText& text) {
    QTextDocument doc;
    fillDocument(doc, text);
    return attributedTextFromDocument(doc);
}

std::shared_ptr<const Bytes> bytesOf(const QByteArray& b) {
    return std::make_shared<const Bytes>(b.begin(), b.end());
}

QByteArray pngOfSize(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return encodePng(image);
}

// Every attribute the model holds, each with values Qt cannot hold exactly (fractions of points,
// colour components finer than 16 bits, underline styles Qt does not draw).
AttributedText richText() {
    // The text and its three lists are built side by side and joined at the end. Positions count
    // UTF-16 units from the start of the text, so the helpers below read text.size() at the right
    // moment instead of being given offsets.
    std::u16string text;
    std::vector<CharRun> runs;
    std::vector<ParagraphRun> paras;
    std::vector<PlacedAttachment> attachments;
    std::size_t paraStart = 0;
    // The run is recorded before the text grows, because text.size() is its start only until then.
    // Calls follow each other without gaps, so the runs cover the whole text.
    auto add = [&](std::u16string_view s, const CharAttributes& a) {
        runs.push_back(CharRun{text.size(), s.size(), a});
        text += s;
    };
    // Covers everything added since the previous call, so the separator that ends the paragraph
    // has to be added first. With "no font, " starting at 24, paraStart is 24 until this call and
    // then moves to the new end of the text.
    auto endParagraph = [&](const ParagraphAttributes& p) {
        paras.push_back(ParagraphRun{paraStart, text.size() - paraStart, p});
        paraStart = text.size();
    };
    // The position has to be taken before add() appends the U+FFFC that holds the attachment's
    // place; afterwards it would point one character too far.
    auto attach = [&](Attachment a, const CharAttributes& c) {
        attachments.push_back(PlacedAttachment{text.size(), std::move(a)});
        add(u"\uFFFC", c);
    };

    CharAttributes all;
    all.fontName = "Helvetica-BoldOblique";
    all.fontFamily = "Helvetica";
    all.fontSize = 13.3;
    all.bold = true;
    all.italic = true;
    all.underline = UnderlineStyle::Double;
    all.strikethrough = true;
    // 0.30000001 differs from 0.3 by far less than one step of a 16-bit component, about 0.000015.
    // It comes back exact only if the model's own value travels along with the colour Qt holds.
    all.foreground = Color{0.1, 0.2, 0.30000001, 0.9};
    all.background = Color{1, 0.987654321, 0, 1};
    all.underlineColor = Color{0.5, 0.25, 0.125, 1};
    all.strikethroughColor = Color{0.3, 0.3, 0.3, 0.5};
    all.superscript = 1;
    all.baselineOffset = 2.7;
    all.link = "https://example.org/a?b=1&c=%20";
    all.linkTitle = "The example";
    all.hidden = true;
    CharAttributes plain = defaultCharAttributes();
    CharAttributes noFont;
    noFont.fontSize = 9;
    CharAttributes sub = plain;
    // Qt knows subscript as an alignment without a level, so the -2 cannot be recovered from the
    // vertical alignment alone.
    sub.superscript = -2;
    sub.baselineOffset = -1.3;
    sub.underline = UnderlineStyle::Word;
    CharAttributes thick = plain;
    thick.underline = UnderlineStyle::Thick;
    thick.fontName = "LucidaGrande";  // a PostScript name that does not follow from the family
    thick.fontFamily = "Lucida Grande";
    CharAttributes link = plain;
    link.link = "mailto:someone@example.org";
    // A size of zero has to come back as zero, not as the size of the document's default font.
    CharAttributes zeroSize = plain;
    zeroSize.fontSize = 0;

    ParagraphAttributes first;
    first.alignment = TextAlignment::Justified;
    first.firstLineHeadIndent = 10.05;
    first.headIndent = 20.1;
    first.tailIndent = 5.55;
    first.spacingBefore = 3.3;
    first.spacingAfter = 7.7;
    first.lineHeightMultiple = 1.15;
    first.defaultTabInterval = 35.5;
    first.markdownSource = "<p>one</p>\n<p>two</p>";
    first.tabStops = {{10.1, TabStop::Kind::Left},
                      {20.2, TabStop::Kind::Center},
                      {30.3, TabStop::Kind::Right},
                      {40.4, TabStop::Kind::Decimal}};
    ParagraphAttributes fixed;
    fixed.alignment = TextAlignment::Center;
    // Equal minimum and maximum describe a line of fixed height. The two formats after this one
    // set just one of the limits, so the three cases must stay distinguishable in the document.
    fixed.minimumLineHeight = fixed.maximumLineHeight = 14.4;
    ParagraphAttributes minimum;
    minimum.alignment = TextAlignment::Right;
    minimum.minimumLineHeight = 13.1;
    ParagraphAttributes maximum;
    maximum.alignment = TextAlignment::Left;
    maximum.maximumLineHeight = 22.2;
    ParagraphAttributes bullet;
    bullet.firstLineHeadIndent = 0;
    bullet.headIndent = 36;
    bullet.tabStops = {{11, TabStop::Kind::Left}, {36, TabStop::Kind::Left}};
    bullet.listItem = ListItem{1, 0, "{disc}"};
    // Same list number as the bullet but one level deeper, with its own marker. The document needs
    // a separate QTextList for it, while reading must still give list 1.
    ParagraphAttributes nested = bullet;
    nested.headIndent = 72;
    nested.listItem = ListItem{1, 1, "{decimal}."};
    ParagraphAttributes secondList = bullet;
    secondList.listItem = ListItem{2, 0, "{hyphen}"};

    add(u"All attributes ", all);
    add(u"and none\n", plain);
    endParagraph(first);
    add(u"no font, ", noFont);
    add(u"sub", sub);
    add(u" thick ", thick);
    add(u"zero", zeroSize);
    // U+2028 breaks the line without ending the paragraph, so it stays inside the block. The
    // paragraph ends in a carriage return here, in U+2029 further down and in a newline elsewhere;
    // each has to come back as the character it was, although Qt has a single kind of block end.
    add(u"\u2028line two\ttab\r", plain);
    endParagraph(fixed);
    add(u"\t\u2022\titem ", plain);
    add(u"link", link);
    add(u"\n", plain);
    endParagraph(bullet);
    add(u"\t1.\tnested\n", plain);
    endParagraph(nested);
    // Returns to list 1, level 0 after the nested item, so this paragraph has to join the
    // QTextList of the first bullet instead of starting another.
    add(u"\t\u2022\titem again\u2029", plain);
    endParagraph(bullet);
    add(u"\t-\tother list\n", plain);
    endParagraph(secondList);
    add(u"image ", plain);
    Attachment image;
    image.fileName = "pic@2x copy.png";
    image.data = bytesOf(pngOfSize(4, 3, Qt::red));
    image.width = 40.5;
    image.height = 30.25;
    image.description = "A red square";
    image.markdownSource = "<img src=\"pic@2x copy.png\" alt=\"A red square\">";
    attach(image, plain);
    Attachment unsized;
    unsized.fileName = "unsized.png";
    unsized.data = bytesOf(pngOfSize(2, 2, Qt::blue));
    attach(unsized, all);
    add(u" file ", plain);
    Attachment file;
    file.fileName = "Notes \xC3\xA9t\xC3\xA9.pdf";
    const char pdf[] = "%PDF-1.4\0\x01\xff binary";
    // sizeof counts the embedded zero byte and the literal's closing one. A length found by
    // looking for the first zero would cut the data after "%PDF-1.4".
    file.data = std::make_shared<const Bytes>(pdf, pdf + sizeof pdf);
    attach(file, plain);
    // No data is set, so this attachment has a name and a size but nothing to decode. It must
    // still keep its place in the text.
    Attachment missing;
    missing.fileName = "gone.gif";
    missing.width = 12;
    missing.height = 12;
    attach(missing, plain);
    // This U+FFFC has no attachment placed on it and has to remain an ordinary character, which is
    // why the tests expect four attachments and not five. The emoji takes two UTF-16 units, so
    // offsets counted in code points would be off by one after it.
    add(u" bare \uFFFC emoji \U0001F600\n", plain);
    endParagraph(minimum);
    // A paragraph holding nothing but its separator: its attributes have no visible text to hang
    // on and must survive with the empty block.
    add(u"\n", plain);
    endParagraph(maximum);
    // No separator follows, so the last paragraph run ends exactly where the text does.
    add(u"last line without end", link);
    endParagraph(maximum);
    return AttributedText::fromParts(std::move(text), std::move(runs), std::move(paras),
                                     std::move(attachments));
}

TEST(TextBridge, EveryAttributeSurvivesTheDocument) {
    const AttributedText text = richText();
    ASSERT_EQ(text.attachments().size(), 4u);
    const AttributedText back = roundTrip(text);
    EXPECT_EQ(firstDifference(text, back), "");
    // Attachment bytes are shared with the document, not copied through it.
    ASSERT_EQ(back.attachments().size(), 4u);
    // Attachments come in text order, so index 2 is the PDF. Comparing the pointers and not the
    // bytes is what proves that no copy was made.
    EXPECT_EQ(back.attachments()[2].attachment.data.get(), text.attachments()[2].attachment.data.get());
    // Text that ends a paragraph leaves an empty last paragraph behind.
    const AttributedText ending(u"one\ntwo\n", defaultCharAttributes());
    EXPECT_EQ(firstDifference(ending, roundTrip(ending)), "");
    // An empty text becomes a document with one empty block, which must not read back as a
    // paragraph or a line break.
    EXPECT_EQ(firstDifference(AttributedText(), roundTrip(AttributedText())), "");
}

TEST(TextBridge, DocumentShowsWhatQtCanShow) {
    QTextDocument doc;
    fillDocument(doc, richText());
    const QTextBlock block = doc.begin();
    EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignJustify);
    // The model measures in points and Qt's layout in pixels. With 1 px read back as 0.75 pt, as
    // the table test below expects, 20.1 pt becomes 26.8 px.
    EXPECT_DOUBLE_EQ(block.blockFormat().leftMargin(), 20.1 * kPixelsPerPoint);
    EXPECT_EQ(block.blockFormat().tabPositions().size(), 4);
    // A fragment is a stretch of one character format, so the first one is "All attributes " and
    // carries the fully set format.
    const QTextCharFormat f = block.begin().fragment().charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Helvetica"});
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 13.3);
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.fontItalic() && f.fontUnderline() && f.fontStrikeOut() && f.isAnchor());
    EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // rgba() rounds to 8 bits a component, so 0.30000001 and 0.3 agree here. The exact value is
    // checked by the round trip instead.
    EXPECT_EQ(f.foreground().color().rgba(), QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.9f).rgba());

    // The list paragraphs share one list per list and level; images are in the document.
    int listed = 0;
    QTextList* firstList = nullptr;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.textList()) continue;
        ++listed;
        if (!firstList) firstList = b.textList();
    }
    // Two bullets of list 1, its nested item and the one item of list 2. The first QTextList holds
    // just the two bullets, because the nested level has a list of its own.
    EXPECT_EQ(listed, 4);
    ASSERT_NE(firstList, nullptr);
    EXPECT_EQ(firstList->count(), 2);
    int images = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The first two pictures stand side by side in the text. They count separately because
        // their formats differ; neighbours with the same format would share one fragment.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            ++images;
            const QVariant resource =
                doc.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name()));
            // Holds for the PDF and for the attachment without data too: whatever is drawn in
            // their place has to be found as an image under the name in the format.
            EXPECT_FALSE(resource.value<QImage>().isNull()) << cf.toImageFormat().name().toStdString();
        }
    }
    EXPECT_EQ(images, 4);
}

// Edits made in the editor after the text was filled in win over what the text held.
TEST(TextBridge, EditsInTheDocumentAreReadFromQt) {
    // `edit` fills an empty format with just the properties the user changes, and `expect` makes
    // the matching change to the model's attributes. Whatever `expect` leaves alone must come back
    // as `base` has it.
    struct Case {
        const char* name;
        std::function<void(QTextCharFormat&)> edit;
        std::function<void(CharAttributes&)> expect;
    };
    const std::vector<Case> cases = {
        {"bold renames the face", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
         [](CharAttributes& a) {
             a.bold = true;
             // The face name has to follow the weight. Left as "LucidaGrande" it would contradict
             // the bold flag beside it.
             a.fontName = "LucidaGrande-Bold";
         }},
        {"colour", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); },
         [](CharAttributes& a) {
             a.foreground = Color{1, 0, 0, 1};
         }},
        {"size", [](QTextCharFormat& f) { f.setFontPointSize(20); },
         [](CharAttributes& a) { a.fontSize = 20; }},
        {"underline off", [](QTextCharFormat& f) { f.setFontUnderline(false); },
         [](CharAttributes& a) { a.underline = UnderlineStyle::None; }},
        {"family", [](QTextCharFormat& f) { f.setFontFamilies({"DejaVu Serif"}); },
         [](CharAttributes& a) {
             a.fontFamily = "DejaVu Serif";
             a.fontName = "DejaVuSerif";
         }},
    };
    CharAttributes base = defaultCharAttributes();
    base.fontName = "LucidaGrande";
    base.fontFamily = "Lucida Grande";
    // A double underline and a colour of fractions are values that must not be lost when an
    // unrelated property is edited: making the word bold may not turn the underline into a single
    // one.
    base.underline = UnderlineStyle::Double;
    base.foreground = Color{0.2, 0.4, 0.6, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        fillDocument(doc, AttributedText(u"word", base));
        QTextCursor cursor(&doc);
        cursor.select(QTextCursor::Document);
        QTextCharFormat edit;
        c.edit(edit);
        // Merging touches only the properties set in `edit`, so whatever fillDocument stored on
        // the text stays beside the new value. Reading then has to notice which of the two is
        // current.
        cursor.mergeCharFormat(edit);
        CharAttributes expected = base;
        c.expect(expected);
        EXPECT_EQ(firstDifference(AttributedText(u"word", expected), attributedTextFromDocument(doc)), "");
    }
}

// Formats recur through a note, in runs and paragraphs far apart: each is read as its own
// wherever it recurs, and one word made bold amid them changes that word only.
TEST(TextBridge, RecurringFormatsReadAsTheirOwnEverywhere) {
    CharAttributes plain = defaultCharAttributes();
    CharAttributes red = plain;
    red.foreground = Color{1, 0, 0, 1};
    CharAttributes large = plain;
    large.fontSize = 20;
    // No two neighbours are alike, not even where the list wraps from large to plain, so runs next
    // to each other never join and every word keeps a run of its own.
    const std::vector<CharAttributes> chars = {plain, red, large, red, plain, large};
    ParagraphAttributes left;
    ParagraphAttributes centred;
    centred.alignment = TextAlignment::Center;
    ParagraphAttributes indented;
    indented.headIndent = 24;
    const std::vector<ParagraphAttributes> paragraphs = {left, indented, centred, indented, left};
    // Builds 40 paragraphs of three runs, 120 runs in all, numbered through. Six character formats
    // and five paragraph formats repeat out of step, so the same pairing returns only after ten
    // paragraphs. With `boldRun` at -1 no run matches and the text is the unedited one.
    const auto build = [&](int boldRun) {
        AttributedText text;
        int run = 0;
        for (int p = 0; p < 40; ++p) {
            for (int r = 0; r < 3; ++r, ++run) {
                CharAttributes a = chars[static_cast<std::size_t>(run) % chars.size()];
                if (run == boldRun) {
                    a.bold = true;
                    // An edit to bold in the document also renames the face, so the expected text
                    // takes its name from the same function that names a font and does not spell
                    // it out.
                    a.fontName = charAttributesForFont(FontDescription{a.fontFamily, a.fontSize, true, false})
                                     .fontName;
                }
                text.append(fromUtf8("w" + std::to_string(run) + (r == 2 ? "\n" : " ")), a);
            }
            text.endParagraphs(paragraphs[static_cast<std::size_t>(p) % paragraphs.size()]);
        }
        return text;
    };
    const AttributedText text = build(-1);
    EXPECT_EQ(firstDifference(text, roundTrip(text)), "");

    QTextDocument doc;
    fillDocument(doc, text);
    // Run 61 is the middle one of paragraph 20, since 61 = 20 * 3 + 1. 61 % 6 is 1, which picks
    // red, and 20 % 5 is 0, which picks the first paragraph format.
    const int bold = 61;  // a red run of a centred paragraph, its format used all over
    // Offsets in the plain text serve as cursor positions because this text has no pictures or
    // tables and each block end counts as one character in both. The space belongs to the run, so
    // it is searched for and selected with the word.
    const int at = doc.toPlainText().indexOf(QString("w%1 ").arg(bold));
    ASSERT_GE(at, 0);
    QTextCursor cursor(&doc);
    cursor.setPosition(at);
    cursor.setPosition(at + QString("w%1 ").arg(bold).size(), QTextCursor::KeepAnchor);
    QTextCharFormat edit;
    edit.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(edit);
    AttributedText expected = build(bold);
    EXPECT_EQ(firstDifference(expected, attributedTextFromDocument(doc)), "");
}

TEST(TextBridge, TypedTextGetsAPostScriptName) {
    QTextDocument doc;
    // Nothing here goes through fillDocument, so there are no model attributes to fall back on.
    // Family and size can only come from this default font, for the bold run as well, whose format
    // names neither.
    doc.setDefaultFont(QFont("Lucida Grande", 14));
    QTextCursor cursor(&doc);
    cursor.insertText("plain ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontItalic(true);
    cursor.insertText("bold", bold);
    const AttributedText text = attributedTextFromDocument(doc);
    ASSERT_EQ(text.characterRuns().size(), 2u);
    EXPECT_EQ(text.characterRuns()[0].attributes.fontName, "LucidaGrande");
    EXPECT_EQ(text.characterRuns()[0].attributes.fontFamily, "Lucida Grande");
    EXPECT_EQ(text.characterRuns()[0].attributes.fontSize, 14);
    // The name is made from the family without its space and a suffix for the style, as
    // "LucidaGrande" is for the plain run.
    EXPECT_EQ(text.characterRuns()[1].attributes.fontName, "LucidaGrande-BoldItalic");
}

TEST(TextBridge, RangesAndInsertionKeepAttributes) {
    const AttributedText text = richText();
    QTextDocument doc;
    fillDocument(doc, text);
    // The second paragraph and the start of the third, separators included.
    const std::size_t from = text.text().find(u"no font");
    // Ends after "it", in the middle of a word and of the third paragraph, so the range has to cut
    // a run and a paragraph and still report the attributes of both.
    const std::size_t to = text.text().find(u"item ") + 2;
    const AttributedText part = attributedTextFromDocumentRange(doc, int(from), int(to));
    EXPECT_EQ(part.text(), text.text().substr(from, to - from));
    // Compared character by character because the runs of the part are clipped at its ends and
    // start from zero; its character i is character from + i of the whole.
    for (std::size_t i = 0; i < part.length(); ++i) {
        ASSERT_EQ(part.characterAttributesAt(i), text.characterAttributesAt(from + i)) << i;
        ASSERT_EQ(part.paragraphAttributesAt(i), text.paragraphAttributesAt(from + i)) << i;
    }

    // Inserting the whole text into an empty document gives it back; into the middle of a
    // word, the word's halves stay around it.
    QTextDocument target;
    QTextCursor cursor(&target);
    insertAttributedText(cursor, text);
    EXPECT_EQ(firstDifference(text, attributedTextFromDocument(target)), "");
    // Filling replaces what the document held, so the same one serves for the second half of the
    // test.
    fillDocument(target, AttributedText(u"abcd", defaultCharAttributes()));
    QTextCursor middle(&target);
    middle.setPosition(2);
    insertAttributedText(middle, text);
    const AttributedText merged = attributedTextFromDocument(target);
    EXPECT_EQ(merged.text(), u"ab" + text.text() + u"cd");
    EXPECT_EQ(merged.attachments().size(), 4u);
    // The first inserted character must keep its own attributes and not take on those of the "b"
    // before it.
    EXPECT_EQ(merged.characterAttributesAt(2), text.characterAttributesAt(0));
    // The cursor ends behind the inserted text, where typing would go on. Both sides count UTF-16
    // units, so the emoji adds two to each.
    EXPECT_EQ(middle.position(), 2 + int(text.length()));
}

TEST(TextBridge, ForeignDocumentsFollowTheModel) {
    QTextDocument doc;
    // Ten points make the sizes below predictable: 20 for the heading, 10 for a list item that
    // sets no size.
    doc.setDefaultFont(QFont("DejaVu Sans", 10));
    doc.setHtml(
        "<h1>Title</h1><ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>"
        "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
    const AttributedText text = attributedTextFromDocument(doc);
    EXPECT_EQ(text.characterAttributesAt(0).fontSize, 20);  // a heading is twice the size
    EXPECT_EQ(text.characterAttributesAt(text.text().find(u"one")).fontSize, 10);
    // Qt keeps list markers outside the text of a block, while the model has them in the text
    // between tabs. Reading must write them in, and the ordered list counts from 1 on its own.
    EXPECT_NE(text.text().find(u"\t\u2022\tone\n\t\u2022\ttwo\n\t1.\tfirst\n"), std::u16string::npos)
        << quillet::testing::utf8(text.text());
    // The table is a table of the model; plain text reads its rows as tab-separated lines.
    EXPECT_NE(text.plainText().find(u"a\tb\nc\td"), std::u16string::npos)
        << quillet::testing::utf8(text.text());
    // The last "d" in the text is the fourth cell. One entry in `cells` means one level of
    // nesting, and its row and column count from zero.
    const std::vector<TableCell>& d = text.paragraphAttributesAt(text.text().rfind(u'd')).cells;
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].row, 1);
    EXPECT_EQ(d[0].column, 1);
    EXPECT_EQ(text.paragraphAttributesAt(0).headingLevel, 1);
    const std::size_t one = text.text().find(u"one");
    const std::size_t first = text.text().find(u"first");
    EXPECT_EQ(text.paragraphAttributesAt(one).listItem.markerFormat, "{disc}");
    EXPECT_EQ(text.paragraphAttributesAt(first).listItem.markerFormat, "{decimal}.");
    EXPECT_NE(text.paragraphAttributesAt(one).listItem.list, text.paragraphAttributesAt(first).listItem.list);
    EXPECT_GT(text.paragraphAttributesAt(one).listItem.list, 0);
}

// Every rich-text sample goes through a document and comes back attribute for attribute.
TEST(TextBridge, SamplesSurviveTheDocument) {
    QUILLET_REQUIRE_SAMPLES();
    const fs::path dir = quillet::testing::samplesDir();
    std::vector<std::pair<std::string, AttributedText>> samples;
    for (const auto& e : fs::directory_iterator(dir / "rtf")) {
        if (e.path().extension() != ".rtf") continue;
        const Bytes bytes = quillet::testing::readBytes(e.path());
        samples.emplace_back(e.path().filename().string(), readRtf(quillet::testing::view(bytes)));
    }
    for (const auto& e : fs::directory_iterator(dir / "rtfd_packages")) {
        auto contents = readRtfdPackage(e.path());
        ASSERT_TRUE(contents) << e.path();
        samples.emplace_back(e.path().filename().string(), attributedTextFromRtfd(*contents));
    }
    for (const auto& e : fs::directory_iterator(dir / "flattened_rtfd")) {
        const Bytes bytes = quillet::testing::readBytes(e.path());
        // A body that does not read as attributed text is passed over here; a package above that
        // cannot be read fails the test.
        if (auto text = attributedTextFromBody(quillet::testing::view(bytes)))
            samples.emplace_back(e.path().filename().string(), std::move(*text));
    }
    // Without a minimum, empty directories would let the loop below pass with nothing compared.
    ASSERT_GE(samples.size(), 20u);
    for (const auto& [name, text] : samples) {
        EXPECT_EQ(firstDifference(text, roundTrip(text)), "") << name;
    }
}

// Width and image size are fixed, so two texts can be compared pixel by pixel. Whatever lies below
// 120 pixels is cut off, which limits this to short texts.
QImage rendered(const AttributedText& text) {
    QTextDocument doc;
    doc.setTextWidth(300);
    fillDocument(doc, text);
    QImage image(300, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}

// Pictures are laid out from their headers and decoded only when painted, and then look as
// they would decoded at once: same size (given in points, from the picture, or half of each),
// same pixels, orientation applied.
TEST(TextBridge, PicturesDecodeWhenPainted) {
    // A JPEG stored 30 x 12 whose orientation tag turns it a quarter round.
    QByteArray turned;
    {
        QImage landscape(30, 12, QImage::Format_RGB32);
        landscape.fill(Qt::green);
        // The temporary painter is destroyed at the end of this statement, so the drawing is
        // finished before the picture is saved. Black on one side only makes a missing or wrong
        // turn visible.
        QPainter(&landscape).fillRect(0, 0, 10, 12, Qt::black);
        QBuffer buffer(&turned);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(landscape.save(&buffer, "JPEG"));
        // APP1 with an Exif IFD holding only Orientation = 6, right after the start marker.
        const char exif[] =
            "\xff\xe1\x00\x22"
            "Exif\0\0"
            "MM\0\x2a\0\0\0\x08"
            "\0\x01"
            "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
            "\0\0\0\0";
        // Offset 2 is just behind the two bytes of the start marker. The segment length 0x22 is
        // 34: two for itself, six for the Exif name, eight for the header, then 2 + 12 + 4 for the
        // one-entry directory. `sizeof exif - 1` keeps the zeros inside and drops the literal's
        // closing one.
        turned.insert(2, QByteArray(exif, sizeof exif - 1));
    }
    // Confirms that the inserted tag is understood; otherwise both documents below would agree on
    // an unturned picture and prove nothing.
    ASSERT_EQ(imageFromAttachmentData(turned).size(), QSize(12, 30));
    // The colour changes with every column and row, so a picture shifted, mirrored or scaled
    // differently would not match. The largest components, 39 * 6 = 234 and 9 * 25 = 225, stay
    // within range.
    QImage gradient(40, 10, QImage::Format_ARGB32);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y) gradient.setPixelColor(x, y, QColor(x * 6, y * 25, 100, 200));
    const QByteArray png = encodePng(gradient);
    struct Case {
        QByteArray bytes;
        double width, height;
    };
    // Zero means that a side is not given. The cases cover neither side, one side, both with
    // fractions, and the turned picture at its own size and with only its height given.
    const std::vector<Case> cases = {
        {png, 0, 0}, {png, 13, 0}, {png, 0, 11}, {png, 17.5, 9.25}, {turned, 0, 0}, {turned, 0, 40},
    };

    AttributedText text(u"pictures ", defaultCharAttributes());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Attachment a;
        a.fileName = "picture" + std::to_string(i);
        a.data = bytesOf(cases[i].bytes);
        a.width = cases[i].width;
        a.height = cases[i].height;
        text.appendAttachment(a, defaultCharAttributes());
    }
    text.endParagraphs(ParagraphAttributes{});

    // The count runs on across documents, so it is taken here and only differences from it are
    // compared.
    const std::size_t before = attachmentPicturesDecoded();
    QTextDocument lazy;
    fillDocument(lazy, text);
    lazy.setTextWidth(400);
    // The same document with each picture decoded beforehand, sized as the model gives it.
    QTextDocument eager;
    fillDocument(eager, text);
    eager.setTextWidth(400);
    // Positions are collected first because changing formats alters the fragments the iterator
    // walks over. The check on their number makes sure that no two neighbouring pictures ended up
    // in one fragment.
    std::vector<int> positions;
    for (auto it = eager.begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) positions.push_back(it.fragment().position());
    }
    ASSERT_EQ(positions.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QTextCursor c(&eager);
        // charFormat() reports the character before the cursor, so it has to stand behind the
        // picture. Moving back with the anchor kept then selects exactly that one character.
        c.setPosition(positions[i] + 1);
        QTextImageFormat f = c.charFormat().toImageFormat();
        // The sizes fillDocument worked out are dropped, so Qt sizes the eager picture from the
        // decoded image and the sides the model gives. Keeping them would compare the computed
        // sizes with themselves.
        f.clearProperty(QTextFormat::ImageWidth);
        f.clearProperty(QTextFormat::ImageHeight);
        if (cases[i].width > 0) f.setWidth(cases[i].width * kPixelsPerPoint);
        if (cases[i].height > 0) f.setHeight(cases[i].height * kPixelsPerPoint);
        f.setName(QStringLiteral("eager:%1").arg(i));
        eager.addResource(QTextDocument::ImageResource, QUrl(f.name()),
                          imageFromAttachmentData(cases[i].bytes));
        c.setPosition(positions[i], QTextCursor::KeepAnchor);
        // Setting replaces the whole format. A merge would leave the cleared width and height in
        // place.
        c.setCharFormat(f);
    }
    // Asking for the size lays both documents out, so the count below shows that layout alone
    // decodes no attachment picture. It also shows that the direct calls to
    // imageFromAttachmentData above are not counted.
    EXPECT_EQ(lazy.documentLayout()->documentSize(), eager.documentLayout()->documentSize());
    EXPECT_EQ(attachmentPicturesDecoded(), before);

    auto paint = [](QTextDocument& doc) {
        QImage image(400, 120, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.drawContents(&painter);
        return image;
    };
    // Printing paints a copy of the document: the copy finds the pictures too, and the two
    // share what either decoded.
    const std::unique_ptr<QTextDocument> copy(lazy.clone());
    copy->setTextWidth(400);
    // The copy is painted first and does the decoding; painting the original after it must add
    // nothing. The total grows by six although there are only two different sets of bytes, so it
    // goes by attachment.
    EXPECT_TRUE(paint(*copy) == paint(eager));
    EXPECT_TRUE(paint(lazy) == paint(eager));
    EXPECT_EQ(attachmentPicturesDecoded(), before + cases.size());
    // Painted once more only for the count: what has been decoded is kept between paints.
    paint(lazy);
    EXPECT_EQ(attachmentPicturesDecoded(), before + cases.size());

    // Pasted pictures wait too, and what was there stays decoded.
    QTextCursor cursor(&lazy);
    cursor.movePosition(QTextCursor::End);
    insertAttributedText(cursor, text);
    // Checked after the insertion and again after layout, since either could have decoded the new
    // pictures.
    EXPECT_EQ(attachmentPicturesDecoded(), before + cases.size());
    lazy.documentLayout()->documentSize();
    EXPECT_EQ(attachmentPicturesDecoded(), before + cases.size());
    // Only the count is read afterwards, so the image is left unfilled. The six pasted pictures
    // bring the total to twelve more than at the start; the first six are not decoded again.
    QImage tall(400, 400, QImage::Format_ARGB32);
    QPainter painter(&tall);
    lazy.drawContents(&painter);
    EXPECT_EQ(attachmentPicturesDecoded(), before + 2 * cases.size());
}

// The model keeps a list item's marker in its text and places it with the paragraph's indents:
// the list in the document must add neither a marker nor an indent of its own.
TEST(TextBridge, ListsAddNothingVisible) {
    ParagraphAttributes item;
    item.firstLineHeadIndent = 0;
    item.headIndent = 36;
    item.tabStops = {{11, TabStop::Kind::Left}, {36, TabStop::Kind::Left}};
    const std::u16string words = u"\t\u2022\tan item long enough to wrap onto a second line of the page\n";
    AttributedText listed(words, defaultCharAttributes());
    AttributedText unlisted = listed;
    item.listItem = ListItem{1, 0, "{disc}"};
    // Both texts have the same characters, runs and indents and differ in the list item alone, so
    // any difference in the pixels comes from the QTextList.
    listed = AttributedText::fromParts(listed.text(), listed.characterRuns(), {{0, words.size(), item}}, {});
    item.listItem = {};
    unlisted =
        AttributedText::fromParts(unlisted.text(), unlisted.characterRuns(), {{0, words.size(), item}}, {});
    EXPECT_TRUE(rendered(listed) == rendered(unlisted));

    QTextDocument doc;
    doc.setTextWidth(300);
    fillDocument(doc, listed);
    ASSERT_NE(doc.begin().textList(), nullptr);
    // Block layouts have no lines until the document is laid out; asking for the bounding
    // rectangle makes that happen.
    doc.documentLayout()->blockBoundingRect(doc.begin());
    const QTextLayout* layout = doc.begin().layout();
    ASSERT_GE(layout->lineCount(), 2);
    // The first line starts at indent 0 and the wrapped one at 36 pt, 48 px further right. An
    // indent added by the list for its first line only, or a lost hanging indent, would change the
    // difference.
    EXPECT_DOUBLE_EQ(layout->lineAt(1).x() - layout->lineAt(0).x(), 36 * kPixelsPerPoint);
}

}  // namespace
}  // namespace quillet::gui

namespace quillet::gui {
namespace {

// A text built paragraph by paragraph: each with its attributes.
struct Paragraphs {
    std::u16string text;
    std::vector<ParagraphRun> runs;
    void add(std::u16string_view s, ParagraphAttributes p) {
        // The length includes the newline appended below. Adding "a" and then "b" gives the runs
        // {0, 2} and {2, 2}.
        runs.push_back(ParagraphRun{text.size(), s.size() + 1, std::move(p)});
        text += s;
        text += u'\n';
    }
    // Works on copies, so the same paragraphs can be built with and without the final break.
    // Without it the last run has to shrink with the text: "a", "b" becomes "a\nb" with the last
    // run {2, 1}, since runs must not reach past the end.
    AttributedText build(bool endsWithBreak = true) const {
        std::u16string t = text;
        std::vector<ParagraphRun> r = runs;
        if (!endsWithBreak && !t.empty()) {
            t.pop_back();
            r.back().length -= 1;
        }
        return AttributedText::fromParts(t, {CharRun{0, t.size(), defaultCharAttributes()}}, r, {});
    }
};

// The cells are listed from the outermost table inwards, so a paragraph in a nested table names
// the enclosing cell first.
ParagraphAttributes inCells(std::vector<TableCell> cells) {
    ParagraphAttributes p;
    p.cells = std::move(cells);
    return p;
}

TableCell cell(int table, int row, int column) {
    TableCell c;
    c.table = table;
    c.row = row;
    c.column = column;
    // Four different values, so that two sides mixed up on the way show as a difference.
    c.padding = Edges{1.5, 2.25, 3, 0.7};
    c.left = c.right = c.top = c.bottom = CellBorder{0.5, std::nullopt};
    return c;
}

TEST(TextBridge, TablesAreTablesInTheEditorAndComeBackCellForCell) {
    // A 3 x 3 table with a spanning cell, borders, a background, alignment and widths; a cell of
    // two paragraphs; a nested table; a table right after another; text before and after.
    TableCell wide = cell(1, 0, 0);
    wide.columnSpan = 2;
    wide.background = Color{0.9, 0.95, 1, 1};
    wide.top = CellBorder{2.5, Color{1, 0, 0, 1}};
    wide.verticalAlignment = VerticalAlignment::Middle;
    TableCell fixed = cell(1, 0, 2);
    fixed.width = 72.5;
    TableCell tall = cell(1, 1, 0);
    // Spans into row 2, which is why no paragraph is given for column 0 there: the cells of that
    // row start at column 1.
    tall.rowSpan = 2;
    tall.minimumHeight = 30;
    TableCell percent = cell(1, 1, 1);
    percent.width = 40;
    percent.widthInPercent = true;
    Paragraphs p;
    p.add(u"Before", {});
    p.add(u"spans two", inCells({wide}));
    p.add(u"fixed", inCells({fixed}));
    p.add(u"tall", inCells({tall}));
    p.add(u"first of two", inCells({percent}));
    p.add(u"second of two", inCells({percent}));
    p.add(u"outer", inCells({cell(1, 1, 2)}));
    p.add(u"inner a", inCells({cell(1, 1, 2), cell(2, 0, 0)}));
    p.add(u"inner b", inCells({cell(1, 1, 2), cell(2, 0, 1)}));
    p.add(u"", inCells({cell(1, 2, 1)}));
    p.add(u"last", inCells({cell(1, 2, 2)}));
    p.add(u"next table", inCells({cell(3, 0, 0)}));
    p.add(u"After", {});
    const AttributedText text = p.build(false);

    QTextDocument doc;
    fillDocument(doc, text);
    // Direct children of the root only: table 1 and table 3, which stay two frames though nothing
    // stands between them. Table 2 is a child of the first.
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 2);
    auto* table = qobject_cast<QTextTable*>(frames[0]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("first of two"));
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor::fromRgbF(0.9f, 0.95f, 1, 1));
    EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().topBorder(), 2.5 * kPixelsPerPoint);
    // Qt holds widths by column, the model by cell, so the 72.5 pt of the cell in row 0 become the
    // constraint of column 2.
    EXPECT_EQ(table->format().columnWidthConstraints().value(2),
              QTextLength(QTextLength::FixedLength, 72.5 * kPixelsPerPoint));
    EXPECT_NE(QTextCursor(table->cellAt(1, 2).firstCursorPosition()).block().next().position(), 0);
    // The nested table sits in its cell.
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("outer"));
    EXPECT_EQ(frames[0]->childFrames().size(), 1);
    EXPECT_EQ(firstDifference(text, attributedTextFromDocument(doc)), "");
    // Plain text and search see a row as one tab-separated line, as before.
    EXPECT_NE(attributedTextFromDocument(doc).plainText().find(u"spans two\tfixed\n"), std::u16string::npos);

    // Texts that begin or end in a table, or end with a break after one.
    Paragraphs only;
    only.add(u"a", inCells({cell(5, 0, 0)}));
    only.add(u"b", inCells({cell(5, 0, 1)}));
    for (const AttributedText& t : {only.build()}) {
        QTextDocument d;
        fillDocument(d, t);
        EXPECT_EQ(firstDifference(t, attributedTextFromDocument(d)), "");
    }
}

TEST(TextBridge, EditsInATableComeBackAsCellsOfTheModel) {
    Paragraphs p;
    p.add(u"a", inCells({cell(4, 0, 0)}));
    p.add(u"b", inCells({cell(4, 0, 1)}));
    p.add(u"after", {});
    QTextDocument doc;
    fillDocument(doc, p.build(false));
    auto* table = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    // A row inserted above takes the look of its neighbours; a table the user inserts gets an
    // id of its own and the borders it shows.
    table->insertRows(0, 1);
    QTextCursor c = table->cellAt(0, 1).firstCursorPosition();
    c.insertText(QStringLiteral("new"));
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    QTextTableFormat inserted;
    inserted.setBorder(1);
    inserted.setCellPadding(4);
    end.insertTable(1, 2, inserted)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("mine"));
    const AttributedText read = attributedTextFromDocument(doc);
    // The first newline is the untouched cell at the new row's start, and the empty line after
    // "after" is the first cell of the inserted table.
    EXPECT_EQ(read.text(), u"\nnew\na\nb\nafter\n\nmine\n");
    const TableCell& added = read.paragraphAttributesAt(read.text().find(u"new")).cells.at(0);
    EXPECT_EQ(added.table, 4);
    EXPECT_EQ(added.row, 0);
    EXPECT_EQ(added.column, 1);
    // Nobody set a padding on the new cell; it has to come with the row copied from its neighbour.
    EXPECT_EQ(added.padding, cell(4, 0, 0).padding);
    EXPECT_EQ(read.paragraphAttributesAt(read.text().find(u"b")).cells.at(0).row, 1);
    const TableCell& mine = read.paragraphAttributesAt(read.text().find(u"mine")).cells.at(0);
    EXPECT_NE(mine.table, 4);
    // The inserted table carries no id from the model, so reading has to give it a positive one
    // that does not clash with table 4.
    EXPECT_GT(mine.table, 0);
    EXPECT_EQ(mine.column, 1);
    EXPECT_EQ(mine.left.width, 0.75);  // 1 px
    // The padding of 4 px set above is 3 pt at 0.75 pt a pixel.
    EXPECT_EQ(mine.padding.top, 3);
    // Read again it is the same text: the ids stay.
    QTextDocument again;
    fillDocument(again, read);
    EXPECT_EQ(firstDifference(read, attributedTextFromDocument(again)), "");
}

TEST(TextBridge, ListStartsCheckBoxesHeadingsAndCodeSurviveTheDocument) {
    ParagraphAttributes numbered;
    numbered.headIndent = 36;
    // The 4 is the number the list starts at, and the second item still carries it: "5." follows
    // from its place in the list, not from an attribute of its own.
    numbered.listItem = ListItem{1, 0, "{decimal}.", 4};
    ParagraphAttributes box;
    box.headIndent = 36;
    box.listItem = ListItem{2, 0, "{box}", 1, true};
    // Same list as the ticked box, so the tick has to be kept by paragraph and not by list.
    ParagraphAttributes unticked = box;
    unticked.listItem.checked = false;
    ParagraphAttributes heading;
    heading.headingLevel = 2;
    ParagraphAttributes code;
    code.codeBlock = true;
    code.codeLanguage = "cpp";
    ParagraphAttributes bare = code;
    // A code block without a language must still read back as code, so the flag cannot be inferred
    // from the language being set.
    bare.codeLanguage.clear();
    Paragraphs p;
    p.add(u"\t4.\tfour", numbered);
    p.add(u"\t5.\tfive", numbered);
    p.add(u"\t\u2611\tdone", box);
    p.add(u"\t\u2610\ttodo", unticked);
    p.add(u"Heading", heading);
    p.add(u"int main() {}", code);
    p.add(u"plain code", bare);
    const AttributedText text = p.build(false);
    EXPECT_EQ(firstDifference(text, roundTrip(text)), "");

    // Task lists and headings of pasted HTML or Markdown read as the model's.
    QTextDocument doc;
    doc.setMarkdown(QStringLiteral("## Sub\n\n- [x] done\n- [ ] todo\n\n```python\nprint(1)\n```\n"));
    const AttributedText read = attributedTextFromDocument(doc);
    EXPECT_EQ(read.paragraphAttributesAt(0).headingLevel, 2);
    const std::size_t done = read.text().find(u"done");
    ASSERT_NE(done, std::u16string::npos) << quillet::testing::utf8(read.text());
    EXPECT_EQ(read.paragraphAttributesAt(done).listItem.markerFormat, "{box}");
    EXPECT_TRUE(read.paragraphAttributesAt(done).listItem.checked);
    EXPECT_FALSE(read.paragraphAttributesAt(read.text().find(u"todo")).listItem.checked);
    // Markdown gives the block a check state but no marker character, so the ticked box has to be
    // written into the text as it is for bullets.
    EXPECT_NE(read.text().find(u"\t\u2611\tdone"), std::u16string::npos);
    const std::size_t print = read.text().find(u"print(1)");
    EXPECT_TRUE(read.paragraphAttributesAt(print).codeBlock);
    EXPECT_EQ(read.paragraphAttributesAt(print).codeLanguage, "python");
}

}  // namespace
}  // namespace quillet::gui
