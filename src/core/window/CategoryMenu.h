#pragma once

// The category menus of a document window, as data the window turns into menus: the category
// submenu of the action menu (categories in the category table's order), the action pop-up
// (two fixed items, then the categories by name), both filtering the note table by category,
// and the pop-up that files the current note under a category.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "core/util/Message.h"

namespace quillet {

class DocumentSession;

// The window parts the category panel and sheet reach. Every call may come while the window
// is being set up; a document without a window has none.
class CategoryWindow {
  public:
    virtual ~CategoryWindow() = default;
    // The category column of the note table.
    virtual void redrawCategoryColumn() = 0;
    // The category table of the categories sheet.
    virtual void redrawCategoryTable() = 0;
    // The current note's category label.
    virtual void redrawCategoryView() = 0;
    // The category submenu and the action pop-up are to be built again from CategoryMenus.
    virtual void categoryMenusChanged() = 0;
    // Shows and ends the categories sheet on the document window.
    virtual void beginCategorySheet() = 0;
    virtual void endCategorySheet() = 0;
};

struct CategoryMenuItem {
    std::string title;  // the category's name; empty when it has none
    RecordPtr category;
    bool operator==(const CategoryMenuItem&) const = default;
};

class CategoryMenus {
  public:
    // The action pop-up's fixed items: "All Categories" (shows every note), then a separator.
    static constexpr std::size_t kFixedActionPopupItems = 2;
    static constexpr std::size_t kShowAllItem = 0;
    static constexpr std::string_view kShowAllCategoriesTitle = QUILLET_TEXT("Menu", "All Categories");
    // The action menu's entry the category submenu hangs under.
    static constexpr std::string_view kCategorySuperMenuItemTitle = QUILLET_TEXT("Menu", "Show Category");

    explicit CategoryMenus(DocumentSession& document);
    CategoryMenus(const CategoryMenus&) = delete;
    CategoryMenus& operator=(const CategoryMenus&) = delete;

    CategoryWindow* window = nullptr;

    // The categories ordered by name (plain comparison): what the action pop-up lists.
    ArrayController& orderedCategoryList() { return ordered_; }

    // Hangs the submenu under its entry of the action menu (once, when the window is loaded).
    void setUpCategorySubMenu();
    bool isCategorySubMenuAttached() const { return attached_; }
    // Builds both menus again from the category list as it is now.
    void syncCategorySubmenu();

    // The category submenu, in the category table's order.
    const std::vector<CategoryMenuItem>& categorySubMenu() const { return subMenu_; }
    // The action pop-up's items after its fixed ones, ordered by name.
    const std::vector<CategoryMenuItem>& actionPopupCategoryItems() const { return popup_; }
    // An entry names the category the note table is filtered by.
    bool isChecked(const CategoryMenuItem& item) const;
    // The pop-up item that stands for the active category filter: the first category item of
    // that name, else the "All Categories" item.
    std::size_t actionPopupIndexForFilter() const;

    // An entry of the submenu or a category item of the pop-up was chosen: the note table shows
    // that category's notes.
    void doSelectCatMenu(const CategoryMenuItem& item);
    // An item of the action pop-up was chosen, by its index: the fixed first item shows every
    // category, the separator does nothing.
    void chooseActionPopupItem(std::size_t index);

    // --- Filing the current note
    // The filing pop-up's items: the categories of the category list's arranged list.
    std::vector<std::string> categoryPopupTitles() const;
    // The item that shows the current note's category; none without a note or a listed category.
    std::optional<std::size_t> categoryPopupIndexForCurrentNote() const;
    // The filing pop-up's item was chosen (none: no item selected): the first selected note is
    // filed under that category; no undo.
    void categoryWasSet(std::optional<std::size_t> selectedIndex);
    void executePostCategorySet(const RecordPtr& category);

  private:
    DocumentSession& doc_;
    ArrayController ordered_;
    std::vector<CategoryMenuItem> subMenu_;
    std::vector<CategoryMenuItem> popup_;
    bool attached_ = false;
};

}  // namespace quillet
