#pragma once

// The note table: a table view that takes files dropped on it (anywhere: the row does not
// matter) and hands their paths on, and the selection model it shows: a mirror of the note
// list's selection, which is the one selection of the window.

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/model/ArrayController.h"

class QMimeData;

namespace quillet::gui {

// The user's clicks and keys reach select(): the rows they choose go to onUserSelection (the
// note list), which reports its selection back through mirror(). Qt's own bookkeeping of rows
// moving or going (the model following the list) never passes through select(), so it is
// nothing to report.
class NoteSelectionModel : public QItemSelectionModel {
    Q_OBJECT
  public:
    explicit NoteSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    std::function<void(IndexSet rows)> onUserSelection;

    // Shows these rows as the selection, the first one current and scrolled to; rows the model
    // does not have are left out. Nothing changes when the view already shows them.
    void mirror(const IndexSet& rows, QAbstractItemView& view);
    // The selected rows, ascending.
    IndexSet selectedRowSet() const;

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
};

class NoteTableView : public QTableView {
    Q_OBJECT
  public:
    // The MIME type of the table's own rows.
    static constexpr const char* kRowMimeType = "application/x-quillet-QuilletTableViewDataType";

    explicit NoteTableView(QWidget* parent = nullptr);

    // Rows that come in or go keep the row at the top of the view where it is: a search that
    // fills in as the notes' texts are made does not move what is shown.
    void setModel(QAbstractItemModel* model) override;

    // A drop of files or of the table's own rows; `row` is where it landed (-1: below the rows).
    std::function<void(const QMimeData&, int row)> onDrop;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void rememberTopRow();
    void keepTopRow();

    QPersistentModelIndex topRow_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

}  // namespace quillet::gui
