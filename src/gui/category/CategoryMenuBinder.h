#pragma once

// Keeps a category submenu and the action pop-up in step with CategoryMenus. rebuild() lists
// the entries again (the owner calls it whenever the menus changed); the submenu's check marks
// follow the active category filter each time it opens. Choosing an entry of either filters
// the note table by that category; the pop-up's first item shows every category again and its
// second is a separator.

#include <QObject>
#include <QPointer>
#include <optional>

#include "core/window/CategoryMenu.h"

class QComboBox;
class QMenu;

namespace quillet::gui {

class CategoryMenuBinder : public QObject {
    Q_OBJECT

  public:
    // Either widget may be null; a widget deleted before the binder is left alone.
    CategoryMenuBinder(CategoryMenus& menus, QMenu* subMenu, QComboBox* actionPopup,
                       QObject* parent = nullptr);

    void rebuild();
    // The submenu's check marks and the pop-up's shown item, for the active filter.
    void refreshChecks();

    // The pop-up as the note filter sees it: its selected item, and choosing one without
    // sending its action.
    std::optional<std::size_t> actionPopupSelectedIndex() const;
    void selectActionPopupItem(std::size_t index);

    QMenu* subMenu() const;
    QComboBox* actionPopup() const;

  private:
    CategoryMenus& menus_;
    QPointer<QMenu> subMenu_;
    QPointer<QComboBox> popup_;
};

}  // namespace quillet::gui
