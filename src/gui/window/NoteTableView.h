#pragma once

// The note table: a table view that takes files dropped on it (anywhere: the row does not
// matter) and hands their paths on.

#include <QStringList>
#include <QTableView>
#include <functional>

namespace quillet {

class NoteTableView : public QTableView {
    Q_OBJECT
  public:
    explicit NoteTableView(QWidget* parent = nullptr);

    // The dropped files' paths, in drop order.
    std::function<void(const QStringList&)> onFilesDropped;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace quillet
