/*
 * Checks the category submenu, the action popup and the category popup of a document window. The
 * tests change categories or notes, call the menus, then read the entries, the filtered table and
 * the redraw counts kept by a recording window. The submenu follows the table order while the
 * action popup is sorted by name, so the same category can have a different position in each.
 * Edits made in the category sheet reach the menus when the sheet closes.
 */
#include <gtest/gtest.h>

#include "core/window/CategoryMenu.h"
#include "core/window/CategorySheet.h"
#include "tests/core/model/NoteCommandsTestSupport.h"
#include "tests/core/window/CategoryWindowRecorder.h"

using namespace quillet;
using quillet::testing::CategoryWindowRecorder;
using quillet::testing::DocumentWithServices;

namespace {

class CategoryMenuTest : public DocumentWithServices {
  protected:
    // The base set-up makes the document that the menus and the sheet are built on, and the sheet
    // also takes the menus, so the order is fixed. Both report to one recorder.
    void SetUp() override {
        DocumentWithServices::SetUp();
        menus = std::make_unique<CategoryMenus>(*doc);
        sheet = std::make_unique<CategorySheet>(*doc, *menus);
        menus->window = &window;
        sheet->window = &window;
    }

    static std::vector<std::string> titles(const std::vector<CategoryMenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.title);
        return out;
    }
    std::vector<std::string> checked() const {
        std::vector<std::string> out;
        for (const auto& i : menus->categorySubMenu())
            if (menus->isChecked(i)) out.push_back(i.title);
        return out;
    }
    // The notes the table shows, by title.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const auto& n : notes().arrangedObjects())
            out.push_back(n->stringForKey(key::name).value_or(""));
        return out;
    }

    // Declared before the menus and the sheet so that it outlives them; members are destroyed in
    // reverse order.
    CategoryWindowRecorder window;
    std::unique_ptr<CategoryMenus> menus;
    std::unique_ptr<CategorySheet> sheet;
};

using Titles = std::vector<std::string>;

}  // namespace

TEST_F(CategoryMenuTest, SubmenuInTableOrderPopupByName) {
    RecordPtr work = category("Work");
    category("Home");
    category("Admin");
    menus->setUpCategorySubMenu();
    menus->syncCategorySubmenu();
    EXPECT_TRUE(menus->isCategorySubMenuAttached());
    EXPECT_EQ(titles(menus->categorySubMenu()), (Titles{"Work", "Home", "Admin"}));
    EXPECT_EQ(titles(menus->actionPopupCategoryItems()), (Titles{"Admin", "Home", "Work"}));
    EXPECT_EQ(menus->categorySubMenu().front().category, work);
    // One report from the set-up and one from the sync.
    EXPECT_EQ(window.menus, 2);
    // Plain comparison: upper case before lower case, a category without a name first.
    category("apple");
    // Made with a name that is then taken away, which leaves a record without the key.
    RecordPtr unnamed = category("x");
    unnamed->remove(key::cat_category);
    menus->syncCategorySubmenu();
    EXPECT_EQ(titles(menus->actionPopupCategoryItems()), (Titles{"", "Admin", "Home", "Work", "apple"}));
    EXPECT_EQ(titles(menus->categorySubMenu()), (Titles{"Work", "Home", "Admin", "apple", ""}));
}

