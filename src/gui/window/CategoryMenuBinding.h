#pragma once

// Keeps the window's category submenu and action pop-up in step with CategoryMenus: rebuild()
// (call it from CategoryWindow::categoryMenusChanged) lists the entries again; the submenu's
// check mark follows the active category filter each time it opens; choosing an entry or a
// pop-up item filters the note table.

#include <QObject>
#include <QPointer>

#include "window/CategoryMenu.h"
#include "window/MenuValidation.h"

class QAction;
class QComboBox;
class QMenu;

namespace quillet::gui {

class CategoryMenuBinding : public QObject {
    Q_OBJECT

  public:
    // Either widget may be null. Both must outlive the binding or be deleted with its parent.
    CategoryMenuBinding(CategoryMenus& menus, QMenu* subMenu, QComboBox* actionPopup,
                        QObject* parent = nullptr);

    void rebuild();
    // The check marks of the submenu and the pop-up's shown item, for the active filter.
    void refreshChecks();

  private:
    CategoryMenus& menus_;
    QPointer<QMenu> subMenu_;
    QPointer<QComboBox> popup_;
    bool rebuilding_ = false;
};

// Enables the action and sets its title and check mark as the validation says; an action the
// validation passes on is left alone.
void applyMenuItemValidation(QAction& action, const MenuItemValidation& validation);

}  // namespace quillet::gui
