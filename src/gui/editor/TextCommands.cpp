/*
 * Carries out the formatting commands of a rich text editor: character styles, fonts, writing
 * direction, links, tables, checklists, headings and list levels. A command typically takes the
 * editor's cursor, works out the range it covers and changes the document through cursors. Work of
 * several steps, such as inserting a table and styling it, is wrapped in an edit block so that one
 * undo takes it back. The cursor an editor hands out is a copy, so a command that moves it must
 * give it back with setTextCursor. Nothing is remembered here between calls; what has to last,
 * such as the body size behind a heading, is stored in the document's own formats.
 */
#include "gui/editor/TextCommands.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gui/editor/ModelLists.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace {

// Read-only mode holds back the user's input, not edits made through a QTextCursor, so commands
// have to ask here before they change anything.
bool editable(const QTextEdit& editor) {
    return !editor.isReadOnly();
}

// Calls `change` with the format of each piece of the selection that has one format, and sets
// what it answers; without a selection it changes what is typed next.
void changeEachFormat(QTextEdit& editor, const std::function<QTextCharFormat(QTextCharFormat)>& change) {
    QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) {
        editor.setCurrentCharFormat(change(editor.currentCharFormat()));
        return;
    }
    // Formatting adds and removes no characters, so both ends stay valid for the whole loop.
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    // The pieces are changed through cursors of their own, but the block belongs to the document,
    // so all of them land in one undo step.
    cursor.beginEditBlock();
    QTextDocument* doc = editor.document();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection: with 5 to 12 selected, a fragment at 8 of
            // length 10 gives 8 to 12. A fragment wholly outside comes out with its end at or
            // before its start and is skipped.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (end <= start) continue;
            QTextCursor piece(doc);
            piece.setPosition(start);
            piece.setPosition(end, QTextCursor::KeepAnchor);
            // The format is replaced, not merged, so `change` must return a complete one. That is
            // also what lets it take a property away, as removing a link does.
            piece.setCharFormat(change(fragment.charFormat()));
        }
    }
    cursor.endEditBlock();
}

// The piece's own size comes first, then the document's default font, then 12. A font sized in
// pixels reports a point size of -1, hence the tests for more than zero.
double pointSizeOf(const QTextCharFormat& format, const QTextDocument& doc) {
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    return doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
}

}  // namespace

void toggleStrikethrough(QTextEdit& editor) {
    if (!editable(editor)) return;
    // The format at the cursor decides for the whole selection, so mixed text ends up all struck
    // out or all plain. The merge leaves the other properties alone.
    const bool on = !editor.currentCharFormat().fontStrikeOut();
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    editor.mergeCurrentCharFormat(f);
}

// Steps through the standard font sizes and goes on by rule beyond either end of them. The margin
// of 0.01 keeps a size that differs only by rounding from counting as a step of its own.
double nextFontSize(double points, bool bigger) {
    const QList<int> standard = QFontDatabase::standardSizes();
    if (bigger) {
        for (int s : standard)
            if (s > points + 0.01) return s;
        // Past the largest standard size the next multiple of 12 is taken: 80 gives floor(6.67 +
        // 1) * 12 = 84, and 84 gives 96.
        return std::floor(points / 12 + 1) * 12;
    }
    // Walked from the large end, so the first size below `points` is the nearest one.
    for (auto it = standard.rbegin(); it != standard.rend(); ++it)
        if (*it < points - 0.01) return *it;
    // Below the smallest standard size it goes down to the next whole point: 5.5 becomes 5 and 5
    // becomes 4, but never less than 1.
    return std::max(1.0, std::ceil(points) - 1);
}

void changeFontSize(QTextEdit& editor, bool bigger) {
    if (!editable(editor)) return;
    const QTextDocument& doc = *editor.document();
    // Each piece steps from its own size, so a selection of mixed sizes stays mixed instead of
    // being levelled to one.
    changeEachFormat(editor, [&](QTextCharFormat f) {
        f.setFontPointSize(nextFontSize(pointSizeOf(f, doc), bigger));
        return f;
    });
}

