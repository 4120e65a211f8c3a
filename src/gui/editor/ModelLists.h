#pragma once

// Editing the lists of the note's own model: a paragraph of such a list carries its marker in
// its text ("\t3.\t", "\t☐\t"), as the text system that wrote it keeps it, and belongs to a
// QTextList that names the model's list, level and marker format (lists Qt draws the markers of
// are Qt's own and edited as such). These keep the markers right as items come, go, change
// level or are ticked.

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTextList;

#include <QString>

namespace quillet::gui {

// A list of the model (its markers in the text).
bool isModelList(const QTextList* list);
QTextList* modelListOf(const QTextBlock& block);
// The length of the marker ("\t•\t") at the start of a model list item; 0 for any other block.
int markerLength(const QTextBlock& block);

// Rewrites the markers of every item of the model list `listId` from the first item on: each
// level counts from its start, and a deeper level starts again after an item above it.
void renumberModelList(QTextDocument& doc, int listId);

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
