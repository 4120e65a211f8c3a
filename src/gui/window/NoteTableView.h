#pragma once

// The note table: a table view that takes files dropped on it (anywhere: the row does not
// matter) and hands their paths on.

#include <QStringList>
#include <QTableView>
#include <functional>

class QMimeData;

namespace quillet::gui {

class NoteTableView : public QTableView {
    Q_OBJECT
  public:
    // The MIME type of the table's own rows.
    static constexpr const char* kRowMimeType = "application/x-quillet-QuilletTableViewDataType";

    explicit NoteTableView(QWidget* parent = nullptr);

    // A drop of files or of the table's own rows; `row` is where it landed (-1: below the rows).
    std::function<void(const QMimeData&, int row)> onDrop;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace quillet::gui
