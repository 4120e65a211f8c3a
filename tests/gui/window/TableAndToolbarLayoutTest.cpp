// What the window shows at its default size: long category names are elided (the search field
// stays in the toolbar), the table font preference reaches titles and dates, and the formatting
// bar has room for every control.

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "core/app/AppDefaults.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/Document.h"
#include "core/storage/Records.h"
#include "core/util/CivilDate.h"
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

// The dates fit their columns at the default size, in English and German and with a larger
// table font, headers included (their sort arrow too). Also run by scripts/wm-check.
TEST_F(WindowTest, DateColumnsFitTheirDatesAtTheDefaultSizeAndWithTheTableFont) {
    const QLocale kept;
    struct Case {
        const char* locale;
        int fontSize;  // 0: the registered default
    };
    for (const Case c : {Case{"en_US", 0}, Case{"en_GB", 0}, Case{"de_DE", 0}, Case{"en_GB", 16}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.fontSize));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        MainWindow* w = controller->makeUntitledDocument();
        ASSERT_TRUE(w);
        UserDefaults& defaults = w->document().userDefaults();
        const Value keptSize = defaults.persistentDomain()->get(std::string(prefs::kTableFontSize));
        if (c.fontSize) defaults.setInteger(prefs::kTableFontSize, c.fontSize);
        // Notes of the widest dates: two-digit days and months, every month name.
        for (int month = 1; month <= 12; ++month) {
            w->action("addNewNote")->trigger();
            settle();
            const QDateTime when(QDate(2027, month, 28), QTime(23, 58));
            const RecordPtr note = w->document().noteList.arrangedObjects().back();
            const Value date = Value::date(double(when.toSecsSinceEpoch()) - kSecondsFrom1970To2001);
            note->set(key::creationDate, date);
            note->set(key::modificationDate, date);
        }
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        settle();
        QTableView* table = w->noteTable();
        const QFontMetrics fm(table->font());
        for (int column :
             {int(NoteTableModel::CreationDateColumn), int(NoteTableModel::ModificationDateColumn)}) {
            const int width = table->horizontalHeader()->sectionSize(column);
            const QString header =
                w->tableModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_GE(width, QFontMetrics(table->horizontalHeader()->font()).horizontalAdvance(header) + 24)
                << header.toStdString();
            for (int row = 0; row < w->tableModel()->rowCount(); ++row) {
                const QString text = w->tableModel()->index(row, column).data().toString();
                ASSERT_FALSE(text.isEmpty());
                EXPECT_GE(width, fm.horizontalAdvance(text) + 8) << text.toStdString();
            }
            // Inside the pane: no column runs past the table's edge at the default size (on a
            // screen with room for it: scripts/wm-check's 1600x1000).
            if (!c.fontSize && w->screen()->availableGeometry().width() >= 1200) {
                const QHeaderView* h = table->horizontalHeader();
                EXPECT_LE(h->sectionPosition(NoteTableModel::ModificationDateColumn) +
                              h->sectionSize(NoteTableModel::ModificationDateColumn),
                          table->viewport()->width());
            }
        }
        defaults.setObject(prefs::kTableFontSize, keptSize);
        w->document().document().updateChangeCount(ChangeType::Cleared);
        w->close();
        settle();
    }
    QLocale::setDefault(kept);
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
