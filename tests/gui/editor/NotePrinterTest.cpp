/*
 * Checks NotePrinter from the outside: printToPdf gets documents directly, and the files it writes
 * are read back with Poppler's command-line tools, which the helpers here start and parse. The
 * preview, print and export tests open an editor window instead, call the printer and poll until
 * the dialog is visible among the window's children. From there they type into the dialog or
 * reject it as a user would. Tests that read a PDF skip themselves where the tools are not
 * installed.
 */
#include "gui/editor/NotePrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

#include "core/text/AttributedText.h"
#include "core/text/Body.h"
#include "gui/text/TextBridge.h"
#include "tests/gui/editor/EditorWindow.h"

namespace quillet::gui {
namespace {

// findExecutable gives an empty string for a program that is not on the PATH, so one missing tool
// out of the three is enough to skip.
bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A program that fails to start or runs past 30 seconds gives an empty string. The exit status
    // is not looked at, so callers notice trouble only through missing output.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    // No match, as with an unreadable file, gives -1, which fails both the one-page and the
    // many-pages expectation instead of passing for a count.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

QString paragraphs(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QStringLiteral("Paragraph number %1 of the note.").arg(i);
    return lines.join(u'\n');
}

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would run on.
#define POPPLER_OR_SKIP() \
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils not installed"

TEST(NotePrinter, ANoteBecomesAPdfWithItsTextOnAsManyPagesAsItNeeds) {
    POPPLER_OR_SKIP();
    QTemporaryDir dir;
    const struct {
        int paragraphs;
        bool manyPages;
    } cases[] = {{3, false}, {200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraphs);
        QTextDocument doc;
        doc.setPlainText(paragraphs(c.paragraphs));
        const QString path = dir.filePath(QStringLiteral("note%1.pdf").arg(c.paragraphs));
        ASSERT_TRUE(NotePrinter::printToPdf(doc, path, QStringLiteral("A note")));
        const int pages = pageCount(path);
        if (c.manyPages)
            EXPECT_GT(pages, 1);
        else
            EXPECT_EQ(pages, 1);
        const QString text = pdfText(path);
        EXPECT_TRUE(text.contains(QStringLiteral("Paragraph number 1 of the note.")));
        EXPECT_TRUE(text.contains(QStringLiteral("Paragraph number %1 of the note.").arg(c.paragraphs)));
        // Each paragraph printed once: none lost or doubled at a page break.
        EXPECT_EQ(text.count(QStringLiteral("of the note.")), c.paragraphs);
    }
}

TEST(NotePrinter, ParagraphsBrokenAcrossPagesPrintEachLineOnce) {
    POPPLER_OR_SKIP();
    QStringList lines;
    // Each paragraph is 360 characters, long enough to wrap over several lines, so a page break
    // can fall inside a paragraph and not just between two.
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("alpha ").repeated(60);
    QTextDocument doc;
    doc.setPlainText(lines.join(u'\n'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(doc, path));
    EXPECT_GT(pageCount(path), 1);
    // 60 paragraphs of 60 words make 3600. A line drawn on both sides of a page break would raise
    // the count, a dropped one would lower it.
    EXPECT_EQ(pdfText(path).count(QStringLiteral("alpha")), 60 * 60);
}

TEST(NotePrinter, ImagesPrintAtTheirSizeInPoints) {
    POPPLER_OR_SKIP();
    // 144 by 72 pixels shown at 72 by 36 points, one inch by half an inch: 144 pixels per inch.
    QImage image(144, 72, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QByteArray png = encodePng(image);
    AttributedText t;
    const CharAttributes plain = defaultCharAttributes();
    t.append(u"Picture: ", plain);
    Attachment a;
    a.fileName = "blue.png";
    a.data = std::make_shared<const Bytes>(png.begin(), png.end());
    a.width = 72;
    a.height = 36;
    t.appendAttachment(a, plain);
    t.endParagraphs(ParagraphAttributes{});
    QTextDocument doc;
    fillDocument(doc, t);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(doc, path));
    const QStringList rows =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(u'\n', Qt::SkipEmptyParts);
    // A header of two lines, then one row per image: page num type width height color comp bpc
    // enc interp object ID x-ppi y-ppi ...
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    const QStringList cols = rows[2].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(cols.size(), 14);
    EXPECT_EQ(cols[3].toInt(), 144);
    // 144 pixels over 72 points, which is one inch, make 144 per inch. Printed at one point per
    // pixel, the picture would be two inches wide and show 72 here.
    EXPECT_NEAR(cols[12].toDouble(), 144, 2);
    EXPECT_NEAR(cols[13].toDouble(), 144, 2);
}

TEST(NotePrinter, AFileThatCannotBeWrittenIsReported) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("text"));
    EXPECT_FALSE(NotePrinter::printToPdf(doc, QStringLiteral("/nonexistent-folder/x/note.pdf")));
}

TEST(NotePrinter, ThePreviewShowsTheNotesPagesOnTheWindow) {
    test::EditorWindow w;
    ASSERT_TRUE(w.show());
    w.edit->setPlainText(paragraphs(200));
    // Declared after the window, so it is destroyed first, while the editor it was given still
    // exists.
    NotePrinter printer(w.edit);
    printer.printPreview();
    QPrintPreviewDialog* preview = nullptr;
    QTRY_VERIFY((preview = w.window.findChild<QPrintPreviewDialog*>()) && preview->isVisible());
    EXPECT_EQ(preview->windowModality(), Qt::WindowModal);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    QTRY_VERIFY(pages->pageCount() > 1);
    preview->reject();
}

TEST(NotePrinter, PrintAsksThroughTheWindowsPrintDialog) {
    test::EditorWindow w;
    ASSERT_TRUE(w.show());
    w.edit->setPlainText(QStringLiteral("Printed text"));
    NotePrinter printer(w.edit);
    printer.print();
    QPrintDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.window.findChild<QPrintDialog*>()) && dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The same QPrinter object, not a copy: what the user picks in the dialog lands in the object
    // that printer() exposes.
    EXPECT_EQ(dialog->printer(), &printer.printer());
    // Cancelled: nothing printed, the dialog gone.
    dialog->reject();
    QTRY_VERIFY(w.window.findChild<QPrintDialog*>() == nullptr);
}

TEST(NotePrinter, ExportAsPdfAsksForTheFileOnTheWindow) {
    POPPLER_OR_SKIP();
    test::EditorWindow w;
    ASSERT_TRUE(w.show());
    w.edit->setPlainText(QStringLiteral("Exported text"));
    NotePrinter printer(w.edit);
    // The slash cannot stand in a file name. The dialog must suggest Shopping-list.pdf, while the
    // printed title and the metadata keep the slash.
    printer.setDocumentName(QStringLiteral("Shopping/list"));
    QSignalSpy exported(&printer, &NotePrinter::pdfExported);
    printer.exportPdf();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.window.findChild<QFileDialog*>()) && dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    // fileNameEdit is the object name inside Qt's own file dialog, so this finds nothing if a
    // native dialog is used.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Shopping-list.pdf"));
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    // No wait here: the export has to finish and report within the Return key press. Argument 1 of
    // the signal is the success flag.
    ASSERT_EQ(exported.count(), 1);
    EXPECT_TRUE(exported.at(0).at(1).toBool());
    // The title above the text, and in the PDF's metadata.
    const QString text = pdfText(path).trimmed();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Shopping/list"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Exported text")));
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("Shopping/list")));
}

}  // namespace
}  // namespace quillet::gui