// Builds the font from the document's default and lays the format at the cursor over it; applyFont
// is the way back.
QFont currentFont(const QTextEdit& editor) {
    const QTextCharFormat f = editor.currentCharFormat();
    QFont font = editor.document()->defaultFont();
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) font.setFamilies(families);
    font.setPointSizeF(pointSizeOf(f, *editor.document()));
    // Weights are reduced to two, with DemiBold and heavier counting as bold. A format that sets
    // no weight leaves the default font's weight as it is.
    if (f.hasProperty(QTextFormat::FontWeight))
        font.setWeight(f.fontWeight() >= QFont::DemiBold ? QFont::Bold : QFont::Normal);
    font.setItalic(f.fontItalic());
    font.setUnderline(f.fontUnderline());
    font.setStrikeOut(f.fontStrikeOut());
    return font;
}

// Merges only the font's properties, so a link or a colour on the text survives. Of the font's
// families just the first is set.
void applyFont(QTextEdit& editor, const QFont& font) {
    if (!editable(editor)) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    // A font given in pixels has no point size; the text then keeps the size it has.
    if (font.pointSizeF() > 0) f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    editor.mergeCurrentCharFormat(f);
}

void setWritingDirection(QTextEdit& editor, Qt::LayoutDirection direction) {
    if (!editable(editor)) return;
    QTextCursor cursor = editor.textCursor();
    // A fixed direction is a property that one merge puts on every selected paragraph. Automatic
    // means that the property is absent, which needs the loop below.
    if (direction != Qt::LayoutDirectionAuto) {
        QTextBlockFormat f;
        f.setLayoutDirection(direction);
        cursor.mergeBlockFormat(f);
        return;
    }
    // A merge can only add properties: each paragraph loses its own direction by itself.
    QTextDocument* doc = editor.document();
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        // Paragraphs without a direction of their own are left untouched.
        if (f.hasProperty(QTextFormat::LayoutDirection)) {
            f.clearProperty(QTextFormat::LayoutDirection);
            QTextCursor(b).setBlockFormat(f);
        }
        // Tested after the change, so the paragraph holding the end of the selection is included.
        if (b == last) break;
    }
    cursor.endEditBlock();
}

// A paragraph without the property reports automatic, matching what setWritingDirection leaves
// behind for it.
Qt::LayoutDirection writingDirection(const QTextEdit& editor) {
    const QTextBlockFormat f = editor.textCursor().blockFormat();
    return f.hasProperty(QTextFormat::LayoutDirection) ? f.layoutDirection() : Qt::LayoutDirectionAuto;
}

bool isRightToLeft(const QTextEdit& editor) {
    const QTextBlock block = editor.textCursor().block();
    const QTextBlockFormat f = block.blockFormat();
    if (f.hasProperty(QTextFormat::LayoutDirection)) return f.layoutDirection() == Qt::RightToLeft;
    // With no direction set, the paragraph's text decides.
    return block.text().isRightToLeft();
}

// Looks only in the cursor's paragraph. The range it returns is in document positions, not offsets
// in the paragraph, and without a link a default LinkAtCursor comes back.
LinkAtCursor linkAtCursor(const QTextCursor& cursor) {
    LinkAtCursor link;
    const QTextBlock block = cursor.block();
    // The character after the cursor, or the one before it at the end of a link.
    const int at = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = f.position();
        const int end = start + f.length();
        if (!f.charFormat().isAnchor() || f.charFormat().anchorHref().isEmpty()) continue;
        // Both ends count as inside: a link from 10 to 14 is found with the cursor at 10 as well
        // as at 14.
        if (at < start || at > end) continue;
        if (link.isValid() && link.address == f.charFormat().anchorHref() && start == link.end) {
            link.end = end;
            link.text += f.text();
            continue;
        }
        if (link.isValid() && at == start) break;  // prefer the link after the cursor
        link = LinkAtCursor{start, end, f.charFormat().anchorHref(), f.text()};
    }
    // Neighbouring fragments of the same link (a word in bold within it) are one link.
    if (link.isValid()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() == link.start && f.charFormat().anchorHref() == link.address) {
                link.start = f.position();
                link.text.prepend(f.text());
            }
        }
    }
    return link;
}

