// The category panel, menus and sheet as the document window mounts them.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/storage/Records.h"
#include "gui/category/CategoryPanel.h"
#include "gui/category/CategorySheetDialog.h"
#include "gui/category/DocumentCategories.h"
#include "gui/window/CategoryLabelDelegate.h"
#include "gui/window/CategoryView.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Searches the window's descendants at any depth and returns the first match, or null. Pass the
// title without its ampersand, since the mnemonic marker is stripped before comparing.
QMenu* menuTitled(QWidget& w, const QString& title) {
    for (QMenu* m : w.findChildren<QMenu*>())
        if (QString(m->title()).remove(QLatin1Char('&')) == title) return m;  // mnemonics aside
    return nullptr;
}

QStringList texts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << a->text();
    return out;
}

// `from` leaves out fixed entries at the top of a pop-up; a value past the end gives an empty
// list.
QStringList items(const QComboBox& box, int from = 0) {
    QStringList out;
    for (int i = from; i < box.count(); ++i) out << box.itemText(i);
    return out;
}

// Runs one window through filtering, renaming a category in the sheet and saving. The steps build
// on each other: the rename relies on the list order checked first, and the file check on the
// rename.
TEST_F(WindowTest, CategoryPanelMenusAndPopUpAreMountedAndFollowTheSheet) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    gui::CategoryPanel* panel = w->categoryPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), w->noteTable()->parentWidget()) << "in the note table's pane";
    // Both positions are relative to the parent, so they compare only because the two widgets
    // share one.
    EXPECT_GT(panel->geometry().top(), w->noteTable()->geometry().top());

    // This pointer is read again after the sheet closes, so the window has to refill the same
    // menu, not replace it.
    QMenu* submenu = menuTitled(*w, QStringLiteral("Show Category"));
    ASSERT_TRUE(submenu);
    EXPECT_EQ(texts(*submenu), (QStringList{"Work", "Personal", "Ideas"}));
    ASSERT_TRUE(w->actionPopup());
    EXPECT_EQ(w->actionPopup()->itemText(0), QStringLiteral("All Categories"));
    // The pop-up sorts by name after its two fixed items, while the submenu and the panel keep the
    // document's order.
    EXPECT_EQ(items(*w->actionPopup(), 2), (QStringList{"Ideas", "Personal", "Work"}));
    EXPECT_EQ(items(*panel->categoryPopup()), (QStringList{"Work", "Personal", "Ideas"}));

    // Filtering through the submenu, and back through the search bar's Show All.
    submenu->actions().at(0)->trigger();
    settle();
    EXPECT_EQ(titles(*w).size(), 2);
    EXPECT_EQ(w->actionPopup()->currentText(), QStringLiteral("Work"));
    w->document().noteFilter.showAllAndResetFilter();
    settle();
    EXPECT_EQ(titles(*w).size(), 4);
    EXPECT_EQ(w->actionPopup()->currentIndex(), 0);

    // Edit Categories… opens the sheet on the window; a new name shows in the note table at once.
    QAction* edit = w->action(QStringLiteral("editCategoriesSheet"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    edit->trigger();
    gui::CategorySheetDialog* sheet = w->categories().sheetDialog();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), w);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTableView* table = sheet->table();
    // Row 2 is the third category, Ideas, in the document's order.
    const QModelIndex ideas = table->model()->index(2, 0);
    table->setCurrentIndex(ideas);
    table->edit(ideas);
    // Null unless the cell really is being edited.
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(ideas));
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Books");
    QStringList shown;
    for (int r = 0; r < w->tableModel()->rowCount(); ++r)
        shown << w->tableModel()
                     ->index(r, NoteTableModel::CategoryColumn)
                     .data(gui::CategoryNameRole)
                     .toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Books"))) << shown.join(',').toStdString();
    // The name is still being typed: the note table shows it already, but the submenu keeps the
    // old one until the edit is committed and the sheet closed.
    EXPECT_EQ(texts(*submenu), (QStringList{"Work", "Personal", "Ideas"}));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(texts(*submenu), (QStringList{"Work", "Personal", "Books"}));
    // Books sorts first, the place Ideas had.
    EXPECT_EQ(items(*w->actionPopup(), 2), (QStringList{"Books", "Personal", "Work"}));

    ASSERT_TRUE(saveAndWait(*w));
    auto core = readWithCore(w->filePath());
    ASSERT_EQ(core->document().categories.size(), 3u);
    // Still the third entry, so the category was renamed in place and not removed and added again.
    EXPECT_EQ(core->document().categories[2]->stringForKey(key::cat_category), "Books");
}

}  // namespace
}  // namespace quillet::test
