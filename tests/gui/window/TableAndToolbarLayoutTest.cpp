// What the window shows at its default size: long category names are elided (the search field
// stays in the toolbar), the table font preference reaches titles and dates, and the formatting
// bar has room for every control.

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "core/app/AppDefaults.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/Document.h"
#include "gui/category/CategoryPanel.h"
#include "gui/category/DocumentCategories.h"
#include "gui/editor/FormatBar.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

TEST_F(WindowTest, ALongCategoryNameIsElidedAndSearchStaysInTheToolbar) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    const std::string longName(150, 'W');
    ASSERT_FALSE(w->document().document().categories.empty());
    w->document().document().categories.front()->set(key::cat_category, Value::string(longName));
    w->categories().menus().syncCategorySubmenu();
    w->categoryPanel()->refresh();
    settle();
    QToolBar* toolbar = w->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(w->searchField()->isVisible());
    EXPECT_TRUE(toolbar->rect().contains(w->searchField()->geometry()));
    EXPECT_TRUE(w->actionPopup()->isVisible());
    EXPECT_LT(w->actionPopup()->width(), 400);
    EXPECT_LT(w->categoryPanel()->categoryPopup()->width(), 400);
    // The whole name is an item's tooltip.
    QComboBox* popup = w->actionPopup();
    bool tipped = false;
    for (int i = 0; i < popup->count(); ++i)
        tipped = tipped || popup->itemData(i, Qt::ToolTipRole).toString() == QString::fromStdString(longName);
    EXPECT_TRUE(tipped);
}

TEST_F(WindowTest, TheTableFontReachesTitlesAndDatesAndRowsGrow) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    UserDefaults& defaults = w->document().userDefaults();
    // The user's own preference (none: the registered default) is put back afterwards.
    const Value kept = defaults.persistentDomain()->get(std::string(prefs::kTableFontSize));
    defaults.setInteger(prefs::kTableFontSize, 9);
    settle();
    const int rowBefore = w->noteTable()->verticalHeader()->defaultSectionSize();
    EXPECT_EQ(w->noteTable()->font().pointSizeF(), 9);
    defaults.setInteger(prefs::kTableFontSize, 28);
    settle();
    EXPECT_EQ(w->noteTable()->font().pointSizeF(), 28);
    EXPECT_GT(w->noteTable()->verticalHeader()->defaultSectionSize(), rowBefore + 10);
    EXPECT_GE(w->noteTable()->verticalHeader()->defaultSectionSize(),
              QFontMetrics(w->noteTable()->font()).height());
    defaults.setObject(prefs::kTableFontSize, kept);
}

TEST_F(WindowTest, NothingOfTheFormattingBarIsClippedAtTheDefaultSize) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 0);
    w->action("ToggleRuler")->trigger();
    settle();
    FormatBar* bar = w->findChild<FormatBar*>();
    ASSERT_TRUE(bar && bar->isVisible());
    for (QWidget* child : bar->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->parentWidget() != bar) continue;
        SCOPED_TRACE(child->metaObject()->className() + (" " + child->accessibleName().toStdString()));
        EXPECT_GE(child->width(), child->minimumSizeHint().width());
        EXPECT_TRUE(bar->rect().contains(child->geometry()));
    }
    // The alignment buttons show pictures, the theme's or the application's own.
    for (FormatBar::Command c : {FormatBar::Command::AlignLeft, FormatBar::Command::AlignCenter,
                                 FormatBar::Command::AlignRight, FormatBar::Command::Justify})
        EXPECT_FALSE(bar->action(c)->icon().isNull());
}

}  // namespace
}  // namespace quillet::test
