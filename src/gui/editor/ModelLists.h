#pragma once

// Editing the lists of the note's own model: a paragraph of such a list carries its marker in
// its text ("\t3.\t", "\t☐\t"), as the text system that wrote it keeps it, and belongs to a
// QTextList that names the model's list, level and marker format (lists Qt draws the markers of
// are Qt's own and edited as such). These keep the markers right as items come, go, change
// level or are ticked.

class QTextBlock;
class QTextCursor;
class QTextEdit;
class QTextList;

#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <map>

namespace quillet::gui {

// A list of the model (its markers in the text).
bool isModelList(const QTextList* list);
QTextList* modelListOf(const QTextBlock& block);
// The length of the marker ("\t•\t") at the start of a model list item; 0 for any other block.
int markerLength(const QTextBlock& block);

// Rewrites the markers of every item of the model list `listId` from the first item on: each
// level counts from its start, and a deeper level starts again after an item above it. Only
// markers whose text changes are written.
void renumberModelList(QTextDocument& doc, int listId);

// The same a piece at a time: each run() goes on where the last one stopped. What the items
// before that point count stays as it was counted, so the list's structure must not change
// between runs (its text may).
class ListRenumbering {
  public:
    ListRenumbering(QTextDocument& doc, int listId);
    // Goes on until `rewrites` markers were rewritten (past the paragraph at `after`, when given,
    // in the document's order) or the list's end; true once at the end.
    bool run(int rewrites, int after = -1);
    bool done() const { return next_.isNull(); }
    int listId() const { return listId_; }
    // None once the document is gone.
    QTextDocument* document() const { return doc_; }
    // Where the paragraph of the last marker written ends; -1 before any.
    int writtenTo() const { return writtenTo_; }

  private:
    QPointer<QTextDocument> doc_;
    int listId_;
    std::map<int, int> counters_;  // level -> ordinal of the last item
    QTextCursor next_;             // at the paragraph to look at next; null at the end
    int writtenTo_ = -1;
};

// The selected items (the cursor's) one level deeper (`steps` 1) or out (-1); an item at the
// outermost level that goes out leaves the list. False when the cursor is in no model list.
bool changeModelListLevel(QTextEdit& editor, int steps);
// Takes `block` out of its model list: its marker goes, its indents with it.
void removeFromModelList(QTextCursor& cursor, const QTextBlock& block);
// Ticks or unticks a check-box item of a model list; false when `block` is none.
bool toggleModelCheckbox(QTextCursor& cursor, const QTextBlock& block);
bool isModelChecklistItem(const QTextBlock& block);
// Takes the selected paragraphs (the cursor's) out of the model's lists, as one step; false
// when the cursor is in none.
bool leaveModelLists(QTextEdit& editor);

}  // namespace quillet::gui
