// The search-information bar describes the filter in force, however it was set.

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
    EXPECT_EQ(description(*w), QStringLiteral("category = \"%1\"").arg(first));
    EXPECT_EQ(checkedCategories(*w), QStringList{first});

    // Another category while the bar is up, then a search on top of it.
    show->actions().at(1)->trigger();
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("category = \"%1\"").arg(second));
    QTest::keyClicks(w->searchField(), QStringLiteral("a"));
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("category = \"%1\" and search string = \"a\"").arg(second));

    // "All Categories" in the toolbar pop-up drops the category and keeps the search.
    QComboBox* popup = w->actionPopup();
    popup->setCurrentIndex(0);
    emit popup->activated(0);
    settle();
    EXPECT_EQ(description(*w), QStringLiteral("search string = \"a\""));
    EXPECT_TRUE(checkedCategories(*w).isEmpty());

    // The pop-up's category, then Show All: nothing stays checked.
    const int last = popup->count() - 1;
    popup->setCurrentIndex(last);
    emit popup->activated(last);
    settle();
    EXPECT_EQ(description(*w),
              QStringLiteral("category = \"%1\" and search string = \"a\"").arg(popup->itemText(last)));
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
