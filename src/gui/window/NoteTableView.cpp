#include "window/NoteTableView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quillet {

namespace {
bool hasFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}
}  // namespace

NoteTableView::NoteTableView(QWidget* parent) : QTableView(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

void NoteTableView::dragEnterEvent(QDragEnterEvent* event) {
    if (hasFiles(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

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
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFilesDropped) onFilesDropped(paths);
}

}  // namespace quillet
