/*
 * Edits lists whose markers are real text at the start of each paragraph, in the form tab, marker,
 * tab. Such a list is a set of QTextLists, one or more per level, tied together by a shared
 * ListNumber property. The editing functions change membership, level or checked state and then
 * renumber, which rewrites the markers that no longer fit. ListRenumbering does this in document
 * order and can stop after a given number of rewrites and resume later, carrying its counters
 * along. Qt's own list marker stays switched off throughout.
 */
#include "gui/editor/ModelLists.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "core/text/AttributedText.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace fp = format_property;

namespace {

std::string markerFormatOf(const QTextList& list) {
    return list.format().property(fp::ListMarkerFormat).toByteArray().toStdString();
}

// A missing property means 1, which matches listFor, where a start of 1 is not stored.
int startOf(const QTextList& list) {
    return list.format().hasProperty(fp::ListStart) ? list.format().intProperty(fp::ListStart) : 1;
}

// The marker format a new level of a list gets: bullets change shape by level, numbers their
// kind, as word processors go deeper.
std::string defaultFormatForLevel(const std::string& outer, int level) {
    const ListMarkerFormat f = parseListMarkerFormat(outer);
    // Check boxes look the same at each depth, so the outer format is kept whole.
    if (f.style == ListMarkerStyle::CheckBox) return outer;
    if (isOrderedListMarker(f.style)) {
        static const ListMarkerStyle kNumbers[] = {ListMarkerStyle::Decimal, ListMarkerStyle::LowerAlpha,
                                                   ListMarkerStyle::LowerRoman};
        // The kinds repeat every three levels: level 1 gives letters, level 3 decimals again.
        // Prefix and suffix carry over, so "(1)" deepens to "(a)". The level must not be negative,
        // as it indexes the array.
        return listMarkerFormat(kNumbers[level % 3], f.prefix, f.suffix);
    }
    static const ListMarkerStyle kBullets[] = {ListMarkerStyle::Disc, ListMarkerStyle::Circle,
                                               ListMarkerStyle::Square};
    return listMarkerFormat(kBullets[level % 3]);
}

void placeItem(QTextCursor& cursor, const QTextBlock& block, int level) {
    // The marker hangs before the text, one step in per level, as the model's lists are laid out.
    ParagraphAttributes p = paragraphAttributesFromFormat(block.blockFormat());
    // For level 1 the text hangs at 72 and the first line starts at 36; the marker's leading tab
    // goes to 47 and its closing tab to 72.
    p.headIndent = 36.0 * (level + 1);
    p.firstLineHeadIndent = p.headIndent - 36;
    p.tabStops = {TabStop{p.firstLineHeadIndent + 11, TabStop::Kind::Left},
                  TabStop{p.headIndent, TabStop::Kind::Left}};
    // Starts from the present format because setBlockFormat replaces everything, including the
    // list membership it carries. Only the listed layout properties are then exchanged, and those
    // the new placement lacks are cleared so that no old indent lingers.
    QTextBlockFormat f = block.blockFormat();
    const QTextBlockFormat placed = blockFormatForParagraph(p);
    for (int property : {int(QTextFormat::BlockLeftMargin), int(QTextFormat::TextIndent), int(fp::HeadIndent),
                         int(fp::FirstLineHeadIndent), int(QTextFormat::TabPositions), int(fp::TabStops)}) {
        if (placed.hasProperty(property))
            f.setProperty(property, placed.property(property));
        else
            f.clearProperty(property);
    }
    QTextCursor(block).setBlockFormat(f);
    (void)cursor;
}

// The list of `listId` at `level` with `format` near `block` (the nearest item before it of that
// level), or a new one.
QTextList* listFor(const QTextBlock& block, int listId, int level, const std::string& format, int start) {
    // Deeper items are passed over, but a shallower one or a paragraph outside this list ends the
    // search. With levels 0, 1, 2 before the block, a search for level 1 skips the 2 and finds the
    // 1. The marker format must match exactly.
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        QTextList* l = modelListOf(b);
        if (!l || l->format().intProperty(fp::ListNumber) != listId) break;
        const int lv = l->format().intProperty(fp::ListLevel);
        if (lv < level) break;
        if (lv == level && markerFormatOf(*l) == format) return l;
    }
    // The same search forwards, for a block that now stands ahead of the items it joins.
    for (QTextBlock b = block.next(); b.isValid(); b = b.next()) {
        QTextList* l = modelListOf(b);
        if (!l || l->format().intProperty(fp::ListNumber) != listId) break;
        const int lv = l->format().intProperty(fp::ListLevel);
        if (lv < level) break;
        if (lv == level && markerFormatOf(*l) == format) return l;
    }
    QTextListFormat lf;
    // No Qt marker and no Qt indent: the marker is text and the block margins place it.
    lf.setStyle(QTextListFormat::ListStyleUndefined);
    lf.setIndent(0);
    lf.setProperty(fp::ListNumber, listId);
    lf.setProperty(fp::ListLevel, level);
    lf.setProperty(fp::ListMarkerFormat, QByteArray::fromStdString(format));
    if (start != 1) lf.setProperty(fp::ListStart, start);
    return QTextCursor(block).createList(lf);
}

}  // namespace

