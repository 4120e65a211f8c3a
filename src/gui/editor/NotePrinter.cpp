/*
 * Lays a copy of a note out to fit the printer's paintable area and paints it page by page, for a
 * print dialog, a preview or a PDF export. Each of the three opens a window-modal dialog and
 * returns at once; the printing happens later in a lambda, which checks again that the editor
 * still exists. All three end in printDocument, which works on its arguments alone. Print and
 * preview share one printer, so page settings chosen in one carry over to the other, while a PDF
 * export starts from a fresh printer with the default page.
 */
#include "gui/editor/NotePrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace {

// Three quarters of an inch all round.
constexpr double kMarginPoints = 54;

void setDefaultPage(QPrinter& printer) {
    const QPageSize paper(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                              ? QPageSize::Letter
                              : QPageSize::A4);
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait,
                                      QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                                      QPageLayout::Point));
}

}  // namespace

NotePrinter::NotePrinter(QTextEdit* editor, QWidget* window)
    : QObject(editor), editor_(editor), window_(window) {}

// Defined here, where QPrinter is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
NotePrinter::~NotePrinter() = default;

// The default page is set only when the printer is made, so later calls keep what the user chose
// in a dialog.
QPrinter& NotePrinter::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setDefaultPage(*printer_);
    }
    return *printer_;
}

QWidget* NotePrinter::dialogParent() const {
    if (window_) return window_;
    return editor_ ? editor_->window() : nullptr;
}

bool NotePrinter::printDocument(const QTextDocument& doc, QPrinter& printer, const QString& title) {
    // A copy is laid out for the page, in the document's own units (1/96 inch, so that a point
    // is 1/72 inch), and drawn scaled to the printer's resolution.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    if (!title.trimmed().isEmpty()) {
        // The title in a paragraph of its own above the text, which keeps its first paragraph's
        // format.
        QTextCursor at(copy.get());
        // Both formats are read before the title goes in, then given to the block that the
        // original text moves into.
        const QTextBlockFormat firstBlock = at.blockFormat();
        const QTextCharFormat firstChars = at.blockCharFormat();
        QTextCharFormat heading;
        QFont font = copy->defaultFont();
        // A font sized in pixels reports a point size of -1; 12 stands in for it, giving a title
        // of 16.8 points.
        font.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 12) * 1.4);
        font.setBold(true);
        heading.setFont(font);
        at.insertText(title.simplified(), heading);
        at.insertBlock(firstBlock, firstChars);
        QTextCursor head(copy.get());
        QTextBlockFormat headBlock;
        headBlock.setBottomMargin(12);
        head.setBlockFormat(headBlock);
    }
    // Letter paper with 54-point margins leaves 504 by 684 points, which is 672 by 912 document
    // units.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const QSizeF page(area.width() * kPixelsPerPoint, area.height() * kPixelsPerPoint);
    if (page.isEmpty()) return false;
    copy->setPageSize(page);
    // The printer's margins already frame the page, so the document's own margin goes. This must
    // precede pageCount(), which counts the pages of the resulting layout.
    copy->rootFrame()->setFrameFormat([&] {
        QTextFrameFormat f = copy->rootFrame()->frameFormat();
        f.setMargin(0);
        return f;
    }());
    const int pages = copy->pageCount();
    int first = 1, last = pages;
    // The range is cut to the pages there are: of 5 pages, 3 to 9 prints 3 to 5, while 7 to 9
    // leaves first above last and returns false before a job is begun.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    if (first > last) return false;

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // At 1200 dots per inch this is 12.5 dots per document unit.
    const double scale = printer.resolution() / (72.0 * kPixelsPerPoint);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    for (int p = first; p <= last; ++p) {
        // begin() has already opened the first page; a newPage() for it would leave a blank sheet.
        if (p > first) printer.newPage();
        const QRectF clip(0, (p - 1) * page.height(), page.width(), page.height());
        // The layout draws every paragraph that reaches into the page whole, leaving the clip
        // to hide the lines of the page beside it; a PDF would still hold their text (and
        // copying or searching it would find them twice). Plain paragraphs broken across the
        // edge are left out of that pass and only their lines of this page drawn; lines only
        // touching the edge belong to the page beside it.
        QRectF inner = clip.adjusted(0, 0.5, 0, -0.5);
        QList<QTextBlock> broken;
        for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
            const QRectF r = layout->blockBoundingRect(b);
            if (r.bottom() <= inner.top() || r.top() >= inner.bottom()) continue;
            const bool crosses = r.top() < inner.top() || r.bottom() > inner.bottom();
            // List items and table cells stay with the layout's pass, since drawing bare lines
            // would lose their markers and borders.
            if (!crosses || b.textList() || QTextCursor(b).currentTable() || b.layout()->lineCount() < 2)
                continue;
            broken << b;
            // On a page from 912 to 1824, a paragraph from 880 to 950 moves the top of inner to
            // 950.01. One that covers the whole page pushes the top past the bottom, and the
            // negative height then skips the layout's pass.
            if (r.top() < inner.top()) inner.setTop(std::max(inner.top(), r.bottom() + 0.01));
            if (r.bottom() > inner.bottom()) inner.setBottom(std::min(inner.bottom(), r.top() - 0.01));
        }
        painter.save();
        // Scaling comes first so that the shift and the clip are in document units; restore()
        // keeps the scale from building up over pages.
        painter.scale(scale, scale);
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        if (inner.height() > 0) {
            context.clip = inner;
            layout->draw(&painter, context);
        }
        // Lines drawn directly take their default colour from the pen, not from the context's
        // palette.
        painter.setPen(Qt::black);
        for (const QTextBlock& b : broken) {
            const QRectF r = layout->blockBoundingRect(b);
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                const double top = r.top() + line.y();
                // On that same page a line from 1800 to 1820 is drawn, and one starting at 1824
                // waits for the next page.
                if (top >= clip.top() - 0.5 && top + line.height() <= clip.bottom() + 0.5)
                    line.draw(&painter, r.topLeft());
            }
        }
        painter.restore();
    }
    return painter.end();
}