void setLink(QTextEdit& editor, const QString& text, const QString& address) {
    // A blank address changes nothing; taking a link away is the work of removeLink.
    if (!editable(editor) || address.trimmed().isEmpty()) return;
    QTextDocument& doc = *editor.document();
    QTextCursor cursor = editor.textCursor();
    const LinkAtCursor existing = linkAtCursor(cursor);
    const QString shown = text.isEmpty() ? address : text;
    cursor.beginEditBlock();
    // Selecting the link that was found makes the code below replace it, where a bare cursor would
    // insert a second link beside it.
    if (existing.isValid() && !cursor.hasSelection()) {
        cursor.setPosition(existing.start);
        cursor.setPosition(existing.end, QTextCursor::KeepAnchor);
    }
    // The new link is styled as the text it replaces (or as typing would be).
    QTextCharFormat base = editor.currentCharFormat();
    if (cursor.hasSelection()) {
        QTextCursor first(&doc);
        // A cursor's charFormat describes the character before it, so one past the start reads the
        // first selected character.
        first.setPosition(cursor.selectionStart() + 1);
        base = first.charFormat();
    }
    CharAttributes attributes = charAttributesFromFormat(base, doc);
    // Copied for the typing format set at the end. The link is cleared here because `base` may
    // come from text that is already a link.
    const CharAttributes plain = [&] {
        CharAttributes a = attributes;
        a.link.clear();
        return a;
    }();
    attributes.link = address.trimmed().toStdString();
    // Text that stays the same is only restyled; replacing it would flatten its pieces to one
    // style. Qt's selectedText separates paragraphs with U+2029, so a selection across paragraphs
    // matches only if `text` has the same separators.
    const bool keepText = cursor.hasSelection() && cursor.selectedText() == shown;
    if (keepText) {
        // The selected text becomes the link as it is, each piece keeping its style.
        const int from = cursor.selectionStart();
        const int to = cursor.selectionEnd();
        for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int start = std::max(from, fragment.position());
                const int end = std::min(to, fragment.position() + fragment.length());
                if (end <= start) continue;
                CharAttributes a = charAttributesFromFormat(fragment.charFormat(), doc);
                a.link = attributes.link;
                QTextCursor piece(&doc);
                piece.setPosition(start);
                piece.setPosition(end, QTextCursor::KeepAnchor);
                piece.setCharFormat(charFormatForAttributes(a));
            }
        }
        // Drops the selection and leaves the cursor behind the link, where insertText in the other
        // branch leaves it too.
        cursor.setPosition(to);
    } else {
        cursor.insertText(shown, charFormatForAttributes(attributes));
    }
    cursor.endEditBlock();
    // The cursor goes back before the typing format is set: that format belongs to the editor's
    // current cursor, and with a selection still there it would restyle the selected text.
    editor.setTextCursor(cursor);
    // What is typed after the link is no part of it.
    editor.setCurrentCharFormat(charFormatForAttributes(plain));
}

void removeLink(QTextEdit& editor) {
    if (!editable(editor)) return;
    QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) {
        const LinkAtCursor link = linkAtCursor(cursor);
        if (!link.isValid()) return;
        const int keep = cursor.position();
        cursor.setPosition(link.start);
        cursor.setPosition(link.end, QTextCursor::KeepAnchor);
        // changeEachFormat works on the editor's own selection, so the link is selected there for
        // a moment and the old cursor position restored afterwards.
        editor.setTextCursor(cursor);
        changeEachFormat(editor, [&](const QTextCharFormat& f) {
            CharAttributes a = charAttributesFromFormat(f, *editor.document());
            // The format is rebuilt from attributes without a link. Merging could not do this,
            // since a merge only adds or overwrites properties.
            a.link.clear();
            return charFormatForAttributes(a);
        });
        cursor.setPosition(keep);
        editor.setTextCursor(cursor);
        return;
    }
    // With a selection only the selected part loses its link; the rest of the link stays.
    changeEachFormat(editor, [&](const QTextCharFormat& f) {
        CharAttributes a = charAttributesFromFormat(f, *editor.document());
        a.link.clear();
        return charFormatForAttributes(a);
    });
}

}  // namespace quillet::gui

