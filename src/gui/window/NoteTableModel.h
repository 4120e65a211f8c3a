#pragma once

// The note table's rows: the arranged notes of the document's note list controller. The model
// follows the controller's reports row by row where it can, so that a keystroke in the search
// field moves or removes rows without resetting the view (which would lose the scroll position
// and the current row and repaint everything).

#include <QAbstractTableModel>
#include <QIcon>
#include <string_view>
#include <vector>

#include "core/model/ArrayController.h"

namespace quillet::gui {

class NoteTableModel : public QAbstractTableModel, public ArrayControllerListener {
    Q_OBJECT
  public:
    enum Column {
        EditableColumn,
        NameColumn,
        CategoryColumn,
        CreationDateColumn,
        ModificationDateColumn,
        ColumnCount
    };

    explicit NoteTableModel(ArrayController& notes, QObject* parent = nullptr);
    ~NoteTableModel() override;

    // The column identifiers the document stores ("name", "category", ...).
    static std::string_view columnIdentifier(int column);
    static int columnOfIdentifier(std::string_view identifier);
    // A stored date as the date columns show it: the locale's short date and the time.
    static QString dateText(const Value& date);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many times the model was reset or laid out again as a whole (the benchmarks and the
    // tests read them).
    int resets() const { return resets_; }
    int layoutChanges() const { return layoutChanges_; }

    // Rows of a rearrange with more runs than this are moved in one layout change.
    static constexpr std::size_t kMaxRunsRowByRow = 16;

  private:
    void rowsInserted(std::size_t first, std::size_t count) override;
    void rowsRemoved(std::size_t first, std::size_t count) override;
    void rowsChanged(std::size_t first, std::size_t count) override;
    void rowsReset() override;
    void rowsRearranged(const ArrangedChange& change) override;

    // Moves every persistent index to the row its record now has (none: the record is gone).
    void relayoutByIdentity();
    void relayoutByRuns(const ArrangedChange& change);
    void takeSnapshot();

    ArrayController& notes_;
    // The arranged records as the view last heard of them, by identity.
    std::vector<const Record*> shown_;
    QIcon editableYes_, editableNo_;
    int resets_ = 0;
    int layoutChanges_ = 0;
};

}  // namespace quillet::gui
