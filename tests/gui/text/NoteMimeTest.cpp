/*
 * Checks the trip of a styled note through the clipboard in both directions: mimeDataForNote turns
 * a note into a QMimeData with several formats, and attributedTextFromMimeData turns such data
 * back into a note. Small builders make the notes and encode real images with Qt, so attachments
 * can be compared byte for byte. The paste test is a table of cases, where one function fills a
 * fresh QMimeData and another checks what was read from it. The last test covers structure in HTML
 * and the attributes that pasted text takes from the place where it lands.
 */
#include "gui/text/NoteMime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "gui/text/TextBridge.h"
#include "tests/gui/text/AttributedTextDiff.h"

namespace quillet::gui {
namespace {

using quillet::testing::firstDifference;

QByteArray imageBytes(const char* format, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// Copies the bytes, so the attachment does not depend on how long the QByteArray lives.
std::shared_ptr<const Bytes> shared(const QByteArray& b) {
    return std::make_shared<const Bytes>(b.begin(), b.end());
}

Bytes bytes(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

// Points into the array's own storage without a copy, so the array must outlive the view. A
// temporary, as in view(mime->data(...)), lives to the end of the full expression: long enough for
// the call the view is passed to, too short for storing it.
ByteView view(const QByteArray& b) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size()));
}

// "Hello " bold "world", a PNG, a new paragraph.
AttributedText styledNote(const QByteArray& png) {
    AttributedText t;
    CharAttributes plain = defaultCharAttributes();
    CharAttributes bold = plain;
    // The flag and the font name are set together so that both say bold.
    bold.bold = true;
    bold.fontName = "Helvetica-Bold";
    t.append(u"Hello ", plain);
    t.append(u"world", bold);
    // The attachment takes one character, U+FFFC, at position 11, right after the eleven
    // characters of "Hello world". Its width and height, 20 by 10, differ from the pixel size of
    // the PNGs the tests pass in.
    Attachment a;
    a.fileName = "chart.png";
    a.data = shared(png);
    a.width = 20;
    a.height = 10;
    t.appendAttachment(std::move(a), plain);
    t.append(u"\nnext line", plain);
    // One call after all the text covers both paragraphs. Where paragraphs need different
    // attributes, the call follows the text of each, as in the heading, list and table test below.
    t.endParagraphs(ParagraphAttributes{});
    return t;
}

// The whole text is one attachment character, the kind of note that can be offered as a plain
// image.
AttributedText oneImage(const QByteArray& data, std::string name) {
    AttributedText t;
    Attachment a;
    a.fileName = std::move(name);
    a.data = shared(data);
    t.appendAttachment(std::move(a), defaultCharAttributes());
    t.endParagraphs(ParagraphAttributes{});
    return t;
}

TEST(NoteMime, OffersEveryFormatOtherApplicationsRead) {
    const QByteArray png = imageBytes("PNG", 4, 4);
    const AttributedText note = styledNote(png);
    const Bytes body = writeFlattenedRtfd(note);
    // The function returns a raw pointer, which the caller owns here.
    std::unique_ptr<QMimeData> mime(mimeDataForNote(note, body));

    // A body passed in is handed on byte for byte, not written anew.
    EXPECT_EQ(bytes(mime->data(kMimeTypeRtfd)), body);
    EXPECT_FALSE(mime->hasFormat("image/png"));  // more than an image

    for (const char* type : {"text/rtf", "application/rtf"}) {
        SCOPED_TRACE(type);
        const QByteArray rtf = mime->data(type);
        const AttributedText read = readRtf(view(rtf));
        // Plain RTF carries the picture as Word and LibreOffice paste it, a \pict group.
        EXPECT_EQ(read.text(), u"Hello world\uFFFC\nnext line");
        ASSERT_EQ(read.attachments().size(), 1u);
        // The picture keeps its PNG bytes through RTF; it is not decoded and encoded again.
        EXPECT_EQ(*read.attachments()[0].attachment.data, Bytes(png.begin(), png.end()));
        // "Hello " fills positions 0 to 5, so 6 is the "w" of the bold word and 0 is plain.
        EXPECT_TRUE(read.characterAttributesAt(6).bold);
        EXPECT_FALSE(read.characterAttributesAt(0).bold);
    }

    const QString html = mime->html();
    EXPECT_TRUE(html.contains("Hello")) << html.toStdString();
    // The image travels inside the HTML as base64, so the receiver needs no file or address to
    // show it.
    EXPECT_TRUE(html.contains("data:image/png;base64," + QString::fromLatin1(png.toBase64())));

    // The plain text is asked for twice, as a QString and as UTF-8 bytes, and both must agree with
    // the note.
    EXPECT_EQ(mime->text(), QString::fromStdU16String(note.text()));
    EXPECT_EQ(mime->data("text/plain"), QByteArray::fromStdString(note.plainUtf8()));

    // Without a body given, the RTFD is written from the text.
    std::unique_ptr<QMimeData> written(mimeDataForNote(note, {}));
    // Both bodies are read back and compared as text, so the check rests on their content and not
    // on equal bytes.
    auto read = attributedTextFromBody(view(written->data(kMimeTypeRtfd)));
    ASSERT_TRUE(read);
    EXPECT_EQ(firstDifference(*attributedTextFromBody(ByteView(body)), *read), "");
}

TEST(NoteMime, NoteOfOneImageOffersItAsPng) {
    struct Case {
        const char* format;
        const char* name;
        // True where the offered PNG must be the very bytes of the attachment, false where it has
        // to be converted from another format.
        bool keptAsIs;
    };
    for (const Case& c :
         {Case{"PNG", "a.png", true}, Case{"BMP", "a.bmp", false}, Case{"JPEG", "a.jpg", false}}) {
        SCOPED_TRACE(c.format);
        const QByteArray data = imageBytes(c.format, 7, 5);
        std::unique_ptr<QMimeData> mime(mimeDataForNote(oneImage(data, c.name), {}));
        ASSERT_TRUE(mime->hasFormat("image/png"));
        const QByteArray png = mime->data("image/png");
        // A PNG file begins with these four bytes. The hex escape ends before "P", which is no hex
        // digit.
        EXPECT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(png == data, c.keptAsIs);
        // Unequal sides, 7 by 5, would show up swapped dimensions.
        EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(7, 5));
    }
    // A file that is not an image is not offered as one.
    std::unique_ptr<QMimeData> mime(mimeDataForNote(oneImage("%PDF-1.4", "a.pdf"), {}));
    EXPECT_FALSE(mime->hasFormat("image/png"));
}

