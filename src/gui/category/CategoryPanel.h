#pragma once

// The category panel of the left pane: the current note's category label, the pop-up that
// files the current note under a category, and the button that opens the categories sheet.
// The pop-up lists the categories in the category table's order and shows the current note's
// category; it is disabled while no note is selected.

#include <QWidget>

#include "core/model/ArrayController.h"

class QComboBox;
class QPushButton;

namespace quillet::gui {

class CategoryView;
class DocumentCategories;

class CategoryPanel : public QWidget, private ArrayControllerListener {
    Q_OBJECT

  public:
    // `categories` (and its document) must outlive the panel.
    explicit CategoryPanel(DocumentCategories& categories, QWidget* parent = nullptr);
    ~CategoryPanel() override;

    CategoryView* categoryView() const { return view_; }
    QComboBox* categoryPopup() const { return popup_; }
    QPushButton* editButton() const { return edit_; }

    // The pop-up's items and the item shown, and the label, as they are now.
    void refresh();

  private:
    void selectionChanged() override { refresh(); }
    void rowsInserted(std::size_t, std::size_t) override { refresh(); }
    void rowsRemoved(std::size_t, std::size_t) override { refresh(); }
    void rowsReset() override { refresh(); }
    void rowsChanged(std::size_t, std::size_t) override { refresh(); }

    DocumentCategories& categories_;
    CategoryView* view_ = nullptr;
    QComboBox* popup_ = nullptr;
    QPushButton* edit_ = nullptr;
};

}  // namespace quillet::gui
