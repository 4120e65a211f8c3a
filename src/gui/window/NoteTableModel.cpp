/*
 * Answers a table view with one row for each arranged note and turns the list controller's change
 * reports into Qt model signals. Row counts and cells come from shown_, the record pointers the
 * views have been told about, and not from the controller, whose list has already changed when a
 * report arrives. A report that adds, drops or moves rows therefore opens a Qt change, updates
 * shown_ and closes the change, in that order. Short changes are passed on as row steps; rebuilt
 * lists and changes in many runs become one layout change that carries persistent indexes to their
 * new rows.
 */
#include "gui/window/NoteTableModel.h"

#include <QColor>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <unordered_map>

#include "core/storage/Records.h"
#include "core/util/CivilDate.h"
#include "core/window/LabelDrawer.h"
#include "gui/window/CategoryLabelDelegate.h"
#include "gui/window/SelectedRowIcon.h"

namespace quillet::gui {

namespace {
// Indexed by the Column enum, so the order here must stay the same as there: columnIdentifier()
// reads it by position and columnOfIdentifier() returns the position.
constexpr std::string_view kIdentifiers[] = {"editable", "name", "category", "creationDate",
                                             "modificationDate"};
}  // namespace

QString NoteTableModel::dateText(const Value& v) {
    const Date* d = v.asDate();
    const std::optional<std::int64_t> ms = d ? unixMillisecondsOfDate(*d) : std::nullopt;
    // A value that is not a date, or a date that has no millisecond form, gives an empty cell.
    if (!ms) return {};
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(*ms);
    // The locale's short date and the time to the minute: narrow enough for the default column.
    const QDateTime local = t.toLocalTime();
    const QLocale locale;
    const QString text = locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(local.time(), QStringLiteral("HH:mm"));
    // A left-to-right date in a mirrored window: a left-to-right mark keeps its numbers in order.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft && locale.textDirection() == Qt::LeftToRight)
        return QChar(0x200E) + text;
    return text;
}

NoteTableModel::NoteTableModel(ArrayController& notes, QObject* parent)
    : QAbstractTableModel(parent),
      notes_(notes),
      editableYes_(selectedRowIcon(QStringLiteral(":/icons/editableYes.svg"))),
      editableNo_(selectedRowIcon(QStringLiteral(":/icons/editableNo.svg"))) {
    // shown_ is filled before the model starts listening, so the first report finds the rows it is
    // counted from.
    takeSnapshot();
    notes_.addListener(this);
}

NoteTableModel::~NoteTableModel() {
    notes_.removeListener(this);
}

std::string_view NoteTableModel::columnIdentifier(int column) {
    // A column outside 0 to ColumnCount - 1 gives an empty identifier, which columnOfIdentifier()
    // in turn answers with -1.
    return column >= 0 && column < ColumnCount ? kIdentifiers[column] : std::string_view{};
}

int NoteTableModel::columnOfIdentifier(std::string_view identifier) {
    for (int c = 0; c < ColumnCount; ++c) {
        if (kIdentifiers[c] == identifier) return c;
    }
    return -1;
}

int NoteTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no child rows. The count comes from
    // shown_, so it changes exactly when shown_ does, which must be between a begin and its end.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int NoteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NoteTableModel::data(const QModelIndex& index, int role) const {
    // The rows as the views know them: while a change is passed on step by step, that is not yet
    // the list's final state.
    if (!index.isValid() || index.row() >= static_cast<int>(shown_.size()) ||
        !shown_[static_cast<std::size_t>(index.row())])
        return {};
    const Record& note = *shown_[static_cast<std::size_t>(index.row())];
    // Null for a note without a category; the text roles below then give an empty string.
    const RecordPtr category = note.get(key::categoryPtr).asReference();
    switch (index.column()) {
        case NameColumn:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return QString::fromStdString(note.stringForKey(key::name).value_or(std::string()));
            break;
        case CategoryColumn: {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
                return category
                           ? QString::fromStdString(category->stringForKey(key::cat_category).value_or(""))
                           : QString();
            // The label's name and colours are worked out together from the note and picked by
            // role, so the delegate gets them without reading the record itself.
            if (role == gui::CategoryNameRole || role == gui::CategoryBackColorRole ||
                role == gui::CategoryTextColorRole)
                return gui::categoryLabelData(labelContentForNote(note), role);
            break;
        }
        case CreationDateColumn:
            if (role == Qt::DisplayRole) return dateText(note.get(key::creationDate));
            break;
        case ModificationDateColumn:
            if (role == Qt::DisplayRole) return dateText(note.get(key::modificationDate));
            break;
        case EditableColumn: {
            const bool editable = note.boolForKey(key::isEditable);
            if (role == Qt::DecorationRole) return editable ? editableYes_ : editableNo_;
            if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
                return editable ? tr("Editable") : tr("Locked");
            if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
            break;
        }
        default:
            break;
    }
    return {};
}

