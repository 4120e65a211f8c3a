#pragma once

// The categories sheet of a document window: its table of categories (one label per row),
// the add and remove commands, the name edited in place and the two colours of the selected
// category. Names and colours show in the note table at once; the category menus follow when
// the sheet closes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Records.h"
#include "core/value/Color.h"
#include "core/window/CategoryMenu.h"
#include "core/window/LabelDrawer.h"

namespace quillet {

class DocumentSession;

class CategorySheet {
  public:
    // The column of the category table that shows the labels.
    static constexpr std::string_view kNameColumn = "cat_category";
    // The value transformer the colour controls go through.
    static constexpr std::string_view kColorTransformerName = "dictToNSColor";

    enum class ColorRole { Background, Text };

    CategorySheet(DocumentSession& document, CategoryMenus& menus);
    CategorySheet(const CategorySheet&) = delete;
    CategorySheet& operator=(const CategorySheet&) = delete;

    CategoryWindow* window = nullptr;

    // --- The sheet
    void editCategoriesSheet();
    // Ends the sheet; the menus are built again with what changed while it was open.
    void closeCategoriesSheet();
    bool isSheetOpen() const { return open_; }

    // A colour was changed with the colour controls: while the sheet is open the note table
    // and the category table show it and the document is edited.
    void colorChanged();
    void syncNotesWithCategory();

    // --- The category table
    std::size_t numberOfRows() const;
    // What the cell of `column` in `row` shows: the category's label for the name column,
    // nothing for the others (or a row out of range).
    std::optional<LabelContent> willDisplayCell(std::string_view column, std::size_t row) const;
    // One category selected at a time; a click on no row keeps the selection, so that the
    // colour controls always have a category.
    void selectRow(std::optional<std::size_t> row);
    std::optional<std::size_t> selectedRow() const;

    // The name being edited in place changed (at every keystroke): the category takes it and
    // both tables show it at once. Any text is a valid name; names may repeat.
    void categoryNameEdited(std::size_t row, std::string text);
    // The edited text changed: both tables are redrawn and the document is edited.
    void controlTextDidChange();

    // --- Colours of the selected category (none without one)
    std::optional<Color> selectedCategoryColor(ColorRole role) const;
    // Stores the colour as a colour map and reports the change as the colour controls do.
    void setSelectedCategoryColor(ColorRole role, const Color& color);

    // --- Add and remove
    // A default category, selected, with the table scrolled to its end.
    void addNewCategory();
    // The selected category leaves the list (its notes keep it); the list is never left empty.
    void removeCategory();

  private:
    RecordPtr selectedCategory() const;

    DocumentSession& doc_;
    CategoryMenus& menus_;
    bool open_ = false;
};

}  // namespace quillet