bool isModelList(const QTextList* list) {
    return list && list->format().hasProperty(fp::ListNumber);
}

QTextList* modelListOf(const QTextBlock& block) {
    QTextList* list = block.textList();
    return isModelList(list) ? list : nullptr;
}

// Counts both tabs, so "\t12.\t" gives 5. The result is 0 when the marker is missing or the block
// is not in a model list, so call it before taking the block out.
int markerLength(const QTextBlock& block) {
    if (!modelListOf(block)) return 0;
    static const QRegularExpression kMarker(QStringLiteral("^\\t[^\\t\\n]{0,16}\\t"));
    const QRegularExpressionMatch m = kMarker.match(block.text());
    return m.hasMatch() ? static_cast<int>(m.capturedLength()) : 0;
}

// Handles the whole document in one call, as the budget is too large to run out.
void renumberModelList(QTextDocument& doc, int listId) {
    ListRenumbering(doc, listId).run(std::numeric_limits<int>::max());
}

ListRenumbering::ListRenumbering(QTextDocument& doc, int listId) : doc_(&doc), listId_(listId), next_(&doc) {}

// Rewrites up to the given number of markers and returns true once the document's end is reached;
// after that, further calls return true at once. Position and counters survive between calls, so
// numbering goes on where it stopped.
bool ListRenumbering::run(int rewrites, int after) {
    if (next_.isNull() || !doc_) return true;
    QTextBlock b = next_.block();
    // A cursor at a paragraph's start stays there as text is typed before it.
    for (; b.isValid(); b = b.next()) {
        // With the budget spent, the pass still goes on through blocks that start at or before
        // `after`. A negative value switches that extension off.
        if (rewrites <= 0 && (after < 0 || b.position() > after)) break;
        QTextList* list = modelListOf(b);
        if (!list || list->format().intProperty(fp::ListNumber) != listId_) continue;
        const int level = list->format().intProperty(fp::ListLevel);
        // Forgets deeper levels, so they begin anew under the next item: levels 0, 1, 1, 0, 1
        // count 1, 1, 2, 2, 1. Paragraphs outside the list are skipped above without resetting
        // anything.
        counters_.erase(counters_.upper_bound(level), counters_.end());
        const auto it = counters_.find(level);
        const int ordinal = it == counters_.end() ? startOf(*list) : it->second + 1;
        counters_[level] = ordinal;
        const bool checked = b.blockFormat().boolProperty(fp::ListItemChecked);
        const QString wanted =
            QLatin1Char('\t') +
            QString::fromStdU16String(listMarkerText(markerFormatOf(*list), ordinal, checked)) +
            QLatin1Char('\t');
        const int length = markerLength(b);
        const QString text = b.text();
        if (QStringView(text).left(length) == wanted) continue;
        // Only what differs is written ("\t12.\t" to "\t13.\t": the one digit), in the style of
        // the marker, or of the text when there is none.
        int same = 0;
        while (same < length && same < wanted.size() && text.at(same) == wanted.at(same)) ++same;
        // The limits keep the common end from overlapping the common start. From "\t1.\t" to
        // "\t11.\t" the start matches 2 characters and the end may match only the remaining 2,
        // which leaves a single "1" to insert.
        int sameEnd = 0;
        while (sameEnd < length - same && sameEnd < wanted.size() - same &&
               text.at(length - 1 - sameEnd) == wanted.at(wanted.size() - 1 - sameEnd))
            ++sameEnd;
        QTextCursor c(b);
        QTextCharFormat format = b.charFormat();
        if (length > 0) {
            // A cursor reports the format of the character before it, so this reads the marker's
            // closing tab; in the branch below, one step in reads the first letter.
            c.setPosition(b.position() + length);
            format = c.charFormat();
        } else if (b.length() > 1) {
            QTextCursor first(b);
            first.movePosition(QTextCursor::NextCharacter);
            format = first.charFormat();
        }
        c.setPosition(b.position() + same);
        c.setPosition(b.position() + length - sameEnd, QTextCursor::KeepAnchor);
        c.insertText(wanted.mid(same, wanted.size() - same - sameEnd), format);
        // Measured after the insertion, so it is the end of the paragraph at its new length.
        writtenTo_ = b.position() + b.length();
        // Only real rewrites use up the budget; markers that already fit cost nothing.
        --rewrites;
    }
    if (!b.isValid()) {
        next_ = QTextCursor();
        return true;
    }
    next_ = QTextCursor(b);
    return false;
}