QVariant NoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (section) {
            case NameColumn:
                return tr("Title");
            case CategoryColumn:
                return tr("Category");
            case CreationDateColumn:
                return tr("Created");
            case ModificationDateColumn:
                return tr("Modified");
            case EditableColumn:
                // The column shows an icon in place of a title, so only the accessible text names
                // it here; the tooltip follows below.
                return role == Qt::DisplayRole ? QString() : tr("Editable");
            default:
                return {};
        }
    }
    if (role == Qt::DecorationRole && section == EditableColumn) return editableNo_;
    if (role == Qt::ToolTipRole && section == EditableColumn) return tr("Editable");
    return {};
}

void NoteTableModel::takeSnapshot() {
    // Copies bare pointers, which keep no record alive. The callers run this inside an open Qt
    // change, or after their row steps have brought shown_ to the same rows.
    const auto& rows = notes_.arrangedObjects();
    shown_.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) shown_[i] = rows[i].get();
}

// The controller reports after the fact; the view reads nothing between a begin and its end,
// so the pairs can be told together.
void NoteTableModel::rowsInserted(std::size_t first, std::size_t count) {
    // Qt takes an inclusive last row, so an empty range has no valid form: first 0 and count 0
    // would wrap below zero.
    if (count == 0) return;
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    takeSnapshot();
    endInsertRows();
}

void NoteTableModel::rowsRemoved(std::size_t first, std::size_t count) {
    if (count == 0) return;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    takeSnapshot();
    endRemoveRows();
}

void NoteTableModel::rowsChanged(std::size_t first, std::size_t count) {
    // shown_ is not refreshed here, so this report fits rows that still hold the same records with
    // other contents.
    if (count == 0) return;
    emit dataChanged(index(static_cast<int>(first), 0),
                     index(static_cast<int>(first + count - 1), ColumnCount - 1));
}

void NoteTableModel::rowsReset() {
    // A rebuilt list usually holds most of the same records: move the persistent indexes (the
    // selection, the current row) to them rather than forgetting them.
    relayoutByIdentity();
}

void NoteTableModel::rowsRearranged(const ArrangedChange& change) {
    using Kind = ArrangedChange::Kind;
    switch (change.kind) {
        case Kind::Unchanged:
            return;
        case Kind::Rebuilt:
            relayoutByIdentity();
            return;
        case Kind::Moved: {
            // One row to its new place: Qt's destination is the row it goes before, counted in
            // the list as it was.
            const int from = static_cast<int>(change.moveFrom), to = static_cast<int>(change.moveTo);
            // Moving row 1 to row 3 in A B C D passes 4 as the destination, the row after D;
            // moving row 3 to row 1 passes 1. Qt refuses a move that leaves the row where it is,
            // and then nothing has been opened, so the layout change can start afresh.
            if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to)) {
                relayoutByIdentity();
                return;
            }
            const auto at = [this](int row) { return shown_.begin() + row; };
            // Rotates only the rows between the two places. With A B C D, 1 to 3 gives A C D B,
            // and 3 to 1 gives A D B C.
            if (to > from)
                std::rotate(at(from), at(from + 1), at(to + 1));
            else
                std::rotate(at(to), at(from), at(from + 1));
            endMoveRows();
            return;
        }
        case Kind::Narrowed:
            // Up to 16 runs go one by one, each with its own pair of signals to the views; from 17
            // on, one layout change covers them all.
            if (change.runs.size() > kMaxRunsRowByRow) {
                relayoutByRuns(change);
                return;
            }
            // Runs are rows of the old list: from the last one up, each holds for what is left.
            for (auto it = change.runs.rbegin(); it != change.runs.rend(); ++it) {
                if (it->count == 0) continue;
                beginRemoveRows({}, static_cast<int>(it->first), static_cast<int>(it->first + it->count - 1));
                shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(it->first),
                             shown_.begin() + static_cast<std::ptrdiff_t>(it->first + it->count));
                endRemoveRows();
            }
            takeSnapshot();
            return;
        case Kind::Widened:
            if (change.runs.size() > kMaxRunsRowByRow) {
                relayoutByRuns(change);
                return;
            }
            // Runs are rows of the new list: from the first one down, each lands where it stays.
            for (const auto& run : change.runs) {
                if (run.count == 0) continue;
                beginInsertRows({}, static_cast<int>(run.first), static_cast<int>(run.first + run.count - 1));
                // The controller's list is already final, so the run's row numbers can be read
                // from it directly, while shown_ grows towards it one run at a time.
                const auto& rows = notes_.arrangedObjects();
                std::vector<const Record*> added;
                added.reserve(run.count);
                for (std::size_t k = run.first; k < run.first + run.count; ++k)
                    added.push_back(rows[k].get());
                shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(run.first), added.begin(),
                              added.end());
                endInsertRows();
            }
            takeSnapshot();
            return;
    }
}

