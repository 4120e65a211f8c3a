#include "gui/window/NoteTableView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace quillet::gui {

namespace {
// The table takes local files and its own rows (which change nothing).
bool hasFiles(const QMimeData* mime) {
    if (!mime) return false;
    if (mime->hasFormat(NoteTableView::kRowMimeType)) return true;
    if (!mime->hasUrls()) return false;
    // One local file is enough, so a mix of web links and files passes, and the callback gets the
    // whole MIME data.
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}
}  // namespace

NoteSelectionModel::NoteSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent) {}

IndexSet NoteSelectionModel::selectedRowSet() const {
    IndexSet rows;
    for (const QModelIndex& index : selectedRows()) rows.push_back(static_cast<std::size_t>(index.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void NoteSelectionModel::select(const QItemSelection& selection,
                                QItemSelectionModel::SelectionFlags command) {
    // Qt works out what a click, a Shift+click, a drag or a key chooses; the note list decides.
    QItemSelectionModel::select(selection, command);
    if (command != QItemSelectionModel::NoUpdate && onUserSelection) onUserSelection(selectedRowSet());
}

void NoteSelectionModel::mirror(const IndexSet& rows, QAbstractItemView& view) {
    const int rowCount = model()->rowCount();
    const int lastColumn = model()->columnCount() - 1;
    IndexSet shown;
    for (std::size_t row : rows)
        if (static_cast<int>(row) < rowCount) shown.push_back(row);
    // Qt keeps its own record of a drag under way: it is replaced only where the list differs.
    if (shown != selectedRowSet()) {
        QItemSelection selection;
        for (std::size_t i = 0; i < shown.size();) {
            std::size_t j = i;
            while (j + 1 < shown.size() && shown[j + 1] == shown[j] + 1) ++j;
            selection.select(model()->index(static_cast<int>(shown[i]), 0),
                             model()->index(static_cast<int>(shown[j]), lastColumn));
            i = j + 1;
        }
        QItemSelectionModel::select(selection, QItemSelectionModel::ClearAndSelect);
    }
    if (shown.empty()) return;
    // The row the user works from stays current while it is selected; else the first one.
    QModelIndex current = currentIndex();
    if (!current.isValid() || !isSelected(current)) {
        current = model()->index(static_cast<int>(shown.front()), 0);
        setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    view.scrollTo(current);
}

void NoteTableView::setModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : modelConnections_) disconnect(c);
    modelConnections_.clear();
    QTableView::setModel(model);
    if (!model) return;
    // Connected after the view's own handling, so that the view has counted the rows by then.
    modelConnections_ = {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &NoteTableView::rememberTopRow),
        connect(model, &QAbstractItemModel::rowsInserted, this, &NoteTableView::keepTopRow),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &NoteTableView::rememberTopRow),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &NoteTableView::keepTopRow),
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &NoteTableView::rememberTopRow),
        connect(model, &QAbstractItemModel::layoutChanged, this, &NoteTableView::keepTopRow),
    };
}

void NoteTableView::rememberTopRow() {
    const int row = rowAt(0);
    topRow_ = row >= 0 ? QPersistentModelIndex(model()->index(row, 0)) : QPersistentModelIndex();
}

void NoteTableView::keepTopRow() {
    const QPersistentModelIndex top = std::exchange(topRow_, {});
    if (!top.isValid() || rowAt(0) == top.row()) return;
    updateGeometries();
    scrollTo(top, QAbstractItemView::PositionAtTop);
}

NoteTableView::NoteTableView(QWidget* parent) : QTableView(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // DropOnly also keeps the view from starting drags of its own rows.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setTabKeyNavigation(false);
}

void NoteTableView::keyPressEvent(QKeyEvent* event) {
    // The arrows move between rows; Tab, and Ctrl+Tab as in the text, go on to the next control.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void NoteTableView::dragEnterEvent(QDragEnterEvent* event) {
    if (hasFiles(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The base class is not called: it would judge the drop by the item under the pointer, while here
// every spot counts.
void NoteTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (hasFiles(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NoteTableView::dropEvent(QDropEvent* event) {
    if (!hasFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop counts as accepted even when no callback is set.
    if (onDrop) onDrop(*event->mimeData(), rowAt(event->position().toPoint().y()));
}

}  // namespace quillet::gui
