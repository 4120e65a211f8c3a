// A column switch toggled through the accessibility interface does what a click does.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

TEST_F(WindowTest, AColumnSwitchPressedByAScreenReaderShowsTheColumn) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    const QHeaderView* header = w->noteTable()->horizontalHeader();
    QToolButton* created = w->columnSegment(1);
    // The expectations are written against the starting state, so the test holds whether the
    // example document shows or hides this column.
    const bool wasHidden = header->isSectionHidden(NoteTableModel::CreationDateColumn);
    ASSERT_EQ(created->isChecked(), !wasHidden);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(created);
    ASSERT_TRUE(button && button->actionInterface());
    EXPECT_EQ(button->text(QAccessible::Name), "Creation date column");

    button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_EQ(created->isChecked(), wasHidden);
    EXPECT_EQ(header->isSectionHidden(NoteTableModel::CreationDateColumn), !wasHidden);
    // The menu action's check mark is compared only after this refresh, while the button and the
    // header are checked straight after the toggle.
    w->updateActions();
    EXPECT_EQ(w->action("toggleDataCreationVisibility")->isChecked(), wasHidden);
    EXPECT_TRUE(w->document().document().isDocumentEdited());

    // Pressed (an animated click), back again.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // An animated click releases the button from a timer, after doAction has returned, so the
    // checked state has to be waited for. The second change must bring button, header and menu
    // action back to where they began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return created->isChecked() == !wasHidden; }));
    settle();
    EXPECT_EQ(header->isSectionHidden(NoteTableModel::CreationDateColumn), wasHidden);
    w->updateActions();
    EXPECT_EQ(w->action("toggleDataCreationVisibility")->isChecked(), !wasHidden);
}

}  // namespace
}  // namespace quillet::test