namespace quillet::gui {

void insertTable(QTextEdit& editor, int rows, int columns) {
    if (!editable(editor) || rows < 1 || columns < 1) return;
    QTextCursor cursor = editor.textCursor();
    cursor.beginEditBlock();
    // Inside the edit block, so undoing the table also brings back the text it replaced.
    cursor.removeSelectedText();
    // The table stands between paragraphs, never inside one's text.
    if (!cursor.atBlockStart()) cursor.insertBlock();
    QTextTableFormat format;
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Collapsed borders halve the speed of typing in a long table.
    format.setBorderCollapse(false);
    // A percentage makes the table follow the width available to it instead of keeping a fixed
    // one.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    cursor.endEditBlock();
    editor.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
}

namespace {

// New cells look like their neighbours (borders, padding, background), as word processors
// make them; Qt gives them none. `row` true: row `at` is new, else column `at`.
void copyNeighbourLooks(QTextTable& table, int at, bool row) {
    const int count = row ? table.columns() : table.rows();
    // The neighbour is the row or column before the new one, or the one after it when the new one
    // is first: 3 copies from 2, and 0 copies from 1.
    const int from = at > 0 ? at - 1 : at + 1;
    if (from >= (row ? table.rows() : table.columns())) return;
    for (int i = 0; i < count; ++i) {
        const QTextTableCell source = row ? table.cellAt(from, i) : table.cellAt(i, from);
        QTextTableCell target = row ? table.cellAt(at, i) : table.cellAt(i, at);
        // Where a merged cell reaches across the new row or column, cellAt returns that cell,
        // whose own row or column is an earlier one. It is skipped, or it would lose its format
        // and its spans.
        if (!source.isValid() || !target.isValid() || (row ? target.row() : target.column()) != at) continue;
        QTextCharFormat look = source.format();
        // Spans describe the neighbour's place in the grid, not its look; copied, they would make
        // the new cell claim space it does not have.
        look.clearProperty(QTextFormat::TableCellRowSpan);
        look.clearProperty(QTextFormat::TableCellColumnSpan);
        target.setFormat(look);
    }
}

}  // namespace

// False means that nothing was done, because the cursor is outside a table or the editor is
// read-only.
bool editTable(QTextEdit& editor, TableEdit edit) {
    QTextCursor cursor = editor.textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table || !editable(editor)) return false;
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    const int column = cell.column();
    cursor.beginEditBlock();
    switch (edit) {
        case TableEdit::RowAbove:
            table->insertRows(row, 1);
            copyNeighbourLooks(*table, row, true);
            break;
        case TableEdit::RowBelow:
            // A merged cell is passed as a whole: for one at row 1 spanning 2 rows the new row
            // becomes row 3, so the insertion does not cut through it.
            table->insertRows(row + cell.rowSpan(), 1);
            copyNeighbourLooks(*table, row + cell.rowSpan(), true);
            break;
        case TableEdit::ColumnBefore:
            table->insertColumns(column, 1);
            copyNeighbourLooks(*table, column, false);
            break;
        case TableEdit::ColumnAfter:
            table->insertColumns(column + cell.columnSpan(), 1);
            copyNeighbourLooks(*table, column + cell.columnSpan(), false);
            break;
        case TableEdit::DeleteRow:
            if (table->rows() == 1) {
                // The nested call opens an edit block of its own, so this one is closed first to
                // keep the pair balanced on this way out.
                cursor.endEditBlock();
                return editTable(editor, TableEdit::DeleteTable);
            }
            table->removeRows(row, 1);
            break;
        case TableEdit::DeleteColumn:
            if (table->columns() == 1) {
                cursor.endEditBlock();
                return editTable(editor, TableEdit::DeleteTable);
            }
            table->removeColumns(column, 1);
            break;
        case TableEdit::DeleteTable: {
            QTextCursor all = table->firstCursorPosition();
            // A table's first and last positions lie inside its frame. One step further on each
            // side takes in the frame's boundary characters, so the removal deletes the table
            // itself and not just the text of its cells.
            all.setPosition(table->firstPosition() - 1);
            all.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
            all.removeSelectedText();
            cursor.endEditBlock();
            editor.setTextCursor(all);
            // Returns at once because `table` no longer exists, and the code after the switch uses
            // it.
            return true;
        }
    }
    cursor.endEditBlock();
    // Goes to the new row or column, or to the one that moved into a deleted one's place. Deleting
    // row 2 of 3 leaves 2 rows, so the row is limited to 1.
    const int r = std::min(edit == TableEdit::RowBelow ? row + cell.rowSpan() : row, table->rows() - 1);
    const int c =
        std::min(edit == TableEdit::ColumnAfter ? column + cell.columnSpan() : column, table->columns() - 1);
    editor.setTextCursor(table->cellAt(std::max(0, r), std::max(0, c)).firstCursorPosition());
    return true;
}

