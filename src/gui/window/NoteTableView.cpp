/*
 * Turns key and drag events into row navigation, focus changes and one drop callback, with the
 * same MIME test deciding whether a drag may enter, move and drop.
 */
#include "gui/window/NoteTableView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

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
