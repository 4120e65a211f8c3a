#pragma once

// The Format menu's edits of a rich-text editor that the formatting bar has no control for:
// strikethrough, bigger and smaller text, a font chosen in the font dialog, the writing
// direction, and links. Each is one undoable step, applies to the selection (to what is typed
// next without one) and leaves a read-only editor alone.

#include <QFont>
#include <QString>
#include <QUrl>

class QTextBlock;
class QTextCursor;
class QTextEdit;

namespace quillet::gui {

void toggleStrikethrough(QTextEdit& editor);

// The next size up or down the font-size list, for every run of the selection by its own size.
void changeFontSize(QTextEdit& editor, bool bigger);
// The size after `points` one step up or down: the standard sizes, by whole points below 6 and
// by steps of 12 above 72.
double nextFontSize(double points, bool bigger);

// The font of the selection's start (or the typing font), as the font dialog starts from.
QFont currentFont(const QTextEdit& editor);
// Family, size, weight, slant, underline and strikethrough of `font`, on the selection.
void applyFont(QTextEdit& editor, const QFont& font);

// The writing direction of the selected paragraphs; Qt::LayoutDirectionAuto takes their own
// away, so that each follows its text again.
void setWritingDirection(QTextEdit& editor, Qt::LayoutDirection direction);
// The cursor paragraph's own direction (Qt::LayoutDirectionAuto: none), and the one it is written in.
Qt::LayoutDirection writingDirection(const QTextEdit& editor);
bool isRightToLeft(const QTextEdit& editor);

// The link at the cursor: its extent (document positions), its address and text. Empty without one.
struct LinkAtCursor {
    int start = 0;
    int end = 0;
    QString address;
    QString text;
    bool isValid() const { return end > start; }
};
LinkAtCursor linkAtCursor(const QTextCursor& cursor);

// Makes `text` a link to `address` in place of the link at the cursor, or of the selection, or
// at the cursor. An empty text takes the address as its text. The cursor ends after the link.
void setLink(QTextEdit& editor, const QString& text, const QString& address);
// Takes the link off the link at the cursor (or off the selection), keeping its text.
void removeLink(QTextEdit& editor);

}  // namespace quillet::gui

namespace quillet::gui {

// --- Tables: each one undoable step; nothing happens outside a table (or in a read-only editor).

// A table of `rows` by `columns` empty cells at the cursor, in a paragraph of its own; the cursor
// goes into its first cell.
void insertTable(QTextEdit& editor, int rows, int columns);
enum class TableEdit { RowAbove, RowBelow, ColumnBefore, ColumnAfter, DeleteRow, DeleteColumn, DeleteTable };
// False when the cursor is in no table.
bool editTable(QTextEdit& editor, TableEdit edit);
// Tab and Shift+Tab in a table: the next or previous cell, a new row after the last cell. False
// outside a table.
bool moveToNeighbourCell(QTextEdit& editor, bool forward);

// --- Checklists: list items with a checkbox.

// Makes the selected paragraphs checklist items, or plain paragraphs again when they are.
void toggleChecklist(QTextEdit& editor);
// Ticks or unticks the checklist item at the cursor; false when it is in none.
bool toggleCheckbox(QTextEdit& editor);
bool isChecklistItem(const QTextBlock& block);

// --- Lists and headings

// One level deeper (`steps` 1) or out (-1) for the selected list items; an item at the first
// level leaves its list when outdented.
void changeListLevel(QTextEdit& editor, int steps);
// Makes the cursor's paragraph a heading of `level` (1 to 6: bold, bigger by level), or body
// text again (0, at the size the text had before).
void setHeadingLevel(QTextCursor& cursor, int level);
// The size text of a heading of `level` has, for body text of `bodySize`.
double headingSize(int level, double bodySize);

}  // namespace quillet::gui
