/*
 * Checks the sheet in which a user renames, recolours, adds and removes categories. The tests act
 * on the sheet and read the result from the category records, the document's edited mark and the
 * redraw counts of the recording window. A colour edit reaches the mark and the redraws only while
 * the sheet is open, so opening it is part of the set-up for those checks. The mark is cleared
 * before a step so that it shows the effect of that step.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/app/ValueTransformers.h"
#include "core/window/CategoryMenu.h"
#include "core/window/CategorySheet.h"
#include "tests/core/model/NoteCommandsTestSupport.h"
#include "tests/core/window/CategoryWindowRecorder.h"

using namespace quillet;
using quillet::testing::CategoryWindowRecorder;
using quillet::testing::DocumentWithServices;

namespace {

class CategorySheetTest : public DocumentWithServices {
  protected:
    void SetUp() override {
        DocumentWithServices::SetUp();
        menus = std::make_unique<CategoryMenus>(*doc);
        sheet = std::make_unique<CategorySheet>(*doc, *menus);
        sheet->window = &window;
        menus->window = &window;
    }

    CategoryWindowRecorder window;
    std::unique_ptr<CategoryMenus> menus;
    std::unique_ptr<CategorySheet> sheet;
};

using Role = CategorySheet::ColorRole;

}  // namespace

TEST_F(CategorySheetTest, RowsShowTheirLabelInTheNameColumnOnly) {
    category("Work");
    RecordPtr unnamed = category("x");
    unnamed->remove(key::cat_category);
    // Rows follow the categories, so index 2 is one past the end and yields no cell below.
    ASSERT_EQ(sheet->numberOfRows(), 2u);
    auto work = sheet->willDisplayCell("cat_category", 0);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->text, "Work");
    EXPECT_EQ(work->backColor, (Color{0.75, 0.75, 0.75, 1}));
    EXPECT_EQ(sheet->willDisplayCell("cat_category", 1)->text, "");
    EXPECT_FALSE(sheet->willDisplayCell("cat_howManyUsingThis", 0));
    EXPECT_FALSE(sheet->willDisplayCell("cat_category", 2));
}

TEST_F(CategorySheetTest, RenamingShowsAtOnceAndMarksTheDocument) {
    RecordPtr work = category("Work");
    RecordPtr note = addNote("n", "", work);
    doc->document().updateChangeCount(ChangeType::Cleared);
    sheet->editCategoriesSheet();
    sheet->categoryNameEdited(0, "W");
    sheet->categoryNameEdited(0, "");  // an empty name is a name like any other
    EXPECT_EQ(work->stringForKey(key::cat_category), "");
    EXPECT_EQ(labelContentForNote(*note).text, "");
    EXPECT_EQ(window.column, 2);
    EXPECT_EQ(window.table, 4);  // each edit: the delegate's redraw and the synchronisation's
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // There is no row 5, so the count stays at the two real edits.
    sheet->categoryNameEdited(5, "nowhere");
    EXPECT_EQ(window.column, 2);
}

TEST_F(CategorySheetTest, ColoursGoThroughTheColourTransformer) {
    category("Work");
    RecordPtr home = category("Home");
    // Colours are read and set on the selected category, here "Home" in row 1.
    sheet->selectRow(1);
    EXPECT_EQ(sheet->selectedCategoryColor(Role::Text), (Color{1, 1, 1, 1}));

    // With the sheet closed the colour is stored but nothing else happens.
    doc->document().updateChangeCount(ChangeType::Cleared);
    sheet->setSelectedCategoryColor(Role::Background, Color{0.1, 0.2, 0.3, 1});
    RecordPtr stored = home->get(key::cat_backColor).asMap();
    ASSERT_TRUE(stored);
    // The record holds the components as double-precision reals, so 0.1 is stored without going
    // through 32 bits.
    EXPECT_EQ(stored->get(key::r), Value::real(0.1));
    EXPECT_EQ(stored->get(key::a), Value::real(1));
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_EQ(window.column, 0);
    // Read back through single precision, as the label draws it.
    EXPECT_EQ(sheet->selectedCategoryColor(Role::Background)->r, static_cast<double>(0.1f));

    sheet->editCategoriesSheet();
    sheet->setSelectedCategoryColor(Role::Text, Color{0, 0, 0, 1});
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(window.column, 1);
    EXPECT_EQ(window.table, 1);
    EXPECT_EQ(labelContentForCategory(home.get()).textColor, (Color{0, 0, 0, 1}));

    // A colour change elsewhere counts only while the sheet is open.
    sheet->closeCategoriesSheet();
    doc->document().updateChangeCount(ChangeType::Cleared);
    sheet->colorChanged();
    EXPECT_FALSE(doc->document().isDocumentEdited());
}

TEST_F(CategorySheetTest, SelectionStaysOnOneCategory) {
    category("A");
    category("B");
    sheet->selectRow(0);
    EXPECT_EQ(sheet->selectedRow(), 0u);
    // Neither an absent row nor a row past the end may clear the selection, so one category stays
    // selected.
    sheet->selectRow(std::nullopt);
    sheet->selectRow(9);
    EXPECT_EQ(sheet->selectedRow(), 0u);
    sheet->selectRow(1);
    EXPECT_EQ(sheet->selectedRow(), 1u);
}

TEST_F(CategorySheetTest, AddingAndRemovingNeverLeavesTheListEmpty) {
    RecordPtr only = category("Only");
    RecordPtr note = addNote("n", "", only);
    sheet->editCategoriesSheet();
    sheet->selectRow(0);
    sheet->removeCategory();
    // Removing the last category puts a fresh "Generic" in its place and selects it.
    ASSERT_EQ(doc->document().categories.size(), 1u);
    EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Generic");
    EXPECT_EQ(sheet->selectedRow(), 0u);
    // The note keeps the removed category and its label.
    EXPECT_EQ(labelContentForNote(*note).text, "Only");

    // Drops the redraws counted so far; the check below is for the add alone.
    window.table = 0;
    sheet->addNewCategory();
    EXPECT_EQ(doc->document().categories.size(), 2u);
    // "Generic" is already taken, so the new name gets a number.
    EXPECT_EQ(doc->document().categories[1]->stringForKey(key::cat_category), "Generic 1");
    EXPECT_EQ(sheet->selectedRow(), 1u);
    EXPECT_GE(window.table, 1);
}

TEST_F(CategorySheetTest, AddingAndRemovingAreEdits) {
    category("Work");
    category("Home");
    sheet->editCategoriesSheet();
    // The order matters: adding selects the new row, which is the one the next step removes. The
    // mark is cleared before each step so that neither can lean on the other.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"add", [this] { sheet->addNewCategory(); }},
        {"remove", [this] { sheet->removeCategory(); }},
    };
    for (const auto& [what, step] : steps) {
        doc->document().updateChangeCount(ChangeType::Cleared);
        step();
        EXPECT_TRUE(doc->document().isDocumentEdited()) << what;
    }
}
