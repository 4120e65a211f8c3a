// The user guide names what the application has: every **Menu ▸ Command** it mentions is an item
// of that menu of a document window, and every **Name** pane a pane of the preferences window.
// The guide is also found from the build folder, so Help ▸ Quillet User Guide works there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include "gui/app/DocumentManager.h"
#include "gui/platform/Translations.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/PreferencesWindow.h"
#include "gui/shell/UserGuideWindow.h"
#include "gui/window/MainWindow.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

QString plain(QString text) {
    return text.remove(QLatin1Char('&')).simplified();
}

// The item of `menu` reached by `path` ("Sort Notes", or "Prevent Editing"), submenus included.
bool hasItem(const QMenu& menu, const QString& item) {
    for (QAction* a : menu.actions()) {
        if (plain(a->text()) == item) return true;
        if (a->menu() && hasItem(*a->menu(), item)) return true;
    }
    return false;
}

// What a guide names exists in the window in its language: every **Menu ▸ Item** is an item of
// that menu of a document window (`explanation`, the guide's own example of the form, aside;
// `alternates` are titles a validated item takes, as Prevent Editing / Allow Editing), and each
// pane `pane` finds is a pane of the preferences window.
void expectGuideNamesTheWindowsItems(const QString& guidePath, const QString& explanation,
                                     const QStringList& alternates, const QRegularExpression& pane) {
    QFile file(guidePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Our own guide, read as one line: a name may be wrapped over two.
    const QString guide = QString::fromUtf8(file.readAll()).replace(QLatin1Char('\n'), QLatin1Char(' '));

    test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    ApplicationShell shell(defaults, documents.platform(), documents);
    MainWindow* window = documents.makeUntitledDocument();
    ASSERT_NE(window, nullptr);
    window->updateActions();

    static const QRegularExpression menuItem(QStringLiteral("\\*\\*([^*▸]+) ▸ ([^*]+)\\*\\*"));
    int items = 0;
    for (auto it = menuItem.globalMatch(guide); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString menuName = m.captured(1).simplified();
        const QString item = m.captured(2).simplified();
        if (menuName == explanation) continue;
        ++items;
        const QMenu* menu = nullptr;
        for (QAction* a : window->menuBar()->actions())
            if (a->menu() && plain(a->text()) == menuName) menu = a->menu();
        ASSERT_TRUE(menu) << menuName.toStdString();
        EXPECT_TRUE(hasItem(*menu, item) || alternates.contains(item))
            << menuName.toStdString() << " ▸ " << item.toStdString();
    }
    EXPECT_GT(items, 30);

    QStringList panes;
    for (const QAction* a : shell.preferencesWindow().paneToolBar()->actions()) panes << plain(a->text());
    int named = 0;
    for (auto it = pane.globalMatch(guide); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name == QStringLiteral("Name")) continue;
        ++named;
        EXPECT_TRUE(panes.contains(name)) << name.toStdString() << " in " << panes.join(", ").toStdString();
    }
    EXPECT_EQ(named, 5);
    delete window;
}

TEST(UserGuide, EveryMenuItemAndPaneItNamesExists) {
    expectGuideNamesTheWindowsItems(QStringLiteral(QUILLET_EXAMPLES_DIR "/../docs/user-guide.md"),
                                    QStringLiteral("Menu"), {QStringLiteral("Allow Editing")},
                                    QRegularExpression(QStringLiteral("\\*\\*(\\w+)\\*\\* pane")));
}

// The German guide names the German window's menus, items and panes.
TEST(UserGuide, TheGermanGuideNamesTheGermanWindowsItems) {
    ASSERT_TRUE(installTranslations(QLocale(QStringLiteral("de_DE"))));
    expectGuideNamesTheWindowsItems(QStringLiteral(QUILLET_EXAMPLES_DIR "/../docs/user-guide.de.md"),
                                    QStringLiteral("Menü"), {QStringLiteral("Bearbeiten erlauben")},
                                    QRegularExpression(QStringLiteral("Bereich \\*\\*(\\w+)\\*\\*")));
    installTranslations(QLocale(QLocale::English));
}

TEST(UserGuide, TheBuiltProgramFindsTheGuideBesideIt) {
    // The program in the build folder looks in its ../share/quillet, as an installed one does.
    const QString app = QStringLiteral(QUILLET_APP_PATH);
    const QString guide =
        QFileInfo(app).absolutePath() + QStringLiteral("/../share/quillet/Quillet 4 User Guide.pdf");
    EXPECT_TRUE(QFileInfo::exists(guide)) << guide.toStdString();
}

// F1 shows the guide in a window of Quillet's own, whatever PDF viewer the desktop has: in the
// session's language, searchable from the keyboard, closed by Escape.
TEST(UserGuide, F1ShowsTheGuideInAWindowOfItsOwnSearchableAndInTheSessionsLanguage) {
    test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    ApplicationShell shell(defaults, documents.platform(), documents);
    MainWindow* window = documents.makeUntitledDocument();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F1);
    UserGuideWindow& guide = shell.userGuideWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide.isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&guide));
    const QString text = guide.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Quillet 4 User Guide"))) << text.left(80).toStdString();
    // Rendered, not shown as Markdown: the key table is a table.
    EXPECT_FALSE(text.contains(QStringLiteral("|---|")));
    EXPECT_FALSE(text.contains(QStringLiteral("**")));

    EXPECT_EQ(QApplication::focusWidget(), guide.searchField());
    QTest::keyClicks(guide.searchField(), QStringLiteral("journal"));
    EXPECT_EQ(guide.browser()->textCursor().selectedText().toLower(), QStringLiteral("journal"));
    const int first = guide.browser()->textCursor().position();
    QTest::keyClick(guide.searchField(), Qt::Key_F3);
    EXPECT_GT(guide.browser()->textCursor().position(), first);
    QTest::keyClick(guide.searchField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(guide.browser()->textCursor().position(), first);
    QTest::keyClicks(guide.searchField(), QStringLiteral("qqqq"));
    EXPECT_FALSE(guide.searchStatus()->text().isEmpty()) << "not found is said";
    // Escape clears the search, a second one closes the window.
    QTest::keyClick(guide.searchField(), Qt::Key_Escape);
    EXPECT_EQ(guide.searchField()->text(), QString());
    EXPECT_TRUE(guide.isVisible());
    QTest::keyClick(guide.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(guide.isVisible());
    // Printing goes through the PDF.
    ASSERT_NE(guide.openPdfButton(), nullptr);
    delete window;

    struct Case {
        const char* locale;
        const char* page;
        const char* heading;
    };
    const Case cases[] = {{"de_DE", ":/guide/user-guide.de.html", "Quillet 4 Benutzerhandbuch"},
                          {"de_AT", ":/guide/user-guide.de.html", "Quillet 4 Benutzerhandbuch"},
                          {"en_GB", ":/guide/user-guide.html", "Quillet 4 User Guide"},
                          {"fr_FR", ":/guide/user-guide.html", "Quillet 4 User Guide"}};
    for (const Case& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(UserGuideWindow::pageFor(locale), QString::fromLatin1(c.page)) << c.locale;
        UserGuideWindow localized({}, locale);
        EXPECT_TRUE(localized.browser()->toPlainText().startsWith(QString::fromUtf8(c.heading))) << c.locale;
    }
}

}  // namespace
