/*
 * Checks that a category submenu, a pop-up and the table's filter stay in step through one
 * binding. The first test starts from two notes in two categories and changes the filter from the
 * submenu, then from the pop-up, comparing the other control and the shown notes. The second
 * applies validation results to bare actions, with no document.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "model/NoteCommandsTestSupport.h"
#include "window/CategoryMenuBinding.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

class CategoryMenuBindingTest : public quillet::testing::DocumentWithServices {
  protected:
    QStringList titles(const QMenu& m) {
        QStringList out;
        for (QAction* a : m.actions()) out << a->text() + (a->isChecked() ? "*" : "");
        return out;
    }
    QStringList items(const QComboBox& c) {
        QStringList out;
        for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
        return out;
    }
    std::size_t shown() { return notes().arrangedObjects().size(); }
};

}  // namespace

TEST_F(CategoryMenuBindingTest, MenusListTheCategoriesAndFilterTheTable) {
    RecordPtr work = category("Work"), home = category("Home");
    addNote("w", "", work);
    addNote("h", "", home);
    CategoryMenus menus(*doc);
    menus.synkCategorySubMenu();
    QMenu sub;
    QComboBox popup;
    CategoryMenuBinding binding(menus, &sub, &popup);
    EXPECT_EQ(sub.title(), QStringLiteral("Show Category"));
    EXPECT_EQ(titles(sub), (QStringList{"Work", "Home"}));
    EXPECT_EQ(items(popup), (QStringList{"All Categories", "", "Home", "Work"}));
    EXPECT_EQ(popup.currentIndex(), 0);

    // The submenu keeps the order of creation while the pop-up sorts by name after its two leading
    // rows, so Home is action 1 here but row 2 there.
    sub.actions()[1]->trigger();
    EXPECT_EQ(shown(), 1u);
    EXPECT_EQ(titles(sub), (QStringList{"Work", "Home*"}));
    EXPECT_EQ(popup.currentIndex(), 2);

    // The pop-up, as the user picks from it.
    popup.show();
    popup.setFocus();
    QTest::keyClick(&popup, Qt::Key_Down);  // Home -> Work
    EXPECT_EQ(popup.currentIndex(), 3);
    EXPECT_EQ(notes().arrangedObjects().front()->stringForKey(key::name), "w");
    // QMenu sends this signal just before it opens. The submenu is never shown here, so it is
    // emitted by hand before the check marks are read.
    emit sub.aboutToShow();
    EXPECT_EQ(titles(sub), (QStringList{"Work*", "Home"}));

    QTest::keyClick(&popup, Qt::Key_Home);
    EXPECT_EQ(shown(), 2u);

    // A rebuild after the sheet closed lists the new category.
    category("Admin");
    // The menus take in Admin first, then the binding rebuilds the pop-up. Admin sorts to row 2,
    // ahead of Home.
    menus.synkCategorySubMenu();
    binding.rebuild();
    EXPECT_EQ(items(popup).mid(2), (QStringList{"Admin", "Home", "Work"}));
    EXPECT_EQ(shown(), 2u);
}

TEST(MenuItemValidationOnActions, EnabledTitleAndCheckMark) {
    QAction lock(QStringLiteral("Lock"));
    MenuItemValidation v;
    v.title = "Allow Editing";
    applyMenuItemValidation(lock, v);
    EXPECT_EQ(lock.text(), QStringLiteral("Allow Editing"));
    EXPECT_TRUE(lock.isEnabled());
    EXPECT_FALSE(lock.isCheckable());

    QAction toggle;
    MenuItemValidation c;
    c.checked = true;
    applyMenuItemValidation(toggle, c);
    EXPECT_TRUE(toggle.isChecked());

    QAction remove;
    MenuItemValidation off;
    off.enabled = false;
    applyMenuItemValidation(remove, off);
    EXPECT_FALSE(remove.isEnabled());

    // passedOn outweighs enabled: the action stays enabled, as a new QAction is, although enabled
    // is false.
    MenuItemValidation passed;
    passed.enabled = false;
    passed.passedOn = true;
    QAction other;
    applyMenuItemValidation(other, passed);
    EXPECT_TRUE(other.isEnabled());
}
