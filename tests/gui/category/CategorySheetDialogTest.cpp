/*
 * Drives the category sheet through its real widgets with clicks and keys, then checks the same
 * change in several places: the category records, the table's cells, the menus and a saved copy of
 * the document. Edits to names and colours reach the records at once, while the menus keep their
 * old titles until the sheet closes, so the order of checks around closing matters. The tests
 * start from the categories Work, Home and Admin, in that order, and find rows by that position.
 * Work that adding or removing leaves on the queue has to be run before its result is checked.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "core/storage/ColorConversion.h"
#include "core/window/LabelDrawer.h"
#include "gui/category/CategoryTable.h"
#include "gui/category/ColorSwatchButton.h"
#include "tests/gui/category/CategoryUiFixture.h"
#include "tests/gui/platform/TopLevel.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::gui::test::CategoryUi;
using quillet::gui::test::visibleTopLevel;

namespace {

using Role = CategorySheet::ColorRole;

class CategorySheetDialogTest : public CategoryUi {
  protected:
    // Looked up through the dialog on each call, so the sheet has to be open before this is used.
    QTableView& table() { return *sheetDialog().table(); }

    // Starts editing the name in `row` with the edit key and answers the editor.
    QLineEdit* editName(int row) {
        table().setFocus();
        const QModelIndex cell = table().model()->index(row, 0);
        // The edit key acts on the current cell, so the cell has to be made current before F2 is
        // sent.
        table().setCurrentIndex(cell);
        QTest::keyClick(&table(), Qt::Key_F2);
        // While a cell is being edited, indexWidget() returns its editor. The result is null when
        // F2 opened none, which is why callers assert on it first.
        return qobject_cast<QLineEdit*>(table().indexWidget(cell));
    }

    // A category without a stored colour gives a colour with alpha 0. The expected colours in
    // these tests have alpha 1, so a missing entry can't pass for a match, not even for black.
    Color storedColor(const RecordPtr& category, std::string_view key) {
        RecordPtr map = category->get(key).asRecord();
        return map ? ColorConversion::colorFromDict(*map) : Color{0, 0, 0, 0};
    }
};

}  // namespace

TEST_F(CategorySheetDialogTest, IsWindowModalOnTheWindowAndListsTheCategoriesAsLabels) {
    QTest::mouseClick(panel->editButton(), Qt::LeftButton);
    CategorySheetDialog& dialog = sheetDialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(categories->sheet().isSheetOpen());
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);

    QAbstractItemModel& model = *table().model();
    ASSERT_EQ(model.rowCount(), 3);
    const char* names[] = {"Work", "Home", "Admin"};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex cell = model.index(row, 0);
        EXPECT_EQ(cell.data(CategoryNameRole).toString(), QString::fromUtf8(names[row]));
        // The default category colours: light grey with white text.
        EXPECT_EQ(cell.data(CategoryBackColorRole).value<QColor>().rgb(), qRgb(191, 191, 191));
        EXPECT_EQ(cell.data(CategoryTextColorRole).value<QColor>().rgb(), qRgb(255, 255, 255));
    }
    EXPECT_TRUE(qobject_cast<CategoryLabelDelegate*>(table().itemDelegate()));

    // The selected category's colours are on the buttons.
    table().selectRow(1);
    EXPECT_EQ(doc->categoryList.selectionIndex(), 1u);
    EXPECT_EQ(dialog.colorButton(Role::Background)->color().rgb(), qRgb(191, 191, 191));
    EXPECT_EQ(dialog.colorButton(Role::Text)->color().rgb(), qRgb(255, 255, 255));
    // A click below the last row keeps a category selected.
    table().clearSelection();
    // Clearing the view's selection must not reach the list as "nothing selected": the list stays
    // on row 1 and the table has one selected row again.
    EXPECT_EQ(doc->categoryList.selectionIndex(), 1u);
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(categories->sheet().isSheetOpen());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(doc->document().isDocumentEdited()) << "looking at the categories changes nothing";
}

TEST_F(CategorySheetDialogTest, ANameTypedInPlaceShowsAtOnceAndIsSaved) {
    RecordPtr note = addNote("Groceries", home);
    // Adding the note may have marked the document as edited. Clearing that here means the later
    // check can only pass because of the typing.
    doc->document().updateChangeCount(ChangeType::Cleared);
    openSheet();
    QLineEdit* editor = editName(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Home"));

    // With the whole name selected, the first key replaces it instead of adding to "Home".
    editor->selectAll();
    const int before = columnRedraws;
    QTest::keyClicks(editor, "Family");
    EXPECT_EQ(home->stringForKey(key::cat_category), "Family");
    // Six letters, so at least six redraws; more than one per key is allowed.
    EXPECT_GE(columnRedraws - before, 6) << "the note table's category column follows every keystroke";
    EXPECT_EQ(labelContentForNote(*note).text, "Family");
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // Typing in the middle keeps the cursor where it is.
    QTest::keyClick(editor, Qt::Key_Home);
    // If writing each key back to the record moved the cursor to the end, this would give
    // "MFamilyy " instead of "My Family".
    QTest::keyClicks(editor, "My ");
    EXPECT_EQ(editor->text(), QStringLiteral("My Family"));
    EXPECT_EQ(home->stringForKey(key::cat_category), "My Family");
    EXPECT_EQ(table().model()->index(1, 0).data(CategoryNameRole).toString(), QStringLiteral("My Family"));

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(sheetDialog().isVisible()) << "Return ends the editing, not the sheet";
    EXPECT_EQ(home->stringForKey(key::cat_category), "My Family");
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Home", "Admin"}))
        << "the menus follow when the sheet closes";

    QTest::mouseClick(sheetDialog().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheetDialog().isVisible());
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "My Family", "Admin"}));
    // This popup lists the categories alphabetically, while the submenu keeps the order of the
    // list, so the two expected orders differ.
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"Admin", "My Family", "Work"}));

    auto copy = saved();
    EXPECT_EQ(namesOf(copy->document().categories), (std::vector<std::string>{"Work", "My Family", "Admin"}));
    ASSERT_EQ(copy->document().notes.size(), 1u);
    // Only the category was renamed, yet the note's label in the saved copy has to show the new
    // name.
    EXPECT_EQ(labelContentForNote(*copy->document().notes[0]).text, "My Family");
}

TEST_F(CategorySheetDialogTest, EscapeWhileEditingPutsTheNameBackAsItWas) {
    RecordPtr unnamed = doc->categoryList.addWithName("x");
    // Leaves a category with no name entry at all, in row 3 after the three existing ones.
    unnamed->remove(key::cat_category);
    struct Case {
        int row;
        std::optional<std::string> before;
    };
    // Row 3 covers a name that was never there: Escape has to take the entry away again, not leave
    // an empty string behind.
    const Case cases[] = {{1, "Home"}, {3, std::nullopt}};
    openSheet();
    for (const auto& c : cases) {
        QLineEdit* editor = editName(c.row);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "Typo");
        RecordPtr category = doc->categoryList.arrangedObjects()[static_cast<std::size_t>(c.row)];
        // The typed text is already in the record at this point, so Escape has something to undo.
        EXPECT_NE(category->stringForKey(key::cat_category), c.before);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(category->stringForKey(key::cat_category), c.before) << c.row;
        EXPECT_EQ(category->contains(key::cat_category), c.before.has_value());
        EXPECT_TRUE(sheetDialog().isVisible()) << "the first Escape only ends the editing";
    }
    // With no editor open any more, the same key now closes the sheet.
    QTest::keyClick(&sheetDialog(), Qt::Key_Escape);
    EXPECT_FALSE(sheetDialog().isVisible());
}

TEST_F(CategorySheetDialogTest, ColourButtonsChangeTheSelectedCategoryLiveAndCancelPutsItBack) {
    openSheet();
    table().selectRow(0);
    ColorSwatchButton* back = sheetDialog().colorButton(Role::Background);
    ColorSwatchButton* text = sheetDialog().colorButton(Role::Text);

    // Sets the colour straight on the button, without the picker. A component of 255 is stored as
    // 1, so this red reads back as 1, 0, 0, 1.
    back->applyColor(QColor(255, 0, 0));
    EXPECT_EQ(storedColor(work, key::cat_backColor), (Color{1, 0, 0, 1}));
    // The untouched default of 0.75 is the same grey that shows as 191 in the table, since 0.75 of
    // 255 is 191.25.
    EXPECT_EQ(storedColor(home, key::cat_backColor), (Color{0.75, 0.75, 0.75, 1})) << "only the selected one";
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_GT(columnRedraws, 0);
    EXPECT_EQ(table().model()->index(0, 0).data(CategoryBackColorRole).value<QColor>().rgb(),
              qRgb(255, 0, 0));

    // Through the colour dialog: every colour chosen applies at once; OK keeps the last.
    QTest::mouseClick(text, Qt::LeftButton);
    QColorDialog* picker = visibleTopLevel<QColorDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->currentColor().rgb(), qRgb(255, 255, 255));
    picker->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(storedColor(work, key::cat_textColor), (Color{0, 0, 1, 1})) << "live, before OK";
    picker->accept();
    // Carries out deletions put off with deleteLater now, so that the next search for a visible
    // picker can't come upon this one. The old pointer is not used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(storedColor(work, key::cat_textColor), (Color{0, 0, 1, 1}));
    EXPECT_EQ(text->color().rgb(), qRgb(0, 0, 255));

    // Cancel puts back the colour exactly as it was stored.
    const Value kept = work->get(key::cat_textColor);
    QTest::mouseClick(text, Qt::LeftButton);
    picker = visibleTopLevel<QColorDialog>();
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(QColor(0, 255, 0));
    // The green has to be in the record before the cancel, or the check that it was put back would
    // prove nothing.
    EXPECT_EQ(storedColor(work, key::cat_textColor), (Color{0, 1, 0, 1}));
    picker->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compares the stored value itself, not just the colour that storedColor reads out of it.
    EXPECT_TRUE(work->get(key::cat_textColor) == kept);
    EXPECT_EQ(text->color().rgb(), qRgb(0, 0, 255));

    QTest::keyClick(&sheetDialog(), Qt::Key_Escape);
    auto copy = saved();
    RecordPtr savedWork = copy->document().categories.at(0);
    EXPECT_EQ(storedColor(savedWork, key::cat_backColor), (Color{1, 0, 0, 1}));
    // The saved text colour is the blue accepted with OK; the cancelled green must leave no trace
    // in the file.
    EXPECT_EQ(storedColor(savedWork, key::cat_textColor), (Color{0, 0, 1, 1}));
}

TEST_F(CategorySheetDialogTest, AddShowsInTheMenusOnlyOnceTheSheetCloses) {
    openSheet();
    QTest::mouseClick(sheetDialog().addButton(), Qt::LeftButton);
    // Runs the work the click put on the queue before the new row is looked for.
    runQueue();
    ASSERT_EQ(table().model()->rowCount(), 4);
    EXPECT_EQ(table().model()->index(3, 0).data(CategoryNameRole).toString(), QStringLiteral("Generic"));
    EXPECT_EQ(doc->categoryList.selectionIndex(), 3u);
    // value(0) gives an invalid index with row -1 when nothing is selected, so an empty selection
    // fails the check instead of reading past the end.
    EXPECT_EQ(table().selectionModel()->selectedRows().value(0).row(), 3);
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Home", "Admin"}));
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"Admin", "Home", "Work"}));

    QTest::keyClick(&sheetDialog(), Qt::Key_Escape);
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Home", "Admin", "Generic"}));
    // Generic comes last in the submenu but second here, between Admin and Home, because this
    // popup is alphabetical.
    EXPECT_EQ(actionPopupCategoryTitles(), (std::vector<std::string>{"Admin", "Generic", "Home", "Work"}));
    EXPECT_EQ(filingPopupTitles(), (std::vector<std::string>{"Work", "Home", "Admin", "Generic"}));
    EXPECT_EQ(namesOf(saved()->document().categories),
              (std::vector<std::string>{"Work", "Home", "Admin", "Generic"}));
}

// "+" opens the new row's name for typing: Return keeps the name typed and the sheet open,
// Escape keeps the name it was made with.
TEST_F(CategorySheetDialogTest, ANewCategoryIsNamedAsItIsMade) {
    openSheet();
    struct Case {
        const char* typed;
        Qt::Key end;
        const char* name;
    };
    // Typing "Oops" and then Escape must leave "Generic", the name the category got when it was
    // added.
    const Case cases[] = {{"Travel", Qt::Key_Return, "Travel"}, {"Oops", Qt::Key_Escape, "Generic"}};
    int rows = table().model()->rowCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // By keyboard: the add button has the focus and Space presses it.
        sheetDialog().addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheetDialog().addButton(), Qt::Key_Space);
        runQueue();
        ASSERT_EQ(table().model()->rowCount(), ++rows);
        const QModelIndex cell = table().model()->index(rows - 1, 0);
        // The editor is fetched without pressing F2, unlike in editName(), because adding the row
        // has to open it by itself.
        auto* editor = qobject_cast<QLineEdit*>(table().indexWidget(cell));
        ASSERT_NE(editor, nullptr) << "the new row opens in its name editor";
        // Focus may arrive only after some events, so the test waits for it before typing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.end);
        EXPECT_TRUE(sheetDialog().isVisible());
        // The editor goes away through the event loop, so this polls until the cell has no widget
        // left. The next round then starts without an open editor.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !table().indexWidget(cell); })) << "the editing ended";
        // A new category goes to the end of the list, so back() is the one made in this round.
        EXPECT_EQ(doc->categoryList.arrangedObjects().back()->stringForKey(key::cat_category),
                  std::optional<std::string>(c.name));
    }
    QTest::keyClick(&sheetDialog(), Qt::Key_Escape);
    EXPECT_FALSE(sheetDialog().isVisible());
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work", "Home", "Admin", "Travel", "Generic"}));
}

TEST_F(CategorySheetDialogTest, RemoveTakesTheSelectedCategoryOutWithoutTouchingItsNotes) {
    struct Case {
        const char* name;
        int notes;
    };
    // One category with notes and one without, because neither may bring up a question.
    const Case cases[] = {{"Home", 2}, {"Admin", 0}};
    RecordArray homeNotes{addNote("one", home), addNote("two", home)};
    openSheet();
    // Mirrors the names that should remain, and the row to select is worked out from it. Home is
    // at row 1, and once it is gone Admin is at row 1 too.
    std::vector<std::string> left{"Work", "Home", "Admin"};
    for (const auto& c : cases) {
        const auto at = std::find(left.begin(), left.end(), c.name);
        table().selectRow(static_cast<int>(at - left.begin()));
        QTest::mouseClick(sheetDialog().removeButton(), Qt::LeftButton);
        // Erasing makes the iterator invalid, so the row number is taken from it first.
        left.erase(at);
        EXPECT_EQ(visibleTopLevel<QMessageBox>(), nullptr) << "removing asks nothing: " << c.name;
        EXPECT_EQ(namesOf(doc->categoryList.arrangedObjects()), left);
        EXPECT_EQ(table().model()->rowCount(), static_cast<int>(left.size()));
    }
    // The notes keep their category and its label until they are filed elsewhere.
    for (const auto& note : homeNotes) EXPECT_EQ(labelContentForNote(*note).text, "Home");
    EXPECT_EQ(doc->document().notes.size(), 2u);

    QTest::keyClick(&sheetDialog(), Qt::Key_Escape);
    EXPECT_EQ(subMenuTitles(), (std::vector<std::string>{"Work"}));
    auto copy = saved();
    EXPECT_EQ(namesOf(copy->document().categories), (std::vector<std::string>{"Work"}));
    // Both notes are saved as well, although the category they were filed under is no longer in
    // the list.
    EXPECT_EQ(copy->document().notes.size(), 2u);
}

TEST_F(CategorySheetDialogTest, RemovingTheLastCategoryLeavesADefaultOne) {
    openSheet();
    // No row is selected between the clicks: after each removal another category has to be
    // selected by itself, or the next click would have nothing to remove.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(sheetDialog().removeButton(), Qt::LeftButton);
    // The default category is checked after the queue has run, and its row has to be selected, so
    // the remove button and the colour buttons still have a category to act on.
    runQueue();
    EXPECT_EQ(namesOf(doc->document().categories), (std::vector<std::string>{"Generic"}));
    ASSERT_EQ(table().model()->rowCount(), 1);
    EXPECT_EQ(table().selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_TRUE(sheetDialog().removeButton()->isEnabled());
    EXPECT_EQ(sheetDialog().colorButton(Role::Background)->color().rgb(), qRgb(191, 191, 191));
}
