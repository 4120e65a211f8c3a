#pragma once

// The note editor's document layout: Qt's own, except for an edit inside one paragraph of a
// table cell that leaves the table's columns and rows as they were. Qt lays out every cell of a
// table (twice, the first time to measure its columns) for any change inside it, which for a
// table of a few hundred rows costs more than a frame for each key typed; here such an edit lays
// out its paragraph alone, at the place and width it had.
//
// QTextDocumentLayout is Qt's private class (its header comes with qt6-base-private-dev): the
// package depends on the exact Qt version it was built with.

#include <private/qtextdocumentlayout_p.h>

#include <QHash>
#include <QPointF>
#include <QTextBlock>

#include <vector>

class QTextTable;
class QTextTableCell;

namespace quillet::gui {

class NoteTextLayout : public QTextDocumentLayout {
  public:
    explicit NoteTextLayout(QTextDocument* document);

    // How many edits were laid out as one paragraph of a cell (tests, benchmarks).
    int cellEdits() const { return cellEdits_; }

    // The edit block open changes the text only within [from, to) (positions once it is done),
    // however much of it Qt reports: an item coming into or leaving a list makes Qt report
    // every item of the list, for the numbers it draws, and a list of the model draws none.
    void limitChange(int from, int to);

  protected:
    void documentChanged(int from, int oldLength, int length) override;

  private:
    struct Line {
        QPointF position;
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
        qreal leading = 0;
        qreal height = 0;
        bool operator==(const Line&) const = default;
    };
    // A paragraph of a table as Qt's layout last laid it out: with which block format, its lines
    // and the width of its widest text. Kept apart from the paragraph's layout, which forgets its
    // lines when a highlighter gives it new marks.
    struct Laid {
        int format = -1;
        std::vector<Line> lines;
        qreal textWidth = 0;
    };
    static Laid laidOf(const QTextBlock& block);

    // Lays out the edit of [from, from + length) as its paragraph alone; false (and nothing
    // done that Qt's layout does not do again) when the edit could change more than the
    // paragraph.
    bool layOutInCell(int from, int oldLength, int length);
    // Whether the width of `cell`'s column stays as it is after an edit of its paragraph whose
    // text is narrower than its lines, before and after: `minimumWidth` is the paragraph's
    // longest unbreakable run, `lineWidth` the narrowest room one of its lines has.
    bool columnStays(QTextTable* table, const QTextTableCell& cell, qreal minimumWidth,
                     qreal lineWidth) const;
    // Notes how the paragraphs of the top-level tables in [from, to] are laid out.
    void noteTables(int from, int to);

    QHash<const QTextLayout*, Laid> laid_;
    int limitFrom_ = -1;
    int limitTo_ = -1;
    // The document's paragraphs and characters at the last change.
    int blockCount_ = 0;
    int characters_ = 0;
    int cellEdits_ = 0;
};

}  // namespace quillet::gui
