/*
 * Paints the label of the selected note's category and keeps it current as a listener of the note
 * list. Each listener call ends in refresh(), which updates the accessible description and
 * schedules a repaint. paintEvent() then builds the display list afresh from the selection, the
 * widget's size and the application font, so no label is stored between paints.
 */
#include "gui/window/CategoryView.h"

#include <QApplication>
#include <QPainter>

#include "gui/window/LabelPainter.h"

namespace quillet::gui {

CategoryView::CategoryView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Category of the selected note"));
}

CategoryView::~CategoryView() {
    if (arrayController_) arrayController_->removeListener(this);
}

void CategoryView::setArrayController(ArrayController* notes) {
    // Setting the same list again must not register the view twice.
    if (notes == arrayController_) return;
    if (arrayController_) arrayController_->removeListener(this);
    arrayController_ = notes;
    if (arrayController_) arrayController_->addListener(this);
    refresh();
}

std::optional<LabelContent> CategoryView::currentLabel() const {
    if (!arrayController_) return std::nullopt;
    return currentNoteLabel(*arrayController_);
}

std::optional<LabelDisplayList> CategoryView::currentDisplayList() const {
    auto label = currentLabel();
    if (!label) return std::nullopt;
    const FontDescription font{QApplication::font().family().toStdString(), kCategoryViewFontSize, false,
                               false};
    return LabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        label->text, LabelAttributes{font, label->textColor}, width(), height(), label->backColor,
        label->textColor, LabelTextMeasurer::instance());
}

QSize CategoryView::sizeHint() const {
    return QSize(160, 20);
}

void CategoryView::refresh() {
    auto label = currentLabel();
    // The label is only painted, so assistive technology gets its text from here. It is cleared
    // when there is no label.
    setAccessibleDescription(label ? QString::fromStdString(label->text) : QString());
    update();
}

void CategoryView::paintEvent(QPaintEvent*) {
    auto list = currentDisplayList();
    // With no label nothing is drawn.
    if (!list) return;
    QPainter painter(this);
    paintLabel(painter, *list);
}

}  // namespace quillet::gui