TEST(NoteMime, PastesEachFormat) {
    const QByteArray png = imageBytes("PNG", 6, 3);
    const AttributedText note = styledNote(png);
    const Bytes body = writeFlattenedRtfd(note);
    const AttributedText fromBody = *attributedTextFromBody(ByteView(body));
    // The cases copy single formats from this object, so they paste what a real copy offers. The
    // lambdas hold it by reference, so it has to outlive them.
    std::unique_ptr<QMimeData> full(mimeDataForNote(note, body));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filePath = dir.filePath("report.pdf");
    {
        // The inner scope closes the file, which writes it out before a case reads it.
        QFile f(filePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because of the zero byte in the middle: without it the array would
        // end after "%PDF", at 4 bytes instead of 7.
        f.write(QByteArray("%PDF\0\x01\x02", 7));
    }
    // A real, readable PNG, so the case that names it in HTML would gain an attachment if the file
    // were read.
    const QString localPng = dir.filePath("secret.png");
    {
        QFile f(localPng);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }

    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        // The check gets the optional itself, so a case can also expect no text. A failed ASSERT
        // inside it leaves that lambda alone, and the loop goes on with the next case.
        std::function<void(const std::optional<AttributedText>&)> check;
    };
    // Makes a filler that offers a single format, so no richer form can answer in its place. The
    // type is captured by value because the parameter is gone by the time the filler runs.
    auto only = [&](QString type) {
        return [&full, type](QMimeData& m) { m.setData(type, full->data(type)); };
    };
    const std::vector<Case> cases = {
        {"our RTFD, and it wins over everything",
         [&](QMimeData& m) {
             // All formats are offered together; the check then compares with the text read from
             // the RTFD body.
             for (const QString& f : full->formats()) m.setData(f, full->data(f));
         },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             EXPECT_EQ(firstDifference(fromBody, *t), "");
         }},
        {"text/rtf", only("text/rtf"),
         [&](const auto& t) {
             ASSERT_TRUE(t);
             EXPECT_EQ(firstDifference(readRtf(view(full->data("text/rtf"))), *t), "");
         }},
        {"application/rtf", only("application/rtf"),
         [&](const auto& t) {
             ASSERT_TRUE(t);
             EXPECT_EQ(t->text(), u"Hello world\uFFFC\nnext line");
         }},
        {"HTML with its image inline", [&](QMimeData& m) { m.setHtml(full->html()); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             // The text is searched for, not compared whole, which leaves room for other
             // characters around it.
             EXPECT_NE(t->text().find(u"Hello world\uFFFC"), std::u16string::npos) << toUtf8(t->text());
             EXPECT_TRUE(t->characterAttributesAt(t->text().find(u"world")).bold);
             ASSERT_EQ(t->attachments().size(), 1u);
             EXPECT_EQ(*t->attachments()[0].attachment.data, bytes(png));
         }},
        {"PNG", [&](QMimeData& m) { m.setData("image/png", png); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             ASSERT_EQ(t->attachments().size(), 1u);
             EXPECT_EQ(t->text(), u"\uFFFC");
             // A bare image brings no file name, so the paste has to supply one.
             EXPECT_EQ(t->attachments()[0].attachment.fileName, "Pasted Image.png");
             EXPECT_EQ(*t->attachments()[0].attachment.data, bytes(png));
         }},
        {"an image of another type becomes PNG",
         [&](QMimeData& m) { m.setImageData(QImage::fromData(imageBytes("BMP", 9, 2))); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             ASSERT_EQ(t->attachments().size(), 1u);
             const Bytes& data = *t->attachments()[0].attachment.data;
             const QImage image = QImage::fromData(
                 QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                 "PNG");
             EXPECT_EQ(image.size(), QSize(9, 2));
         }},
        {"a web image: HTML naming an address, with the image beside it",
         [&](QMimeData& m) {
             // The HTML holds an address but no picture bytes, so the attachment must come from
             // the image/png set beside it.
             m.setHtml("<img src=\"https://example.org/x.png\">");
             m.setData("image/png", png);
         },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             ASSERT_EQ(t->attachments().size(), 1u);
             EXPECT_EQ(*t->attachments()[0].attachment.data, bytes(png));
         }},
        {"HTML never reads the files it names",
         [&](QMimeData& m) { m.setHtml("x<img src=\"" + QUrl::fromLocalFile(localPng).toString() + "\">"); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             // The image leaves no U+FFFC behind either: the text is the "x" alone.
             EXPECT_EQ(t->text(), u"x");
             EXPECT_TRUE(t->attachments().empty());
         }},
        {"local files become attachments", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(filePath)}); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             ASSERT_EQ(t->attachments().size(), 1u);
             EXPECT_EQ(t->attachments()[0].attachment.fileName, "report.pdf");
             // The contents must survive whole, including the zero byte at index 4.
             EXPECT_EQ(*t->attachments()[0].attachment.data, bytes(QByteArray("%PDF\0\x01\x02", 7)));
         }},
        {"only regular files are attached, never what the system makes up",
         [&](QMimeData& m) {
             // The link has an ordinary name in an ordinary directory, and its target is under
             // /proc, so looking at the link's own path is not enough. The pipe has no writer: a
             // blocking open for reading would hang the test.
             QFile::link(QStringLiteral("/proc/self/environ"), dir.filePath("environ.txt"));
             ::mkfifo(QFile::encodeName(dir.filePath("pipe.txt")).constData(), 0600);
             // /proc/self/status reports itself as a regular file, so the file type does not rule
             // it out, and /dev/zero has no end to read to. The one real file comes last, which
             // shows that the refused ones before it do not stop the rest.
             m.setUrls({QUrl::fromLocalFile(QStringLiteral("/proc/self/status")),
                        QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
                        QUrl::fromLocalFile(dir.filePath("environ.txt")),
                        QUrl::fromLocalFile(dir.filePath("pipe.txt")), QUrl::fromLocalFile(dir.path()),
                        QUrl::fromLocalFile(filePath)});
         },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             ASSERT_EQ(t->attachments().size(), 1u);
             EXPECT_EQ(t->attachments()[0].attachment.fileName, "report.pdf");
         }},
        {"plain text", [&](QMimeData& m) { m.setText(QString::fromUtf8("caf\xC3\xA9\nline")); },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             // No attributes are passed to the reader in this table, so plain text gets the
             // default ones.
             EXPECT_EQ(firstDifference(AttributedText(u"caf\u00E9\nline", defaultCharAttributes()), *t), "");
         }},
        {"broken RTFD falls back to the next form",
         [&](QMimeData& m) {
             m.setData(kMimeTypeRtfd, "rtfd garbage");
             m.setText("fallback");
         },
         [&](const auto& t) {
             ASSERT_TRUE(t);
             EXPECT_EQ(t->text(), u"fallback");
         }},
        {"nothing usable", [&](QMimeData& m) { m.setData("application/x-unknown", "zz"); },
         [&](const auto& t) { EXPECT_FALSE(t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.fill(mime);
        c.check(attributedTextFromMimeData(mime));
    }
}

TEST(NoteMime, CopiedHtmlHasRealStructureAndPastedHtmlTakesTheNotesFont) {
    // A note's heading, list and table reach mail and wikis as their elements.
    AttributedText text;
    ParagraphAttributes heading;
    heading.headingLevel = 1;
    text.append(u"Plan\n", defaultCharAttributes());
    text.endParagraphs(heading);
    ParagraphAttributes item;
    item.listItem = ListItem{1, 0, "{disc}"};
    // The marker is part of the text, between two tabs, beside the list attributes of the
    // paragraph.
    text.append(u"\t\u2022\tmilk\n", defaultCharAttributes());
    text.endParagraphs(item);
    ParagraphAttributes cell;
    cell.cells = {TableCell{}};
    cell.cells[0].table = 1;
    text.append(u"a\n", defaultCharAttributes());
    text.endParagraphs(cell);
    std::unique_ptr<QMimeData> mime(mimeDataForNote(text, {}));
    const QString html = mime->html();
    for (const char* element : {"<h1>", "<ul>", "<li>", "<table", "<td>"})
        EXPECT_TRUE(html.contains(QLatin1String(element))) << element;
    EXPECT_FALSE(html.contains(QStringLiteral("\u2022")));  // the list draws its own bullet
    // And that HTML pasted back gives the model's heading, list and table again.
    QMimeData htmlOnly;
    // With HTML alone on offer, the structure has to come from the elements.
    htmlOnly.setHtml(html);
    const auto back = attributedTextFromMimeData(htmlOnly);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->paragraphAttributesAt(0).headingLevel, 1);
    const std::size_t milk = back->text().find(u"milk");
    ASSERT_NE(milk, std::u16string::npos);
    EXPECT_EQ(back->paragraphAttributesAt(milk).listItem.markerFormat, "{disc}");
    // The search runs from the end because "Plan" also holds an "a"; the last one is the table
    // cell's.
    EXPECT_EQ(back->paragraphAttributesAt(back->text().rfind(u'a')).cells.size(), 1u);

    // HTML that sets no size takes the size and family of where it lands; its own sizes stay.
    QMimeData pasted;
    pasted.setHtml(QStringLiteral("<p>plain <span style=\"font-size:20pt\">big</span></p>"));
    CharAttributes note = defaultCharAttributes();
    note.fontFamily = "DejaVu Serif";
    note.fontSize = 15;
    // The second argument carries the attributes of the text at the place of the paste.
    const auto landed = attributedTextFromMimeData(pasted, note);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->characterAttributesAt(0).fontSize, 15);
    EXPECT_EQ(landed->characterAttributesAt(0).fontFamily, "DejaVu Serif");
    EXPECT_EQ(landed->characterAttributesAt(landed->text().find(u"big")).fontSize, 20);
}

}  // namespace
}  // namespace quillet::gui