// Returns false only outside a table. Staying put in the first cell, or in the last one of a
// read-only editor, still returns true.
bool moveToNeighbourCell(QTextEdit& editor, bool forward) {
    QTextCursor cursor = editor.textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table) return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int row = cell.row();
    // Forward skips the full width of a merged cell: from column 1 with a span of 2 it goes to 3.
    // Running off either side wraps to the neighbouring row.
    int column = forward ? cell.column() + cell.columnSpan() : cell.column() - 1;
    if (column >= table->columns()) {
        column = 0;
        ++row;
    } else if (column < 0) {
        column = table->columns() - 1;
        --row;
    }
    if (row < 0) return true;  // the first cell: stay
    if (row >= table->rows()) {
        if (!editable(editor)) return true;
        // Tab in the last cell adds a row, as in word processors.
        QTextCursor edit = editor.textCursor();
        edit.beginEditBlock();
        table->appendRows(1);
        copyNeighbourLooks(*table, table->rows() - 1, true);
        edit.endEditBlock();
    }
    QTextTableCell next = table->cellAt(row, column);
    // A cell spanned by another is reached through the one it belongs to.
    QTextCursor to = next.firstCursorPosition();
    // Selects what the cell holds, so typing replaces it; in an empty cell this is just a cursor.
    to.setPosition(next.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    editor.setTextCursor(to);
    return true;
}

// Takes both a list and a marker, whether checked or not: a plain bullet has no marker.
bool isChecklistItem(const QTextBlock& block) {
    return block.textList() && block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker;
}

void toggleChecklist(QTextEdit& editor) {
    if (!editable(editor)) return;
    if (leaveModelLists(editor)) return;
    QTextCursor cursor = editor.textCursor();
    // The cursor's paragraph decides for the whole selection, which may mix checklist items and
    // other text.
    const bool remove = isChecklistItem(cursor.block());
    cursor.beginEditBlock();
    if (remove) {
        QTextDocument* doc = editor.document();
        QTextBlock b = doc->findBlock(cursor.selectionStart());
        const QTextBlock last = doc->findBlock(cursor.selectionEnd());
        for (; b.isValid(); b = b.next()) {
            if (QTextList* list = b.textList()) list->remove(b);
            // Read after the removal, which rewrites the paragraph's format: Qt takes the list out
            // of it and adds the list's indent to the paragraph. A copy from before would put the
            // list back, and without the reset to 0 the text would stay indented.
            QTextBlockFormat f = b.blockFormat();
            f.setMarker(QTextBlockFormat::MarkerType::NoMarker);
            f.setIndent(0);
            QTextCursor(b).setBlockFormat(f);
            if (b == last) break;
        }
    } else {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        // Paragraphs already in a list keep that list's level; others start at level 1.
        list.setIndent(cursor.currentList() ? cursor.currentList()->format().indent() : 1);
        cursor.createList(list);
        QTextBlockFormat f;
        f.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        cursor.mergeBlockFormat(f);
    }
    cursor.endEditBlock();
}

bool toggleCheckbox(QTextEdit& editor) {
    QTextCursor cursor = editor.textCursor();
    if (!isChecklistItem(cursor.block())) return false;
    // The paragraph is a checklist item, so the answer is true although nothing changes.
    if (!editable(editor)) return true;
    QTextBlockFormat f;
    // The box at the cursor sets the new state for every selected paragraph.
    f.setMarker(cursor.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked
                    ? QTextBlockFormat::MarkerType::Unchecked
                    : QTextBlockFormat::MarkerType::Checked);
    cursor.mergeBlockFormat(f);
    return true;
}

}  // namespace quillet::gui

