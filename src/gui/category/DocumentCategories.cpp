/*
 * Joins a document's category menus and categories sheet to their widgets. Both report to this
 * object through their window pointers, and it passes the calls on to the dialog, the menu binder
 * and, by menusChanged, to other listeners.
 */
#include "gui/category/DocumentCategories.h"

#include "core/model/DocumentSession.h"
#include "gui/category/CategoryMenuBinder.h"
#include "gui/category/CategorySheetDialog.h"

namespace quillet::gui {

DocumentCategories::DocumentCategories(DocumentSession& document, QWidget* window, QObject* parent)
    : QObject(parent), doc_(document), menus_(document), sheet_(document, menus_) {
    dialog_ = new CategorySheetDialog(sheet_, doc_, window);
    menus_.window = this;
    sheet_.window = this;
}

DocumentCategories::~DocumentCategories() {
    // Detached first, so that nothing done during the teardown calls back into this object.
    menus_.window = nullptr;
    sheet_.window = nullptr;
    // The dialog belongs to the window but works on the sheet, which goes now.
    delete dialog_.data();
    delete binder_.data();
}

CategorySheetDialog* DocumentCategories::sheetDialog() const {
    return dialog_;
}

CategoryMenuBinder* DocumentCategories::menuBinder() const {
    return binder_;
}

CategoryMenuBinder* DocumentCategories::bindMenus(QMenu* subMenu, QComboBox* actionPopup) {
    // Binding again replaces the earlier binder, so a pointer returned before is no longer valid.
    delete binder_.data();
    binder_ = new CategoryMenuBinder(menus_, subMenu, actionPopup, this);
    return binder_;
}

void DocumentCategories::editCategories() {
    sheet_.editCategoriesSheet();
}

void DocumentCategories::redrawCategoryTable() {
    if (dialog_) dialog_->redrawTable();
}

void DocumentCategories::categoryMenusChanged() {
    // The bound menus are rebuilt before menusChanged goes out, so listeners find them current.
    if (binder_) binder_->rebuild();
    emit menusChanged();
}

void DocumentCategories::beginCategorySheet() {
    if (dialog_) dialog_->begin();
}

void DocumentCategories::endCategorySheet() {
    if (dialog_) dialog_->end();
}

}  // namespace quillet::gui
