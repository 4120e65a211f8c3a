// The user guide names what the application has: every **Menu ▸ Command** it mentions is an item
// of that menu of a document window, and every **Name** pane a pane of the preferences window.
// The guide is also found from the build folder, so Help ▸ Quillet User Guide works there.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>

#include "gui/app/DocumentManager.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/PreferencesWindow.h"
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

TEST(UserGuide, EveryMenuItemAndPaneItNamesExists) {
    QFile file(QStringLiteral(QUILLET_EXAMPLES_DIR "/../docs/user-guide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll()).replace(QLatin1Char('\n'), QLatin1Char(' '));

    test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    DocumentManager documents;
    ApplicationShell shell(defaults, documents.platform(), documents);
    MainWindow* window = documents.makeUntitledDocument();
    ASSERT_NE(window, nullptr);
    window->updateActions();

    // Titles a validated item takes (Prevent Editing / Allow Editing) count too.
    const QStringList alternates = {QStringLiteral("Allow Editing")};
    static const QRegularExpression menuItem(QStringLiteral("\\*\\*([^*▸]+) ▸ ([^*]+)\\*\\*"));
    int items = 0;
    for (auto it = menuItem.globalMatch(guide); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString menuName = m.captured(1).simplified();
        const QString item = m.captured(2).simplified();
        if (menuName == QStringLiteral("Menu")) continue;  // the guide's own explanation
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
    static const QRegularExpression pane(QStringLiteral("\\*\\*(\\w+)\\*\\* pane"));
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

TEST(UserGuide, TheBuiltProgramFindsTheGuideBesideIt) {
    // The program in the build folder looks in its ../share/quillet, as an installed one does.
    const QString app = QStringLiteral(QUILLET_APP_PATH);
    const QString guide =
        QFileInfo(app).absolutePath() + QStringLiteral("/../share/quillet/Quillet 4 User Guide.pdf");
    EXPECT_TRUE(QFileInfo::exists(guide)) << guide.toStdString();
}

}  // namespace
