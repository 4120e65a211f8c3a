#pragma once

// Draws a note's category as a rounded label in the category's own colours.

#include <QStyledItemDelegate>

namespace quillet {

class CategoryLabelDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace quillet
