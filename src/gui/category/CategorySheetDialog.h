#pragma once

// The categories sheet: a window-modal dialog on the document window with the table of
// categories (names edited in place), the selected category's background and text colours,
// and buttons that add and remove categories. Closing it (Close, Escape, the window's close
// box) ends the sheet, and the category menus are built again.

#include <QDialog>
#include <array>

#include "core/storage/Records.h"
#include "core/value/Value.h"
#include "core/window/CategorySheet.h"

class QAbstractButton;
class QTableView;
class QToolButton;

namespace quillet {
class DocumentSession;
}  // namespace quillet

namespace quillet::gui {

class CategoryNameDelegate;
class CategoryTableModel;
class ColorSwatchButton;

class CategorySheetDialog : public QDialog {
    Q_OBJECT

  public:
    // The sheet and the document must outlive the dialog; `window` is the document window.
    CategorySheetDialog(CategorySheet& sheet, DocumentSession& document, QWidget* window);
    ~CategorySheetDialog() override;

    // Shows the dialog window-modal on the document window; end() takes it away. The sheet's
    // beginning and end call these.
    void begin();
    void end();
    // Names and colours are read again: the table and the colour buttons show them.
    void redrawTable();

    QTableView* table() const { return table_; }
    CategoryTableModel* model() const { return model_; }
    ColorSwatchButton* colorButton(CategorySheet::ColorRole role) const;
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    QAbstractButton* closeButton() const { return close_; }

  protected:
    // However the dialog closes, the sheet ends.
    void done(int result) override;

  private:
    void selectionFromView();
    void selectionFromList();
    void updateColorButtons();
    void updateTableFont();
    void connectColorButton(CategorySheet::ColorRole role);

    // What a colour was when the colour dialog opened, to put back on Cancel.
    struct ColorEdit {
        RecordPtr category;
        Value original;
        bool changed = false;
    };

    CategorySheet& sheet_;
    DocumentSession& doc_;
    QTableView* table_ = nullptr;
    CategoryTableModel* model_ = nullptr;
    CategoryNameDelegate* delegate_ = nullptr;
    std::array<ColorSwatchButton*, 2> colors_{};
    std::array<ColorEdit, 2> colorEdits_;
    QToolButton* add_ = nullptr;
    QToolButton* remove_ = nullptr;
    QAbstractButton* close_ = nullptr;
    bool syncingSelection_ = false;
};

}  // namespace quillet::gui
