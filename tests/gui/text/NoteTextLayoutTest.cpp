#include "gui/text/NoteTextLayout.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <functional>
#include <memory>
#include <string>

#include "core/text/Body.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {
namespace {

// A paragraph before, a table of `rows` rows of three cells, a paragraph after. The first column
// is as wide as its one long cell; the third has a width of its own.
AttributedText tableNote(int rows) {
    AttributedText text;
    text.append(u"before the table\n", defaultCharAttributes());
    text.endParagraphs(ParagraphAttributes{});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            ParagraphAttributes p;
            TableCell cell;
            cell.table = 1;
            cell.row = r;
            cell.column = c;
            cell.left = cell.top = cell.right = cell.bottom = CellBorder{0.5, std::nullopt};
            cell.padding = Edges{2, 2, 2, 2};
            if (c == 2) cell.width = 110;
            p.cells = {cell};
            const std::string shown = r == 3 && c == 0 ? "the widest cell of its column by far"
                                                       : "r" + std::to_string(r) + " c" + std::to_string(c);
            text.append(fromUtf8(shown + "\n"), defaultCharAttributes());
            text.endParagraphs(p);
        }
    }
    text.append(u"after the table", defaultCharAttributes());
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

// Marks every "q" as a spell checker marks a word: in the layout only, drawn again as typed.
class MarkQ : public QSyntaxHighlighter {
  public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

  protected:
    void highlightBlock(const QString& text) override {
        QTextCharFormat mark;
        mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        mark.setUnderlineColor(Qt::red);
        for (qsizetype i = text.indexOf(u'q'); i >= 0; i = text.indexOf(u'q', i + 1))
            setFormat(static_cast<int>(i), 1, mark);
    }
};

// The whole document drawn as Qt's layout draws it.
QImage drawn(QTextDocument& doc) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    layout->blockBoundingRect(doc.lastBlock());  // laid out to its end
    const QSizeF size = layout->documentSize();
    QImage image(qCeil(size.width()), qCeil(size.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(), size);
    layout->draw(&painter, context);
    return image;
}

// The same text laid out afresh by Qt's own layout.
QImage drawnAfresh(const QTextDocument& doc) {
    std::unique_ptr<QTextDocument> fresh(doc.clone());
    fresh->setDefaultFont(doc.defaultFont());
    fresh->setDocumentMargin(doc.documentMargin());
    fresh->setPageSize(doc.pageSize());
    fresh->setDefaultTextOption(doc.defaultTextOption());
    MarkQ marks(fresh.get());
    return drawn(*fresh);
}

struct Editor {
    QTextEdit edit;
    QTextDocument* doc = new QTextDocument(&edit);
    NoteTextLayout* layout = new NoteTextLayout(doc);
    MarkQ* marks = nullptr;
    Editor() {
        doc->setDocumentLayout(layout);
        fillDocument(*doc, tableNote(12));
        marks = new MarkQ(doc);
        edit.setDocument(doc);
        edit.resize(700, 500);
        edit.show();
        doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    }
    QTextTable* table() const { return QTextCursor(doc->findBlockByNumber(1)).currentTable(); }
    // Puts the cursor at the end of the text of the cell at `row`, `column`.
    void toCell(int row, int column) {
        QTextCursor c = table()->cellAt(row, column).lastCursorPosition();
        edit.setTextCursor(c);
    }
};

TEST(NoteTextLayout, AnEditThatKeepsTheTableAsItWasLaysOutItsParagraphAloneAndDrawsWhatQtWould) {
    Editor e;
    const QString hebrew = QStringLiteral("\u05E9");
    struct Case {
        const char* name;
        std::function<void(Editor&)> edit;
        bool paragraphAlone;  // laid out by itself rather than by Qt with its whole table
    };
    const Case cases[] = {
        // More text than the paragraph after the table holds: its place in the text moves past
        // where the document ended before.
        {"letters in a cell its column's widest outgrows",
         [](Editor& w) {
             w.toCell(5, 0);
             QTest::keyClicks(&w.edit, QStringLiteral("abcdefghijklmnopqrst"));
         },
         true},
        {"Backspace there",
         [](Editor& w) {
             w.toCell(5, 0);
             QTest::keyClick(&w.edit, Qt::Key_Backspace);
         },
         true},
        {"a word in a column of its own width",
         [](Editor& w) {
             w.toCell(7, 2);
             QTest::keyClicks(&w.edit, QStringLiteral(" ab"));
         },
         true},
        {"a mark a highlighter draws on a letter typed in a cell",
         [](Editor& w) {
             w.toCell(6, 0);
             QTest::keyClicks(&w.edit, QStringLiteral("q"));
         },
         true},
        {"a colour on a cell's text",
         [](Editor& w) {
             w.toCell(8, 1);
             w.edit.moveCursor(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
             QTextCharFormat red;
             red.setForeground(Qt::red);
             w.edit.mergeCurrentCharFormat(red);
         },
         true},
        {"the paragraph after the table, after edits in the table moved its text",
         [](Editor& w) {
             w.edit.moveCursor(QTextCursor::End);
             QTest::keyClicks(&w.edit, QStringLiteral(" and on"));
         },
         false},
        {"the widest cell of a column grows it",
         [](Editor& w) {
             w.toCell(3, 0);
             QTest::keyClicks(&w.edit, QStringLiteral("yz"));
         },
         false},
        {"a cell of a column of its own width gets a second line",
         [](Editor& w) {
             w.toCell(9, 2);
             w.edit.textCursor().insertText(QStringLiteral(" and a few more words than fit"));
         },
         false},
        {"a cell's paragraph centred",
         [](Editor& w) {
             w.toCell(10, 1);
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             w.edit.textCursor().mergeBlockFormat(centred);
         },
         false},
        {"a cell's text turns right to left",
         [hebrew](Editor& w) {
             w.toCell(11, 1);
             w.edit.moveCursor(QTextCursor::StartOfBlock);
             w.edit.textCursor().insertText(hebrew);
         },
         false},
        // Spread over the page, every column without a width of its own shares what is left
        // beside its widest cell: a letter there widens them all.
        {"a letter in a column's widest cell of a table as wide as the page",
         [](Editor& w) {
             QTextTableFormat wide = w.table()->format();
             wide.setWidth(QTextLength(QTextLength::PercentageLength, 100));
             w.table()->setFormat(wide);
             w.toCell(2, 1);
             QTest::keyClicks(&w.edit, QStringLiteral("z"));
         },
         false},
        {"a new paragraph in a cell",
         [](Editor& w) {
             w.toCell(6, 1);
             QTest::keyClick(&w.edit, Qt::Key_Return);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = e.layout->cellEdits();
        c.edit(e);
        EXPECT_EQ(e.layout->cellEdits() > before, c.paragraphAlone);
        // Every paragraph where Qt's own layout puts it, and drawn: the table, the text after it.
        EXPECT_TRUE(drawn(*e.doc) == drawnAfresh(*e.doc));
    }
}

}  // namespace
}  // namespace quillet::gui
