/*
 * Drives the places where categories are offered and checks that they agree with each other and
 * with the notes. The submenu and the action pop-up set the note filter, and the table's contents,
 * check marks and current entry have to follow it; the filing pop-up instead changes the category
 * of a selected note. Categories are created in the order Work, Home, Admin, which the submenu and
 * the filing pop-up keep, while the action pop-up sorts by name.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/window/LabelDrawer.h"
#include "gui/window/CategoryView.h"
#include "tests/gui/category/CategoryUiFixture.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::gui::test::CategoryUi;

namespace {

class CategoryMenusUi : public CategoryUi {
  protected:
    // Announces the menu as Qt does just before showing it, so that check marks brought up to date
    // at that moment are counted.
    std::vector<std::string> checkedEntries() {
        emit subMenu.aboutToShow();
        std::vector<std::string> checked;
        for (QAction* a : subMenu.actions())
            if (a->isChecked()) checked.push_back(a->text().toStdString());
        return checked;
    }
    std::vector<std::string> shownNotes() {
        std::vector<std::string> titles;
        for (const auto& n : doc->noteList.arrangedObjects())
            titles.push_back(n->stringForKey(key::name).value_or(""));
        // Sorted, so that comparisons do not depend on the order of the table.
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    const std::optional<std::string>& filter() { return doc->noteFilter.categoryString(); }
};

}  // namespace

TEST_F(CategoryMenusUi, SubmenuFollowsTheListOrderAndThePopUpTheNameOrder) {
    EXPECT_EQ(subMenu.title(), QStringLiteral("Show Category"));
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Home", "Admin"}));
    // The checks below read items 0 and 1, so a shorter pop-up has to stop the test.
    ASSERT_GE(actionPopup.count(), 2);
    EXPECT_EQ(actionPopup.itemText(0), QStringLiteral("All Categories"));
    // Qt marks the separators of a combo box with this text in the accessible description role.
    EXPECT_EQ(actionPopup.itemData(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"Admin", "Home", "Work"}));
    EXPECT_EQ(actionPopup.currentIndex(), 0);
    EXPECT_FALSE(actionPopup.accessibleName().isEmpty());
    // A category without a name is an empty entry.
    work->remove(key::cat_category);
    // Brings the menus up to date after the record was changed directly.
    categories->syncCategorySubmenu();
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"", "Home", "Admin"}));
    // The nameless category keeps its first place in list order and also comes first by name,
    // since an empty string sorts before any other.
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"", "Admin", "Home"}));
}

TEST_F(CategoryMenusUi, EntriesFilterTheNoteTableAndCheckMarksFollowTheFilter) {
    addNote("w1", work);
    addNote("h1", home);
    addNote("h2", home);

    // Entry 1 in list order Work, Home, Admin.
    subMenu.actions().at(1)->trigger();  // Home
    EXPECT_EQ(filter(), "Home");
    EXPECT_EQ(shownNotes(), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(checkedEntries(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(actionPopup.currentText(), QStringLiteral("Home"));

    // The pop-up, by keyboard: End picks its last item, Work; Home goes to the first item.
    actionPopup.setFocus();
    QTest::keyClick(&actionPopup, Qt::Key_End);
    EXPECT_EQ(filter(), "Work");
    EXPECT_EQ(shownNotes(), (std::vector<std::string>{"w1"}));
    EXPECT_EQ(checkedEntries(), (std::vector<std::string>{"Work"}));
    QTest::keyClick(&actionPopup, Qt::Key_Home);
    // No filter and an empty one count as the same here: both show all the notes.
    EXPECT_EQ(filter().value_or(""), "");
    EXPECT_EQ(shownNotes(), (std::vector<std::string>{"h1", "h2", "w1"}));
    // Showing all categories leaves no entry of the submenu checked.
    EXPECT_TRUE(checkedEntries().empty());
    EXPECT_EQ(actionPopup.currentIndex(), 0);

    // A filter set elsewhere shows on the pop-up once the note filter asks for it.
    doc->noteFilter.doSelectCatMenu("Admin");
    // The filter was set without going through the menus, so they have to be told to look at it
    // again.
    categories->menuBinder()->refreshChecks();
    EXPECT_EQ(actionPopup.currentText(), QStringLiteral("Admin"));
    categories->menuBinder()->selectActionPopupItem(0);
    EXPECT_EQ(categories->menuBinder()->actionPopupSelectedIndex(), 0u);
}

// Covers the filing pop-up with no note, one note and three notes selected; the choice made in it
// is then followed to the record, the usage count, the label and the saved document.
TEST_F(CategoryMenusUi, FilingPopUpListsTheCategoriesAndFilesTheFirstSelectedNote) {
    RecordPtr a = addNote("a", work);
    RecordPtr b = addNote("b", work);
    RecordPtr c = addNote("c", home);
    QComboBox* popup = panel->categoryPopup();
    EXPECT_EQ(filingPopupTitles(), (std::vector<std::string>{"Work", "Home", "Admin"}));
    EXPECT_FALSE(popup->accessibleName().isEmpty());

    // With nothing selected there is no note to file, so the pop-up is disabled and shows neither
    // an entry nor a label.
    doc->noteList.setSelectedObjects({});
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_EQ(popup->currentIndex(), -1);
    EXPECT_FALSE(panel->categoryView()->currentLabel());

    doc->noteList.setSelectedObjects({c});
    EXPECT_TRUE(popup->isEnabled());
    EXPECT_EQ(popup->currentText(), QStringLiteral("Home"));
    EXPECT_EQ(panel->categoryView()->currentLabel()->text, "Home");

    // Three notes selected: only the first is filed.
    doc->noteList.setSelectedObjects({a, b, c});
    // Asked from the list, because the order of its selection need not be the order in which the
    // notes were passed.
    const RecordPtr first = doc->noteList.selectedObjects().front();
    // Adding the notes may have marked the document edited; cleared, the flag can only come from
    // the filing.
    doc->document().updateChangeCount(ChangeType::Cleared);
    const int before = columnRedraws;
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_End);  // Admin
    EXPECT_EQ(first->get(key::categoryPtr).asRecord(), admin);
    int filedUnderAdmin = 0;
    // A true comparison adds one, so a total of 1 means that the other two notes stayed where they
    // were.
    for (const auto& n : {a, b, c}) filedUnderAdmin += n->get(key::categoryPtr).asRecord() == admin;
    EXPECT_EQ(filedUnderAdmin, 1);
    EXPECT_EQ(admin->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_GT(columnRedraws, before);
    EXPECT_EQ(panel->categoryView()->currentLabel()->text, "Admin");
    EXPECT_EQ(popup->currentText(), QStringLiteral("Admin"));

    auto copy = saved();
    int savedUnderAdmin = 0;
    // Compared by label text, because the admin record belongs to the open document and not to the
    // saved copy.
    for (const auto& n : copy->document().notes) savedUnderAdmin += labelContentForNote(*n).text == "Admin";
    EXPECT_EQ(savedUnderAdmin, 1);
}

// The category is renamed while the sheet is open, and the menus are read after it has closed.
TEST_F(CategoryMenusUi, PanelButtonOpensTheSheetAndTheMenusFollowItsEnd) {
    EXPECT_EQ(panel->editButton()->text(), QStringLiteral("Edit Categories…"));
    QTest::mouseClick(panel->editButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetDialog().isVisible());
    // Renaming Home to Zoo keeps it second in list order but moves it from the middle to the end
    // by name, so the two kinds of menu can be told apart.
    home->set(key::cat_category, Value::string("Zoo"));
    categories->sheet().closeCategoriesSheet();
    EXPECT_FALSE(sheetDialog().isVisible()) << "the sheet's end takes the dialog away";
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Zoo", "Admin"}));
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"Admin", "Work", "Zoo"}));
    EXPECT_EQ(filingPopupTitles(), (std::vector<std::string>{"Work", "Zoo", "Admin"}));
}
