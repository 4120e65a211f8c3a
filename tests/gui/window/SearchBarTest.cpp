// The search-information bar describes the filter in force, however it was set: a sentence with
// the count of notes shown; the filter's own description stays as the model has it.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

QString description(const MainWindow& w) {
    return w.searchInfoBar()->findChild<QLabel*>()->text().trimmed();
}

// "3 notes", "One note": how the bar counts the rows the table shows.
QString shown(const MainWindow& w) {
    const int rows = w.tableModel()->rowCount();
    return rows == 1 ? QStringLiteral("One note") : QStringLiteral("%1 notes").arg(rows);
}

QStringList checkedCategories(const MainWindow& w) {
    QStringList out;
    for (const QAction* a : w.findChild<QMenu*>(QStringLiteral("categorySubMenu"))->actions())
        if (a->isChecked()) out << a->text();
    return out;
}

TEST_F(WindowTest, TheSearchBarDescribesTheCategoryFilterInForce) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    QMenu* show = w->findChild<QMenu*>(QStringLiteral("categorySubMenu"));
    ASSERT_TRUE(show);
    ASSERT_GE(show->actions().size(), 2);
    const QString first = show->actions().at(0)->text();
    const QString second = show->actions().at(1)->text();

    show->actions().at(0)->trigger();
    settle();
    EXPECT_TRUE(w->searchInfoBar()->isVisible());
    EXPECT_EQ(description(*w), QStringLiteral("%1 in “%2”").arg(shown(*w), first));
    EXPECT_EQ(w->document().noteFilter.usedFilterDisplay(),
              QStringLiteral(" category = \"%1\"").arg(first).toStdString());
    EXPECT_EQ(checkedCategories(*w), QStringList{first});

    // Another category while the bar is up, then a search on top of it.
    show->actions().at(1)->trigger();
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("%1 in “%2”").arg(shown(*w), second));
    QTest::keyClicks(w->searchField(), QStringLiteral("a"));
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("%1 in “%2” containing “a”").arg(shown(*w), second));
    EXPECT_EQ(w->document().noteFilter.usedFilterDisplay(),
              QStringLiteral(" category = \"%1\" and search string = \"a\"").arg(second).toStdString());
    // A search nothing matches says so.
    QTest::keyClicks(w->searchField(), QStringLiteral("qqqq"));
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("No notes in “%1” contain “aqqqq”").arg(second));
    for (int i = 0; i < 4; ++i) QTest::keyClick(w->searchField(), Qt::Key_Backspace);
    settle();

    // "All Categories" in the toolbar pop-up drops the category and keeps the search.
    QComboBox* popup = w->actionPopup();
    popup->setCurrentIndex(0);
    emit popup->activated(0);
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("%1 containing “a”").arg(shown(*w)));
    EXPECT_TRUE(checkedCategories(*w).isEmpty());

    // The pop-up's category, then Show All: nothing stays checked.
    const int last = popup->count() - 1;
    popup->setCurrentIndex(last);
    emit popup->activated(last);
    settle();
    EXPECT_EQ(description(*w),
              QStringLiteral("%1 in “%2” containing “a”").arg(shown(*w), popup->itemText(last)));
    // A note added under the filter is counted at once.
    const int before = w->tableModel()->rowCount();
    ASSERT_GT(before, 0);
    selectRow(*w, 0);
    w->action("duplicateNote")->trigger();
    settle();
    ASSERT_EQ(w->tableModel()->rowCount(), before + 1);
    EXPECT_EQ(description(*w),
              QStringLiteral("%1 in “%2” containing “a”").arg(shown(*w), popup->itemText(last)));
    QToolButton* showAll = nullptr;
    for (QToolButton* b : w->searchInfoBar()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Show All")) showAll = b;
    ASSERT_TRUE(showAll);
    showAll->click();
    settle();
    EXPECT_FALSE(w->searchInfoBar()->isVisible());
    EXPECT_TRUE(checkedCategories(*w).isEmpty());
    EXPECT_EQ(w->actionPopup()->currentIndex(), 0);
}

}  // namespace
}  // namespace quillet::test
