// The window used by keyboard alone, as a new user meets it. These also run under a real window
// manager: scripts/wm-check runs KeyboardTest.* in Xvfb with openbox.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>

#include "core/platform/UserDefaults.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/PreferencesWindow.h"
#include "tests/gui/shell/ShellTestSupport.h"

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

// Every action of the window's menus, submenus included, by object name.
std::map<QString, QAction*> menuActions(QMenuBar* bar) {
    std::map<QString, QAction*> out;
    std::vector<QMenu*> menus;
    for (QAction* top : bar->actions())
        if (top->menu()) menus.push_back(top->menu());
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->menu()) menus.push_back(a->menu());
            if (!a->objectName().isEmpty()) out[a->objectName()] = a;
        }
    }
    return out;
}

// Qt leaves Save As, Quit and Preferences without a key when no desktop theme plug-in says
// otherwise (openbox, Xfce, sway; the offscreen platform too): the window gives its own.
TEST_F(KeyboardTest, FileFindAndPreferencesKeysWorkWithoutADesktopTheme) {
    gui::test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    ApplicationShell shell(defaults, controller->platform(), *controller);
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    activate(w);
    selectRow(*w, 0);

    struct Case {
        const char* action;
        const char* keys;
        bool first;  // the key the menu shows
        bool press;  // pressed here (Quit is not)
    };
    const Case cases[] = {
        {"saveDocumentAs", "Ctrl+Shift+S", true, true},
        {"terminate", "Ctrl+Q", true, false},
        {"orderFrontPreferencesPanel", "Ctrl+,", true, true},
        {"findNext", "F3", true, true},
        {"findNext", "Ctrl+G", false, true},
        {"findPrevious", "Shift+F3", true, true},
        {"findPrevious", "Ctrl+Shift+G", false, true},
        {"findAndReplace", "Ctrl+H", true, true},
        {"removeSelectedNotes", "Del", true, false},
        {"showUserGuide", "F1", true, false},
    };
    const std::map<QString, QAction*> actions = menuActions(w->menuBar());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.keys);
        const auto it = actions.find(QString::fromLatin1(c.action));
        ASSERT_NE(it, actions.end());
        QAction* a = it->second;
        const QKeySequence keys(QString::fromLatin1(c.keys));
        EXPECT_TRUE(a->shortcuts().contains(keys));
        if (c.first) {
            EXPECT_EQ(a->shortcut(), keys);
        }
        if (!c.press) continue;
        w->noteView()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == w->noteView(); }));
        QSignalSpy triggered(a, &QAction::triggered);
        press(keys);
        EXPECT_EQ(triggered.count(), 1);
        if (PreferencesWindow& prefs = shell.preferencesWindow(); prefs.isVisible()) prefs.close();
        activate(w);
    }
    // Save As asked for a name.
    EXPECT_EQ(panels.savePanels().size(), 1u);
    delete w;  // its autosave goes before the shell
}

// Text typed at the very start of a note takes the font of the text it goes before, not the
// editor's default: Tab from the search field into the text, type.
TEST_F(KeyboardTest, TypingAtTheStartOfANoteKeepsItsFont) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    activate(w);
    selectRow(*w, 0);
    ASSERT_FALSE(w->noteView()->isReadOnly());
    QTextCursor first(w->noteView()->document());
    first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    ASSERT_FALSE(first.selectedText().isEmpty());
    const QFont before = first.charFormat().font();
    ASSERT_NE(before.family(), w->noteView()->document()->defaultFont().family());

    press(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    ASSERT_EQ(focused(), w->searchField());
    for (int i = 0; i < 5 && focused() != w->noteView(); ++i) press(QKeySequence(Qt::Key_Tab));
    ASSERT_EQ(focused(), w->noteView());
    ASSERT_EQ(w->noteView()->textCursor().position(), 0);
    type(QStringLiteral("New "));
    QTextCursor typed(w->noteView()->document());
    typed.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
    const QFont font = typed.charFormat().font();
    EXPECT_EQ(font.family(), before.family())
        << w->noteView()->document()->defaultFont().family().toStdString();
    EXPECT_EQ(font.pointSizeF(), before.pointSizeF());
    EXPECT_EQ(font.bold(), before.bold());
    EXPECT_TRUE(w->noteView()->toPlainText().startsWith(QStringLiteral("New ")));
}

// Escape in the search field clears the search, as in every Linux application with one; a
// second Escape goes back to the notes.
TEST_F(KeyboardTest, EscapeInTheSearchFieldClearsTheSearch) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    activate(w);
    const int rows = w->tableModel()->rowCount();
    press(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    ASSERT_EQ(focused(), w->searchField());
    type(QStringLiteral("zzzz-not-there"));
    ASSERT_EQ(w->tableModel()->rowCount(), 0);
    ASSERT_TRUE(w->searchInfoBar()->isVisible());

    press(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(w->searchField()->text(), QString());
    EXPECT_EQ(w->tableModel()->rowCount(), rows);
    EXPECT_FALSE(w->searchInfoBar()->isVisible());
    EXPECT_EQ(focused(), w->searchField());
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(focused(), w->noteTable());
}

// Preferences close as any Linux dialog does: Escape, Ctrl+W or its Close button.
TEST_F(KeyboardTest, PreferencesCloseWithEscapeCtrlWOrTheCloseButton) {
    gui::test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    PreferencesWindow prefs(defaults, nullptr, std::vector<std::string>{"DejaVu Sans"});
    auto* close = prefs.findChild<QPushButton*>(QStringLiteral("closePreferences"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->text().isEmpty());
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Escape", [] { press(QKeySequence(Qt::Key_Escape)); }},
        {"Ctrl+W", [] { press(QKeySequence(QStringLiteral("Ctrl+W"))); }},
        {"Close button by keyboard",
         [close] {
             close->setFocus(Qt::TabFocusReason);
             ASSERT_TRUE(QTest::qWaitFor([&] { return close->hasFocus(); }));
             press(QKeySequence(Qt::Key_Space));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        prefs.show();
        prefs.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&prefs));
        // From a control inside a pane, as the user would be.
        prefs.startupActionPopup()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.startupActionPopup()->hasFocus(); }));
        c.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prefs.isVisible(); }));
    }
}

}  // namespace
}  // namespace quillet::test
