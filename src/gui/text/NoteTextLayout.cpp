#include "gui/text/NoteTextLayout.h"

#include <private/qfont_p.h>

#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillet::gui {

namespace {

// Room kept beyond what a paragraph's text measures (device pixels): Qt's column measure rounds
// widths up and may count trailing spaces the lines leave out.
constexpr qreal kSlack = 2;

qreal textWidthOf(const QTextLine& line) {
    return std::max(line.naturalTextWidth(), line.horizontalAdvance());
}

}  // namespace

NoteTextLayout::NoteTextLayout(QTextDocument* document) : QTextDocumentLayout(document) {}

void NoteTextLayout::limitChange(int from, int to) {
    limitFrom_ = from;
    limitTo_ = to;
}

void NoteTextLayout::documentChanged(int from, int oldLength, int length) {
    if (limitFrom_ >= 0) {
        // Only what did change is laid out again: the rest keeps the layout it has.
        const int start = std::max(from, limitFrom_);
        const int end = std::min(from + length, limitTo_);
        const int grown = length - oldLength;
        limitFrom_ = limitTo_ = -1;
        if (end >= start && end - start - grown >= 0) {
            from = start;
            length = end - start;
            oldLength = length - grown;
        }
    }
    const int blocks = document()->blockCount();
    const bool sameBlocks = blocks == blockCount_;
    blockCount_ = blocks;
    const bool done = sameBlocks && layOutInCell(from, oldLength, length);
    characters_ = document()->characterCount();
    if (done) {
        ++cellEdits_;
        return;
    }
    QTextDocumentLayout::documentChanged(from, oldLength, length);
    noteTables(from, from + std::max(oldLength, length));
}

NoteTextLayout::Laid NoteTextLayout::laidOf(const QTextBlock& block) {
    Laid laid;
    laid.format = block.blockFormatIndex();
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        laid.lines.push_back(
            {line.position(), line.width(), line.ascent(), line.descent(), line.leading(), line.height()});
        laid.textWidth = std::max(laid.textWidth, textWidthOf(line));
    }
    return laid;
}

void NoteTextLayout::noteTables(int from, int to) {
    QTextDocument* doc = document();
    // Paragraphs gone since are dropped now and then.
    if (laid_.size() > 2 * doc->blockCount() + 64) {
        laid_.clear();
        from = 0;
        to = doc->characterCount();
    }
    for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || table->firstPosition() > to || table->lastPosition() < from) continue;
        for (QTextBlock b = doc->findBlock(table->firstPosition());
             b.isValid() && b.position() <= table->lastPosition(); b = b.next()) {
            // Not laid out yet (Qt lays out the rest of a long text later): nothing known.
            if (b.layout()->lineCount() == 0)
                laid_.remove(b.layout());
            else
                laid_.insert(b.layout(), laidOf(b));
        }
    }
}

bool NoteTextLayout::layOutInCell(int from, int oldLength, int length) {
    QTextDocument* doc = document();
    // Only a document laid out to its end, on one endless page.
    if (doc->pageSize().height() > 0 || layoutStatus() != 100) return false;
    const QTextBlock block = doc->findBlock(from);
    // Within one paragraph (its end included: a highlighter's marks and a change of the
    // paragraph's format cover it).
    if (!block.isValid() || from + std::max(oldLength, length) > block.position() + block.length())
        return false;
    // A paragraph right in a cell of a table of the text's own flow, with no frames inside it
    // (nested tables, floating pictures) and the cell spanning nothing.
    const QTextCursor at(block);
    QTextTable* table = at.currentTable();
    if (!table || at.currentFrame() != table || table->parentFrame() != doc->rootFrame() ||
        !table->childFrames().isEmpty())
        return false;
    const QTextTableCell cell = table->cellAt(block.position());
    if (!cell.isValid() || cell.rowSpan() != 1 || cell.columnSpan() != 1) return false;
    QTextLayout* layout = block.layout();
    const auto known = laid_.find(layout);
    if (known == laid_.end() || known->format != block.blockFormatIndex() || known->lines.empty())
        return false;
    const QTextBlockFormat format = block.blockFormat();
    // Laid out by Qt with the options it would give it now: the same direction (a paragraph of
    // natural direction follows its text), wrapping as the document's.
    if (format.textIndent() < 0 || block.textDirection() != layout->textOption().textDirection() ||
        layout->textOption().wrapMode() != doc->defaultTextOption().wrapMode())
        return false;
    const std::vector<Line>& old = known->lines;
    qreal lineWidth = std::numeric_limits<qreal>::max();
    for (const Line& line : old) lineWidth = std::min(lineWidth, line.width);

    // The same lines again, at their places and widths.
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        const Line& was =
            old[std::min<std::size_t>(static_cast<std::size_t>(line.lineNumber()), old.size() - 1)];
        line.setLeadingIncluded(true);
        line.setLineWidth(was.width);
        line.setPosition(was.position);
    }
    layout->endLayout();
    Laid now = laidOf(block);
    // A line more or fewer, a taller or shorter one, or text that no longer has room to spare:
    // the row or the columns change, and Qt lays the table out again (this layout included).
    if (now.lines != old || std::max(now.textWidth, known->textWidth) + kSlack > lineWidth ||
        !columnStays(table, cell, layout->minimumWidth(), lineWidth))
        return false;

    // (An edit block joins a highlighter's marks to the text typed: its lengths need not tell
    // that the text grew.)
    if (doc->characterCount() != characters_) {
        // The text after the edit moved: Qt's layout keeps the document positions of places of
        // its flow (to go on from, and to know where to stop drawing). Laying out the paragraph
        // before the table renews them, the table itself untouched.
        QTextDocumentLayout::documentChanged(table->firstPosition() - 1, 1, 1);
    }
    *known = std::move(now);
    emit update(blockBoundingRect(block));
    return true;
}

bool NoteTextLayout::columnStays(QTextTable* table, const QTextTableCell& cell, qreal minimumWidth,
                                 qreal lineWidth) const {
    const QTextTableFormat format = table->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const QTextLength constraint = cell.column() < constraints.size()
                                       ? constraints.at(cell.column())
                                       : QTextLength(QTextLength::VariableLength, 0);
    const qreal scale = paintDevice() ? qreal(paintDevice()->logicalDpiY()) / qt_defaultDpi() : 1.0;
    const qreal columnWidth = tableCellBoundingRect(table, cell).width();
    if (constraint.type() == QTextLength::FixedLength) {
        // A column of its own width stays so while no cell's longest word needs more.
        return std::abs(columnWidth - constraint.rawValue() * scale) < 1 &&
               minimumWidth + kSlack <= lineWidth;
    }
    if (constraint.type() != QTextLength::VariableLength ||
        format.width().type() != QTextLength::VariableLength)
        return false;
    // A column that takes the width of its widest cell: with room to spare beside the table
    // every such column has that width, and a paragraph narrower than the column both before
    // and after the edit (as the caller checks) is not what sets it.
    QTextFrame* root = document()->rootFrame();
    const QTextFrameFormat rootFormat = root->frameFormat();
    const qreal rootMargins = (rootFormat.leftMargin() + rootFormat.rightMargin() +
                               2 * (rootFormat.border() + rootFormat.padding())) *
                              scale;
    const qreal room = frameBoundingRect(root).width() - rootMargins;
    return tableBoundingRect(table).width() + kSlack < room;
}

}  // namespace quillet::gui