// Takes one paragraph out with its marker, indents and checked state. The remaining items are not
// renumbered here; the callers do that once all their changes are made.
void removeFromModelList(QTextCursor& cursor, const QTextBlock& block) {
    QTextList* list = modelListOf(block);
    if (!list) return;
    const int length = markerLength(block);
    if (length > 0) {
        QTextCursor c(block);
        c.setPosition(block.position() + length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    list->remove(block);
    // Read after the removal, since a copy taken earlier would still name the list and put the
    // block back into it.
    QTextBlockFormat f = block.blockFormat();
    for (int property : {int(QTextFormat::BlockLeftMargin), int(QTextFormat::TextIndent), int(fp::HeadIndent),
                         int(fp::FirstLineHeadIndent), int(QTextFormat::TabPositions), int(fp::TabStops),
                         int(fp::ListItemChecked)})
        f.clearProperty(property);
    QTextCursor(block).setBlockFormat(f);
    (void)cursor;
}

// Returns false without a change when the cursor's paragraph is not in a model list or the editor
// is read-only. Paragraphs outside such lists within the selection are passed over, and an item
// pushed below level 0 leaves its list.
bool changeModelListLevel(QTextEdit& editor, int steps) {
    QTextCursor cursor = editor.textCursor();
    QTextDocument* doc = editor.document();
    if (!modelListOf(cursor.block()) || editor.isReadOnly()) return false;
    // Groups the level changes and the renumbering into one undo step.
    cursor.beginEditBlock();
    std::vector<int> touched;
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    // Kept as a block, not a position, because adding and removing markers shifts positions.
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        if (QTextList* list = modelListOf(b)) {
            const QTextListFormat lf = list->format();
            const int id = lf.intProperty(fp::ListNumber);
            const int level = lf.intProperty(fp::ListLevel) + steps;
            touched.push_back(id);
            if (level < 0) {
                removeFromModelList(cursor, b);
            } else {
                list->remove(b);
                // A level of this list the item joins keeps its look; a new one gets the next.
                std::string format = defaultFormatForLevel(markerFormatOf(*list), level);
                for (QTextBlock p = b.previous(); p.isValid(); p = p.previous()) {
                    QTextList* pl = modelListOf(p);
                    if (!pl || pl->format().intProperty(fp::ListNumber) != id) break;
                    if (pl->format().intProperty(fp::ListLevel) == level) {
                        format = markerFormatOf(*pl);
                        break;
                    }
                }
                listFor(b, id, level, format, 1)->add(b);
                // Must follow the add, since it writes back a block format that includes the
                // membership.
                placeItem(cursor, b, level);
            }
        }
        if (b == last) break;
    }
    // Sorting brings equal ids together for unique, so each list is renumbered once, after all its
    // items have their final level.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int id : touched) renumberModelList(*doc, id);
    cursor.endEditBlock();
    return true;
}

bool isModelChecklistItem(const QTextBlock& block) {
    const QTextList* list = modelListOf(block);
    return list && parseListMarkerFormat(markerFormatOf(*list)).style == ListMarkerStyle::CheckBox;
}

bool toggleModelCheckbox(QTextCursor& cursor, const QTextBlock& block) {
    if (!isModelChecklistItem(block)) return false;
    cursor.beginEditBlock();
    QTextBlockFormat f = block.blockFormat();
    const bool checked = !f.boolProperty(fp::ListItemChecked);
    // Unchecked is stored as a missing property, which boolProperty reads as false.
    if (checked)
        f.setProperty(fp::ListItemChecked, true);
    else
        f.clearProperty(fp::ListItemChecked);
    QTextCursor(block).setBlockFormat(f);
    // The box is part of the marker text, so renumbering is what makes the new state visible.
    renumberModelList(*cursor.document(), modelListOf(block)->format().intProperty(fp::ListNumber));
    cursor.endEditBlock();
    return true;
}

// Takes each selected model list item out, under the same conditions as changeModelListLevel, then
// closes the gaps in the numbering.
bool leaveModelLists(QTextEdit& editor) {
    QTextCursor cursor = editor.textCursor();
    if (!modelListOf(cursor.block()) || editor.isReadOnly()) return false;
    QTextDocument* doc = editor.document();
    cursor.beginEditBlock();
    std::vector<int> touched;
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        if (QTextList* list = modelListOf(b)) {
            // Noted before the removal, because Qt deletes a QTextList together with its last
            // item. An id may be noted repeatedly; a further pass just finds its markers already
            // right.
            touched.push_back(list->format().intProperty(fp::ListNumber));
            removeFromModelList(cursor, b);
        }
        if (b == last) break;
    }
    for (int id : touched) renumberModelList(*doc, id);
    cursor.endEditBlock();
    return true;
}

}  // namespace quillet::gui
