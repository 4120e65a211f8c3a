/*
 * Keeps a category submenu and a category popup in step with the CategoryMenus model, which holds
 * the entries and the filter. A choice in either widget goes to the model first, and refreshChecks
 * then reads the marks and the selected row back from it, so the widgets never decide the state
 * themselves. rebuild recreates the entries and has to run again whenever the model's list
 * changes; the constructor does it once.
 */
#include "gui/category/CategoryMenuBinder.h"
#include "gui/category/ElidedComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>

#include "gui/platform/Translations.h"

namespace quillet::gui {

// Either widget may be null, and its half of the work is then skipped. A title or accessible name
// already set on them is kept.
CategoryMenuBinder::CategoryMenuBinder(CategoryMenus& menus, QMenu* subMenu, QComboBox* actionPopup,
                                       QObject* parent)
    : QObject(parent), menus_(menus), subMenu_(subMenu), popup_(actionPopup) {
    if (subMenu_) {
        if (subMenu_->title().isEmpty())
            subMenu_->setTitle(
                translatedText("Menu", std::string(CategoryMenus::kCategorySuperMenuItemTitle)));
        connect(subMenu_, &QMenu::aboutToShow, this, &CategoryMenuBinder::refreshChecks);
    }
    if (popup_) {
        if (popup_->accessibleName().isEmpty()) popup_->setAccessibleName(tr("Show notes of category"));
        popup_->setToolTip(tr("Show only the notes of one category"));
        elideLongItems(popup_);
        // The activated signal comes only from the user's choice, not from setCurrentIndex, so
        // selecting a row in code does not choose a category again.
        connect(popup_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0) menus_.chooseActionPopupItem(static_cast<std::size_t>(index));
            refreshChecks();
        });
    }
    rebuild();
}

QMenu* CategoryMenuBinder::subMenu() const {
    return subMenu_;
}

QComboBox* CategoryMenuBinder::actionPopup() const {
    return popup_;
}

void CategoryMenuBinder::rebuild() {
    if (subMenu_) {
        subMenu_->clear();
        const auto& items = menus_.categorySubMenu();
        for (std::size_t i = 0; i < items.size(); ++i) {
            QAction* action = subMenu_->addAction(QString::fromStdString(items[i].title));
            action->setCheckable(true);
            // The entry is looked up when chosen: the list it came from is current until the
            // next rebuild, which replaces the entry too.
            connect(action, &QAction::triggered, this, [this, i] {
                const auto& now = menus_.categorySubMenu();
                if (i < now.size()) menus_.doSelectCatMenu(now[i]);
                // Triggering a checkable action flips its mark by itself; this puts back what the
                // model says.
                refreshChecks();
            });
        }
        subMenu_->setEnabled(!items.empty());
    }
    if (popup_) {
        // Clearing and filling the popup changes its current row, which listeners should not take
        // for a choice.
        QSignalBlocker block(popup_);
        popup_->clear();
        popup_->addItem(translatedText("Menu", std::string(CategoryMenus::kShowAllCategoriesTitle)));
        // The separator is a row of its own and counts in the indexes exchanged with the model.
        // With the title at row 0, a constant of 2 puts the separator at row 1 and the first
        // category at row 2.
        popup_->insertSeparator(static_cast<int>(CategoryMenus::kFixedActionPopupItems) - 1);
        for (const auto& item : menus_.actionPopupCategoryItems())
            popup_->addItem(QString::fromStdString(item.title));
    }
    refreshChecks();
}

void CategoryMenuBinder::refreshChecks() {
    if (subMenu_) {
        const QList<QAction*> actions = subMenu_->actions();
        const auto& items = menus_.categorySubMenu();
        // Bounded by both lists, since the model's may have changed in length since the last
        // rebuild.
        for (qsizetype i = 0; i < actions.size() && static_cast<std::size_t>(i) < items.size(); ++i)
            actions[i]->setChecked(menus_.isChecked(items[static_cast<std::size_t>(i)]));
    }
    if (popup_) selectActionPopupItem(menus_.actionPopupIndexForFilter());
}

std::optional<std::size_t> CategoryMenuBinder::actionPopupSelectedIndex() const {
    if (!popup_ || popup_->currentIndex() < 0) return std::nullopt;
    return static_cast<std::size_t>(popup_->currentIndex());
}

// An index past the last row leaves the selection as it is.
void CategoryMenuBinder::selectActionPopupItem(std::size_t index) {
    if (!popup_ || index >= static_cast<std::size_t>(popup_->count())) return;
    QSignalBlocker block(popup_);
    popup_->setCurrentIndex(static_cast<int>(index));
}

}  // namespace quillet::gui
