#pragma once

// The category side of a document window: the category menus and the categories sheet of the
// core, the sheet's dialog, and the widgets kept in step with them. It is the window part the
// core redraws through (CategoryWindow) and the menus the window set-up builds
// (WindowCategoryMenus). What belongs to the window itself, the note table's category column,
// is asked for with categoryColumnNeedsDisplay.
//
//     auto* categories = new DocumentCategories(document, window, window);
//     connect(categories, &DocumentCategories::categoryColumnNeedsDisplay, ...);
//     categories->bindMenus(categorySubMenu, actionPopup);
//     auto* panel = new CategoryPanel(*categories, leftPane);
//     // views.categoryMenus = categories;  then setUpWindow()
//
// The document must outlive it and the panel: a window that owns its document deletes both
// before the document goes.

#include <QObject>
#include <QPointer>

#include "core/window/CategoryMenu.h"
#include "core/window/CategorySheet.h"
#include "core/window/WindowViews.h"

class QComboBox;
class QMenu;
class QWidget;

namespace quillet {
class DocumentSession;
}  // namespace quillet

namespace quillet::gui {

class CategoryMenuBinder;
class CategorySheetDialog;

class DocumentCategories : public QObject, public CategoryWindow, public WindowCategoryMenus {
    Q_OBJECT

  public:
    // `window` is the document window the sheet is shown on.
    DocumentCategories(DocumentSession& document, QWidget* window, QObject* parent = nullptr);
    ~DocumentCategories() override;

    DocumentSession& document() const { return doc_; }
    CategoryMenus& menus() { return menus_; }
    CategorySheet& sheet() { return sheet_; }
    CategorySheetDialog* sheetDialog() const;

    // Keeps the submenu and the action pop-up (either may be null) in step with the menus.
    CategoryMenuBinder* bindMenus(QMenu* subMenu, QComboBox* actionPopup);
    CategoryMenuBinder* menuBinder() const;

  public slots:
    // "Edit Categories…": opens the categories sheet.
    void editCategories();

  signals:
    // The note table's category column is to be drawn again.
    void categoryColumnNeedsDisplay();
    // The current note's category label and its filing pop-up are to be shown again.
    void categoryViewNeedsDisplay();
    // The category menus were built again.
    void menusChanged();

  public:
    // --- CategoryWindow
    void redrawCategoryColumn() override { emit categoryColumnNeedsDisplay(); }
    void redrawCategoryTable() override;
    void redrawCategoryView() override { emit categoryViewNeedsDisplay(); }
    void categoryMenusChanged() override;
    void beginCategorySheet() override;
    void endCategorySheet() override;

    // --- WindowCategoryMenus
    void syncCategorySubmenu() override { menus_.syncCategorySubmenu(); }
    void setUpCategorySubMenu() override { menus_.setUpCategorySubMenu(); }
    // The sheet's colour buttons report each colour change to the sheet themselves, and there
    // is no colour panel shared by the whole application to follow.
    void startObservingColorPanel() override {}
    void stopObservingColorPanel() override {}

  private:
    DocumentSession& doc_;
    CategoryMenus menus_;
    CategorySheet sheet_;
    QPointer<CategorySheetDialog> dialog_;
    QPointer<CategoryMenuBinder> binder_;
};

}  // namespace quillet::gui