// Needs no look at the records, but relies on the runs being in ascending order without overlap,
// since both loops stop at the first run that lies beyond the row.
void NoteTableModel::relayoutByRuns(const ArrangedChange& change) {
    // Old row -> new row from the runs alone: a row moves up by the rows removed (or down by the
    // rows put in) before it.
    const bool narrowed = change.kind == ArrangedChange::Kind::Narrowed;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above: NoteTableView answers that signal by storing its top row
    // as a new persistent index, which an earlier list would miss.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before) {
        std::size_t row = static_cast<std::size_t>(idx.row());
        bool gone = false;
        if (narrowed) {
            // With runs of 2 rows at 1 and 1 row at 5, old row 2 is gone, old row 4 becomes 2 and
            // old row 6 becomes 3.
            std::size_t removedBefore = 0;
            for (const auto& run : change.runs) {
                if (row < run.first) break;
                if (row < run.first + run.count) {
                    gone = true;
                    break;
                }
                removedBefore += run.count;
            }
            row -= removedBefore;
        } else {
            // Runs count in the new list, so row grows as it goes and is compared in its shifted
            // form. With runs of 2 rows at 1 and 1 row at 4, old row 1 becomes 3 and stops there,
            // while old row 2 becomes 4, meets the second run and ends at 5.
            for (const auto& run : change.runs) {
                if (run.first <= row)
                    row += run.count;
                else
                    break;
            }
        }
        // createIndex: the new rows are not counted until the snapshot below.
        after.push_back(gone ? QModelIndex() : createIndex(static_cast<int>(row), idx.column()));
    }
    takeSnapshot();
    // The lists pair up by position, so a removed row holds its place with an invalid index. This
    // comes before layoutChanged, on which the view scrolls back to its remembered top row.
    changePersistentIndexList(before, after);
    ++layoutChanges_;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Finds each row's new place by the address of its record. The old pointers in shown_ serve only
// as lookup keys and are not followed, so a record that has left the list need not exist any more.
void NoteTableModel::relayoutByIdentity() {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    const auto& rows = notes_.arrangedObjects();
    QModelIndexList after;
    // Without persistent indexes there is nothing to carry over, and the map over the whole list
    // is not built.
    if (!before.isEmpty()) {
        std::unordered_map<const Record*, int> rowOf;
        rowOf.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) rowOf.emplace(rows[i].get(), static_cast<int>(i));
        after.reserve(before.size());
        for (const QModelIndex& idx : before) {
            const std::size_t old = static_cast<std::size_t>(idx.row());
            // shown_ must still hold the old rows here, as it tells which record an old index
            // stood for; the snapshot waits until every index is translated.
            auto it = old < shown_.size() ? rowOf.find(shown_[old]) : rowOf.end();
            after.push_back(it == rowOf.end() ? QModelIndex() : createIndex(it->second, idx.column()));
        }
    }
    takeSnapshot();
    changePersistentIndexList(before, after);
    ++layoutChanges_;
    emit layoutChanged();
}

}  // namespace quillet::gui
