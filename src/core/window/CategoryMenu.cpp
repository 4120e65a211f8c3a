/*
 * Keeps two lists of titles and category records, one in the category list's arranged order and
 * one sorted by name, and turns menu choices into filter or filing calls on the document. The
 * lists are snapshots that change only in syncCategorySubmenu, so a renamed category keeps its old
 * title there until that runs again. The filing pop-up's methods read the arranged list afresh at
 * each call.
 */
#include "core/window/CategoryMenu.h"

#include "core/model/DocumentSession.h"

namespace quillet {

namespace {

CategoryMenuItem itemFor(const RecordPtr& category) {
    const std::string* name = category->get(key::cat_category).asString();
    return {name ? *name : std::string(), category};
}

}  // namespace

CategoryMenus::CategoryMenus(DocumentSession& document)
    : doc_(document), ordered_(document.document().categories) {
    ordered_.setSortDescriptors(
        {SortDescriptor{std::string(key::cat_category), true, TextComparison::Plain}});
}

void CategoryMenus::setUpCategorySubMenu() {
    attached_ = true;
    if (window) window->categoryMenusChanged();
}

void CategoryMenus::syncCategorySubmenu() {
    subMenu_.clear();
    for (const auto& cat : doc_.categoryList.arrangedObjects()) subMenu_.push_back(itemFor(cat));
    // The ordered list follows the same categories; it has to look at them again.
    ordered_.rearrangeObjects();
    popup_.clear();
    for (const auto& cat : ordered_.arrangedObjects()) popup_.push_back(itemFor(cat));
    if (window) window->categoryMenusChanged();
}

// The match is by title, so two categories of the same name are both checked. An empty filter
// checks nothing, not even a category without a name.
bool CategoryMenus::isChecked(const CategoryMenuItem& item) const {
    const auto& filter = doc_.noteFilter.categoryString();
    return filter && !filter->empty() && *filter == item.title;
}

std::size_t CategoryMenus::actionPopupIndexForFilter() const {
    // With "Home" and "Work" in popup_ and "Work" as the filter, i is 1 and the result is 2 + 1 =
    // 3; chooseActionPopupItem(3) takes the 2 off again.
    for (std::size_t i = 0; i < popup_.size(); ++i) {
        if (isChecked(popup_[i])) return kFixedActionPopupItems + i;
    }
    return kShowAllItem;
}

void CategoryMenus::doSelectCatMenu(const CategoryMenuItem& item) {
    doc_.noteFilter.doSelectCatMenu(item.title);
}

void CategoryMenus::chooseActionPopupItem(std::size_t index) {
    // Index 1, the separator, passes neither test. The lower bound is tested before subtracting
    // because the unsigned difference would otherwise wrap.
    if (index == kShowAllItem) {
        doc_.noteFilter.showAllCategory();
    } else if (index >= kFixedActionPopupItems && index - kFixedActionPopupItems < popup_.size()) {
        doSelectCatMenu(popup_[index - kFixedActionPopupItems]);
    }
}

std::vector<std::string> CategoryMenus::categoryPopupTitles() const {
    std::vector<std::string> titles;
    for (const auto& cat : doc_.categoryList.arrangedObjects()) titles.push_back(itemFor(cat).title);
    return titles;
}

std::optional<std::size_t> CategoryMenus::categoryPopupIndexForCurrentNote() const {
    RecordArray selected = doc_.noteList.selectedObjects();
    if (selected.empty()) return std::nullopt;
    RecordPtr category = selected.front()->get(key::categoryPtr).asRecord();
    if (!category) return std::nullopt;
    // This index counts in the same arranged list as categoryPopupTitles, so the two agree while
    // that list is unchanged.
    return doc_.categoryList.arrangedIndexOfObject(*category);
}

void CategoryMenus::categoryWasSet(std::optional<std::size_t> selectedIndex) {
    if (window) window->redrawCategoryColumn();
    const ArrangedObjects& categories = doc_.categoryList.arrangedObjects();
    if (!selectedIndex || *selectedIndex >= categories.size()) return;
    // With no note selected there is nothing to file, and nothing changed.
    if (!doc_.noteList.canRemove()) return;
    executePostCategorySet(categories[*selectedIndex]);
    doc_.markEdited();
    if (window) window->redrawCategoryView();
}

void CategoryMenus::executePostCategorySet(const RecordPtr& category) {
    FilteringArrayController& notes = doc_.noteList;
    notes.setCurrentObjectAccordingToCategory(category);
    // The selection is read after the filing call, so the change is reported for the note selected
    // first at that point.
    RecordArray selected = notes.selectedObjects();
    if (!selected.empty()) notes.objectDidChange(*selected.front());
}

}  // namespace quillet