TEST_F(CategoryMenuTest, ChoosingAnEntryFiltersTheTableAndChecksIt) {
    RecordPtr work = category("Work"), home = category("Home");
    addNote("w1", "", work);
    addNote("h1", "", home);
    addNote("w2", "", work);
    menus->syncCategorySubmenu();
    EXPECT_TRUE(checked().empty());
    EXPECT_EQ(menus->actionPopupIndexForFilter(), CategoryMenus::kShowAllItem);

    menus->doSelectCatMenu(menus->categorySubMenu()[0]);
    EXPECT_EQ(shown(), (Titles{"w1", "w2"}));
    EXPECT_EQ(checked(), Titles{"Work"});
    EXPECT_EQ(menus->actionPopupIndexForFilter(), 3u);  // "Home" at 2, "Work" at 3

    // Index 1 is the separator and the categories start at 2 in name order, so 2 means "Home",
    // which the submenu holds at index 1.
    menus->chooseActionPopupItem(2);
    EXPECT_EQ(shown(), Titles{"h1"});
    EXPECT_EQ(checked(), Titles{"Home"});
    menus->chooseActionPopupItem(1);  // the separator
    EXPECT_EQ(shown(), Titles{"h1"});
    menus->chooseActionPopupItem(CategoryMenus::kShowAllItem);
    EXPECT_EQ(shown(), (Titles{"w1", "h1", "w2"}));
    EXPECT_TRUE(checked().empty());
}

TEST_F(CategoryMenuTest, MenusFollowTheSheetOnlyWhenItCloses) {
    RecordPtr work = category("Work");
    RecordPtr home = category("Home");
    menus->syncCategorySubmenu();
    menus->doSelectCatMenu(menus->categorySubMenu()[1]);  // filtered by Home

    sheet->editCategoriesSheet();
    EXPECT_EQ(window.began, 1);
    // The steps take the list from Work, Home to Work, Home, Generic, then to Work, House,
    // Generic, and end with House, Generic.
    sheet->addNewCategory();
    sheet->categoryNameEdited(1, "House");
    sheet->selectRow(0);
    sheet->removeCategory();
    // Nothing shows in the menus while the sheet is open.
    EXPECT_EQ(titles(menus->categorySubMenu()), (Titles{"Work", "Home"}));

    sheet->closeCategoriesSheet();
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(titles(menus->categorySubMenu()), (Titles{"House", "Generic"}));
    EXPECT_EQ(titles(menus->actionPopupCategoryItems()), (Titles{"Generic", "House"}));
    // The filter still holds the old name: no entry is checked.
    EXPECT_TRUE(checked().empty());
}

TEST_F(CategoryMenuTest, FilingTheCurrentNote) {
    RecordPtr work = category("Work"), home = category("Home");
    RecordPtr a = addNote("a", "", work), b = addNote("b", "", work), c = addNote("c", "", work);
    EXPECT_EQ(menus->categoryPopupTitles(), (Titles{"Work", "Home"}));
    select({a, b, c});
    EXPECT_EQ(menus->categoryPopupIndexForCurrentNote(), 0u);
    // Clears whatever the steps above marked, so an edit seen below comes from categoryWasSet
    // alone.
    doc->document().updateChangeCount(ChangeType::Cleared);

    menus->categoryWasSet(1);
    // Only the first selected note moves.
    EXPECT_EQ(a->get(key::categoryPtr).asRecord(), home);
    EXPECT_EQ(b->get(key::categoryPtr).asRecord(), work);
    // The use counts move with the note: three notes were filed under Work, now two are, and one
    // is under Home.
    EXPECT_EQ(home->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 2);
    EXPECT_EQ(menus->categoryPopupIndexForCurrentNote(), 1u);
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(window.column, 1);
    EXPECT_EQ(window.view, 1);
    expectCategoriesConsistent();

    // No item chosen, or no note selected: nothing changes.
    doc->document().updateChangeCount(ChangeType::Cleared);
    menus->categoryWasSet(std::nullopt);
    // 7 is past the two categories; the later 0 is a valid index but finds no selected note.
    menus->categoryWasSet(7);
    select({});
    menus->categoryWasSet(0);
    EXPECT_FALSE(doc->document().isDocumentEdited());
    // Still 1 from the first call: the three calls that did nothing asked for no redraw.
    EXPECT_EQ(window.view, 1);
    EXPECT_FALSE(menus->categoryPopupIndexForCurrentNote());
    EXPECT_EQ(c->get(key::categoryPtr).asRecord(), work);
}
