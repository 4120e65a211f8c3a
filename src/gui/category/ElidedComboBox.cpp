/*
 * Caps the width of a combo box and its list, and copies each item's text into its tooltip, again
 * whenever the model gains rows or is reset.
 */
#include "gui/category/ElidedComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace quillet::gui {

namespace {
constexpr int kShownCharacters = 14;
constexpr int kWidestCharacters = 28;

// Writes only a tooltip that differs, so a repeat pass over unchanged items sets nothing.
void tipEveryItem(QComboBox* popup) {
    for (int i = 0; i < popup->count(); ++i)
        if (popup->itemData(i, Qt::ToolTipRole).toString() != popup->itemText(i))
            popup->setItemData(i, popup->itemText(i), Qt::ToolTipRole);
}
}  // namespace

void elideLongItems(QComboBox* popup) {
    popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    popup->setMinimumContentsLength(kShownCharacters);
    // With an average character of 7 pixels: 7 * 28 + 40 = 236, and 472 for the list.
    popup->setMaximumWidth(popup->fontMetrics().averageCharWidth() * kWidestCharacters + 40);
    popup->view()->setTextElideMode(Qt::ElideRight);
    popup->view()->setMaximumWidth(popup->maximumWidth() * 2);
    QObject::connect(popup->model(), &QAbstractItemModel::rowsInserted, popup,
                     [popup] { tipEveryItem(popup); });
    QObject::connect(popup->model(), &QAbstractItemModel::modelReset, popup,
                     [popup] { tipEveryItem(popup); });
    tipEveryItem(popup);
}

}  // namespace quillet::gui
