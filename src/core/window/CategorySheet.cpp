/*
 * Edits the category records of the document's category list in place, then redraws what shows
 * them and marks the document edited. Name edits pass through controlTextDidChange and colour
 * edits through colorChanged, and both end in syncNotesWithCategory. The selection is held by the
 * category list, not here. Without a window the redraws are skipped but the edits still happen.
 */
#include "core/window/CategorySheet.h"

#include "core/app/ValueTransformers.h"
#include "core/model/DocumentSession.h"

namespace quillet {

namespace {

std::string_view colorKey(CategorySheet::ColorRole role) {
    return role == CategorySheet::ColorRole::Background ? key::cat_backColor : key::cat_textColor;
}

// The registered transformer, or one of its class when the application has not registered any
// (tools, tests).
std::shared_ptr<const ValueTransformer> colorTransformer() {
    auto t = ValueTransformer::valueTransformerForName(std::string(CategorySheet::kColorTransformerName));
    return t ? t : std::make_shared<const DictToColor>();
}

}  // namespace

CategorySheet::CategorySheet(DocumentSession& document, CategoryMenus& menus)
    : doc_(document), menus_(menus) {}

void CategorySheet::editCategoriesSheet() {
    if (open_) return;
    open_ = true;
    if (window) window->beginCategorySheet();
}

// The open_ test makes a second close do nothing, so the menus are rebuilt once for each opening,
// with or without a window.
void CategorySheet::closeCategoriesSheet() {
    if (!open_) return;
    open_ = false;
    if (window) window->endCategorySheet();
    menus_.syncCategorySubmenu();
}

void CategorySheet::colorChanged() {
    if (open_) syncNotesWithCategory();
}

void CategorySheet::syncNotesWithCategory() {
    if (window) {
        window->redrawCategoryColumn();
        window->redrawCategoryTable();
    }
    doc_.markEdited();
}

std::size_t CategorySheet::numberOfRows() const {
    return doc_.categoryList.arrangedObjects().size();
}

std::optional<LabelContent> CategorySheet::willDisplayCell(std::string_view column, std::size_t row) const {
    const ArrangedObjects& categories = doc_.categoryList.arrangedObjects();
    if (column != kNameColumn || row >= categories.size()) return std::nullopt;
    return labelContentForCategory(categories[row].get());
}

void CategorySheet::selectRow(std::optional<std::size_t> row) {
    if (!row || *row >= numberOfRows()) return;
    doc_.categoryList.setSelectionIndexes({*row});
}

std::optional<std::size_t> CategorySheet::selectedRow() const {
    return doc_.categoryList.selectionIndex();
}

// Gives null when nothing is selected or the index lies past the end of the arranged list; both
// colour methods stop on that null.
RecordPtr CategorySheet::selectedCategory() const {
    auto row = selectedRow();
    const ArrangedObjects& categories = doc_.categoryList.arrangedObjects();
    return row && *row < categories.size() ? categories[*row] : nullptr;
}

void CategorySheet::categoryNameEdited(std::size_t row, std::string text) {
    const ArrangedObjects& categories = doc_.categoryList.arrangedObjects();
    if (row >= categories.size()) return;
    // The list hands out shared records, so whoever holds this category sees the new name without
    // a copy. Empty text is stored as an empty string; it is not a none value, so the key stays.
    categories[row]->set(key::cat_category, Value::string(std::move(text)));
    controlTextDidChange();
}

void CategorySheet::controlTextDidChange() {
    if (window) window->redrawCategoryTable();
    syncNotesWithCategory();
}

// No selection gives nullopt, while a selected category that lacks the colour still gives one, so
// callers can tell the two apart.
std::optional<Color> CategorySheet::selectedCategoryColor(ColorRole role) const {
    RecordPtr category = selectedCategory();
    if (!category) return std::nullopt;
    // A category without that colour shows as black, fully transparent.
    return colorFromValue(colorTransformer()->transformedValue(category->get(colorKey(role))))
        .value_or(Color{0, 0, 0, 0});
}

void CategorySheet::setSelectedCategoryColor(ColorRole role, const Color& color) {
    RecordPtr category = selectedCategory();
    if (!category) return;
    Value stored = colorTransformer()->reverseTransformedValue(colorValue(color));
    // Record::set removes a key when given none, so going on here would erase the category's
    // present colour instead of leaving it.
    if (stored.isNone()) return;
    category->set(colorKey(role), std::move(stored));
    colorChanged();
}

void CategorySheet::addNewCategory() {
    doc_.addNewCategory();
    if (window) window->redrawCategoryTable();
}

// The menus are not rebuilt here. Their items hold a RecordPtr, which keeps the removed record
// alive until syncCategorySubmenu next runs.
void CategorySheet::removeCategory() {
    doc_.removeCategory();
    if (window) window->redrawCategoryTable();
}

}  // namespace quillet
