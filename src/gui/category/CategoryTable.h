#pragma once

// The table of the categories sheet: one row per category of the category list's arranged list,
// each drawn as the category's label. The name is edited in place; every change of the text
// goes to the category at once, so that the note table shows the new name while it is typed.
// Escape puts the name back as it was when editing began.

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "core/value/Value.h"
#include "gui/window/CategoryLabelDelegate.h"

class QLineEdit;

namespace quillet {
class CategorySheet;
}  // namespace quillet

namespace quillet::gui {

class CategoryTableModel : public QAbstractTableModel, private ArrayControllerListener {
    Q_OBJECT

  public:
    // `categories` is the list the sheet shows (the document's category list controller); both
    // must outlive the model.
    CategoryTableModel(CategorySheet& sheet, ArrayController& categories, QObject* parent = nullptr);
    ~CategoryTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A name that differs from the category's goes to the sheet as an edit of the name.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Names and colours are read again for every row (they change without the list knowing).
    void redraw();
    // The category shown in `row`, or null.
    RecordPtr categoryAt(int row) const;

  signals:
    // The category list's selection changed.
    void listSelectionChanged();

  private:
    void rowsInserted(std::size_t, std::size_t) override { reset(); }
    void rowsRemoved(std::size_t, std::size_t) override { reset(); }
    void rowsReset() override { reset(); }
    void rowsChanged(std::size_t first, std::size_t count) override;
    void selectionChanged() override { emit listSelectionChanged(); }
    void reset();

    CategorySheet& sheet_;
    ArrayController& categories_;
    int rows_ = 0;
};

// Draws the rows as labels and edits the names in a line edit that reports each change.
class CategoryNameDelegate : public CategoryLabelDelegate {
    Q_OBJECT

  public:
    CategoryNameDelegate(CategorySheet& sheet, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Leaves an editor alone that already shows the text, so that the redraw after each
    // keystroke does not move the cursor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    // What the open editor started from, to put back on Escape.
    struct Editing {
        QPointer<QLineEdit> editor;
        RecordPtr category;
        Value originalName;
    };
    void revert(const Editing& editing) const;

    CategorySheet& sheet_;
    mutable Editing editing_;
    mutable bool settingText_ = false;
};

}  // namespace quillet::gui
