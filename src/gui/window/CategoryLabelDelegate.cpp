#include "window/CategoryLabelDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "window/NoteTableModel.h"

namespace quillet {

void CategoryLabelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    // The row background and selection come from the style; the label sits on top.
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRectF box = QRectF(option.rect).adjusted(3, 2, -3, -2);
    if (box.width() < 1 || box.height() < 1) return;
    const QColor back = index.data(NoteTableModel::kCategoryBackRole).value<QColor>();
    const QColor fore = index.data(NoteTableModel::kCategoryTextRole).value<QColor>();
    const QString text = index.data(Qt::DisplayRole).toString();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = box.height() / 2.0;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter->fillPath(path, back);
    painter->setPen(fore);
    painter->setFont(opt.font);
    const QRectF textBox = box.adjusted(radius, 0, -radius, 0);
    painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, static_cast<int>(textBox.width())));
    painter->restore();
}

}  // namespace quillet
