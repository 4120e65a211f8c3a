// The window used by keyboard alone, as a new user meets it. These also run under a real window
// manager: scripts/wm-check runs KeyboardTest.* in Xvfb with openbox.

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

#include "core/storage/Records.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

class KeyboardTest : public WindowTest {
  protected:
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Presses `keys` where the focus is, as the user's keyboard does.
    static void press(const QKeySequence& keys) {
        ASSERT_TRUE(focused());
        for (int i = 0; i < keys.count(); ++i)
            QTest::keyClick(focused(), keys[i].key(), keys[i].keyboardModifiers());
        settle();
    }
    static void type(const QString& text) {
        ASSERT_TRUE(focused());
        QTest::keyClicks(focused(), text);
        settle();
    }
    static void activate(MainWindow* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        settle();
    }
};

TEST_F(KeyboardTest, NewNoteTakesTheTypingInItsTitleInAnEmptyDocumentToo) {
    struct Case {
        const char* name;
        bool empty;
    };
    for (const Case c : {Case{"empty", true}, Case{"with notes", false}}) {
        SCOPED_TRACE(c.name);
        MainWindow* w = c.empty ? controller->makeUntitledDocument() : open(copyExample());
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        activate(w);
        // The window starts in the search field.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == w->searchField(); }));
        const int rows = w->tableModel()->rowCount();
        press(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == w->titleField(); }))
            << (focused() ? focused()->objectName().toStdString() : "nothing");
        type(QStringLiteral("Hello"));
        EXPECT_EQ(w->searchField()->text(), QString());
        EXPECT_EQ(w->tableModel()->rowCount(), rows + 1);
        EXPECT_TRUE(w->titleField()->isEnabled());
        EXPECT_EQ(w->titleField()->text(), QStringLiteral("Hello"));
        const RecordArray selected = w->document().noteList.selectedObjects();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected.front()->stringForKey(key::name), std::optional<std::string>("Hello"));
        w->close();
        settle();
    }
}

}  // namespace
}  // namespace quillet::test
