/*
 * Fills a submenu and a combo box from CategoryMenus and passes the user's choices back to it.
 * rebuild() lists the entries and ends in refreshChecks(), which also runs when the submenu opens
 * and after one of its entries is chosen. While code changes the combo box, its signals are
 * blocked, so those changes do not count as choices.
 */
#include "window/CategoryMenuBinding.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>

namespace quillet::gui {

CategoryMenuBinding::CategoryMenuBinding(CategoryMenus& menus, QMenu* subMenu, QComboBox* actionPopup,
                                         QObject* parent)
    : QObject(parent), menus_(menus), subMenu_(subMenu), popup_(actionPopup) {
    if (subMenu_) {
        subMenu_->setTitle(
            QString::fromUtf8(CategoryMenus::kCategorySuperMenuItemTitle.data(),
                              static_cast<qsizetype>(CategoryMenus::kCategorySuperMenuItemTitle.size())));
        connect(subMenu_, &QMenu::aboutToShow, this, &CategoryMenuBinding::refreshChecks);
    }
    if (popup_) {
        popup_->setAccessibleName(tr("Show notes of category"));
        // activated comes from the user's choice, even of the item already shown. The index goes
        // on unchanged: 0 is the entry for all categories, 1 the separator, 2 the first category.
        connect(popup_, &QComboBox::activated, this, [this](int index) {
            if (rebuilding_ || index < 0) return;
            menus_.chooseActionPopupItem(static_cast<std::size_t>(index));
        });
    }
    rebuild();
}

void CategoryMenuBinding::rebuild() {
    rebuilding_ = true;
    if (subMenu_) {
        subMenu_->clear();
        for (const auto& item : menus_.categorySubMenu()) {
            QAction* action = subMenu_->addAction(QString::fromStdString(item.title));
            action->setCheckable(true);
            // The entry is captured by value, so the action does not depend on the list it was
            // read from.
            connect(action, &QAction::triggered, this, [this, item] {
                menus_.doSelectCatMenu(item);
                // Triggering a checkable action flips its own mark, so the marks are set again
                // from the filter.
                refreshChecks();
            });
        }
    }
    if (popup_) {
        QSignalBlocker block(popup_);
        popup_->clear();
        popup_->addItem(
            QString::fromUtf8(CategoryMenus::kShowAllCategoriesTitle.data(),
                              static_cast<qsizetype>(CategoryMenus::kShowAllCategoriesTitle.size())));
        popup_->insertSeparator(1);
        for (const auto& item : menus_.actionPopupCategoryItems())
            popup_->addItem(QString::fromStdString(item.title));
    }
    rebuilding_ = false;
    refreshChecks();
}

void CategoryMenuBinding::refreshChecks() {
    if (subMenu_) {
        const QList<QAction*> actions = subMenu_->actions();
        const auto& items = menus_.categorySubMenu();
        // Actions and entries are matched by position, so both must keep the order rebuild() gave
        // them. The shorter list sets the end.
        for (qsizetype i = 0; i < actions.size() && static_cast<std::size_t>(i) < items.size(); ++i)
            actions[i]->setChecked(menus_.isChecked(items[static_cast<std::size_t>(i)]));
    }
    if (popup_) {
        QSignalBlocker block(popup_);
        popup_->setCurrentIndex(static_cast<int>(menus_.actionPopupIndexForFilter()));
    }
}

void applyMenuItemValidation(QAction& action, const MenuItemValidation& v) {
    if (v.passedOn) return;
    action.setEnabled(v.enabled);
    // A missing title or check state leaves that part of the action as it was.
    if (v.title) action.setText(QString::fromStdString(*v.title));
    if (v.checked) {
        action.setCheckable(true);
        action.setChecked(*v.checked);
    }
}

}  // namespace quillet::gui