bool NotePrinter::printToPdf(const QTextDocument& doc, const QString& path, const QString& title) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Quillet"));
    setDefaultPage(printer);
    return printDocument(doc, printer, title);
}

void NotePrinter::print() {
    if (!editor_) return;
    // Set on every call, as the shared printer outlives a change of name.
    printer().setDocName(name_);
    auto* dialog = new QPrintDialog(&printer(), dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    connect(dialog, &QDialog::accepted, this, [this] {
        if (editor_) printDocument(*editor_->document(), *printer_, name_);
    });
    dialog->open();
}

void NotePrinter::printPreview() {
    if (!editor_) return;
    printer().setDocName(name_);
    auto* dialog = new QPrintPreviewDialog(&printer(), dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The preview asks again whenever its page settings change, and each request lays out the
    // editor's current text afresh.
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        if (editor_) printDocument(*editor_->document(), *printer, name_);
    });
    dialog->open();
}

void NotePrinter::exportPdf() {
    if (!editor_) return;
    auto* dialog = new QFileDialog(dialogParent(), tr("Export as PDF"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(tr("PDF Documents (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // A slash would read as a folder separator, so "Plans 3/4" is offered as "Plans 3-4.pdf".
    dialog->selectFile(
        (name_.isEmpty() ? tr("Untitled") : QString(name_).replace(QLatin1Char('/'), QLatin1Char('-'))) +
        QStringLiteral(".pdf"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!editor_) return;
        const bool ok = printToPdf(*editor_->document(), path, name_);
        if (!ok) {
            auto* box = new QMessageBox(QMessageBox::Warning, tr("The PDF could not be saved."),
                                        tr("“%1” could not be written. Check that the folder exists and that "
                                           "you may write to it.")
                                            .arg(QDir::toNativeSeparators(path)),
                                        QMessageBox::Ok, dialogParent());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        }
        // Emitted on success and failure alike, without waiting for the warning to be dismissed,
        // because open() does not block.
        emit pdfExported(path, ok);
    });
    dialog->open();
}

}  // namespace quillet::gui
