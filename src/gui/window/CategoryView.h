#pragma once

// The label of the current note's category: a band with round ends in the category's colours,
// the name in the system font at 13 points. Empty while no note is selected. It follows the
// note list's selection by itself; the window calls update() after filing the note under
// another category or changing a category.

#include <QWidget>

#include "core/model/ArrayController.h"
#include "core/window/LabelDrawer.h"

namespace quillet::gui {

class CategoryView : public QWidget, public ArrayControllerListener {
    Q_OBJECT

  public:
    explicit CategoryView(QWidget* parent = nullptr);
    ~CategoryView() override;

    // The note list whose first selected note is shown; it must outlive the view or be set
    // back to null first.
    void setArrayController(ArrayController* notes);
    ArrayController* arrayController() const { return arrayController_; }

    // What is drawn now; none while no note is selected.
    std::optional<LabelContent> currentLabel() const;
    // The display list drawn for the view's current size.
    std::optional<LabelDisplayList> currentDisplayList() const;

    QSize sizeHint() const override;

    void selectionChanged() override { refresh(); }
    void rowsReset() override { refresh(); }
    void rowsChanged(std::size_t, std::size_t) override { refresh(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    ArrayController* arrayController_ = nullptr;
};

}  // namespace quillet::gui