namespace quillet::gui {

namespace {
// The body text's size a heading was made from, so that text after it goes back to it.
constexpr int kHeadingBodySize = QTextFormat::UserProperty + 200;
}  // namespace

double headingSize(int level, double bodySize) {
    // Indexed by level, with 0 for body text: from 12 points, level 1 gives 24, level 3 gives 15
    // and level 6 gives 10.8. Levels outside 0 to 6 are clamped.
    static constexpr double kScale[] = {1, 2, 1.5, 1.25, 1.1, 1, 0.9};
    return bodySize * kScale[std::clamp(level, 0, 6)];
}

// Works through the caller's cursor without an editor at hand, so whether the text may be changed
// is for the caller to settle beforehand.
void setHeadingLevel(QTextCursor& cursor, int level) {
    QTextBlockFormat bf = cursor.blockFormat();
    QTextCursor block(cursor.block());
    block.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Sizes are worked out from the remembered body size, not the current one. Body text of 12
    // made level 1 becomes 24; changed to level 2 it becomes 12 * 1.5 = 18, not 24 * 1.5 = 36, and
    // level 0 brings back 12.
    double body = bf.hasProperty(kHeadingBodySize) ? bf.doubleProperty(kHeadingBodySize) : 0;
    if (body <= 0) {
        const QTextCharFormat typing = cursor.charFormat();
        body = typing.fontPointSize() > 0 ? typing.fontPointSize()
                                          : cursor.document()->defaultFont().pointSizeF();
        if (body <= 0) body = 12;
    }
    QTextCharFormat cf;
    cf.setFontPointSize(level > 0 ? headingSize(level, body) : body);
    cf.setFontWeight(level > 0 ? QFont::Bold : QFont::Normal);
    bf.setHeadingLevel(level);
    if (level > 0)
        bf.setProperty(kHeadingBodySize, body);
    else
        bf.clearProperty(kHeadingBodySize);
    cursor.setBlockFormat(bf);
    block.mergeCharFormat(cf);
    // An empty paragraph has no characters to carry the size and weight, so its block character
    // format gets them as well.
    cursor.mergeBlockCharFormat(cf);
    QTextCharFormat typing = cursor.charFormat();
    typing.merge(cf);
    cursor.setCharFormat(typing);
}

void changeListLevel(QTextEdit& editor, int steps) {
    if (!editable(editor)) return;
    QTextCursor cursor = editor.textCursor();
    QTextDocument* doc = editor.document();
    cursor.beginEditBlock();
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        QTextList* list = b.textList();
        if (list && list->format().style() != QTextListFormat::ListStyleUndefined) {
            // Copied before the paragraph leaves the list, because Qt deletes a list that loses
            // its last paragraph.
            QTextListFormat lf = list->format();
            const int level = lf.indent() + steps;
            QTextCursor bc(b);
            list->remove(b);
            QTextBlockFormat bf = b.blockFormat();
            // Removal moved the list's indent into the paragraph; unless it is cleared, that would
            // add to the indent of the list joined below.
            bf.setIndent(0);
            // Below level 1 the paragraph leaves lists altogether, and its checkbox goes with it.
            if (level < 1) bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
            bc.setBlockFormat(bf);
            if (level >= 1) {
                lf.setIndent(level);
                // Beside an item of that level before it (nearest first, over deeper ones), the
                // numbering goes on in its list.
                QTextList* join = nullptr;
                // Going to level 2, the search passes items of level 3, joins the first of level 2
                // and gives up at level 1 or at text outside a list. As paragraphs are handled
                // from the top, several items indented together end up in one list: the first
                // creates it and the next finds it just above.
                for (QTextBlock p = b.previous(); p.isValid(); p = p.previous()) {
                    QTextList* pl = p.textList();
                    if (!pl || pl->format().style() == QTextListFormat::ListStyleUndefined) break;
                    if (pl->format().indent() < level) break;
                    if (pl->format().indent() == level) {
                        join = pl;
                        break;
                    }
                }
                if (join)
                    join->add(b);
                else
                    bc.createList(lf);
            }
        }
        if (b == last) break;
    }
    cursor.endEditBlock();
}

}  // namespace quillet::gui
