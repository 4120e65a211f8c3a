// The document's information panel: opened from the View menu, following the notes, the
// selection and the file, and going away with its document window.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>

#include "core/platform/FileWatcher.h"
#include "core/window/DocumentWindowController.h"
#include "gui/window/DocumentInfoPanel.h"
#include "tests/core/storage/DocumentFixture.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

using gui::DocumentInfoPanel;

QStringList categoryRows(const DocumentInfoPanel& panel) {
    QStringList rows;
    const QTreeWidget* list = panel.categoryList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return rows;
}

// Makes `window` the active one and lets the document windows hear of it.
void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    WindowTest::settle();
}

TEST_F(WindowTest, DocumentInfoOpensCentredWithTheDocumentsFacts) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    DocumentInfoPanel* panel = w->infoPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    QAction* open = w->action("openInfoWindow");
    ASSERT_TRUE(open);
    // A shortcut shared with another command would never fire.
    QSet<QKeySequence> seen;
    for (const QAction* a : w->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty()) continue;
        EXPECT_FALSE(seen.contains(a->shortcut()))
            << a->objectName().toStdString() << " " << a->shortcut().toString().toStdString();
        seen.insert(a->shortcut());
    }
    EXPECT_FALSE(open->shortcut().isEmpty());

    selectRow(*w, 3);  // Meeting notes: locked, under Work
    open->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->parentWidget(), w);
    // Centred on the screen, as far as the window frame was known before it was shown.
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = panel->frameGeometry();
    const int margins = frame.width() - panel->width() + frame.height() - panel->height();
    EXPECT_LE((frame.center() - area.center()).manhattanLength(), margins + 2)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The panel took the keyboard, and that does not take its document window out of use.
    EXPECT_EQ(QGuiApplication::focusWindow(), panel->windowHandle());
    EXPECT_TRUE(panel->mainWindowTracker()->isMain());

    EXPECT_EQ(panel->fieldText("fileName"), "sample.quilx");
    EXPECT_EQ(panel->fieldText("folder"), QFileInfo(file).absolutePath());
    EXPECT_TRUE(panel->fieldText("fileSize").contains(QLocale().toString(QFileInfo(file).size())))
        << panel->fieldText("fileSize").toStdString();
    EXPECT_EQ(panel->fieldText("formatRelease"), "4.0");
    EXPECT_EQ(panel->fieldText("noteCount"), "4");
    EXPECT_EQ(panel->fieldText("categoryCount"), "3");
    EXPECT_EQ(categoryRows(*panel), QStringList({"Work=2", "Personal=1", "Ideas=1"}));
    EXPECT_TRUE(panel->windowTitle().contains("sample.quilx"));

    EXPECT_EQ(panel->selectionText(), "");
    EXPECT_EQ(panel->fieldText("noteTitle"), "Meeting notes");
    EXPECT_EQ(panel->fieldText("noteCategory"), "Work");
    EXPECT_EQ(panel->fieldText("lockState"), "Locked");
    EXPECT_EQ(panel->fieldText("bodySize"), "137 bytes");
    EXPECT_NE(panel->fieldText("created"), "—");
    EXPECT_NE(panel->fieldText("modified"), "—");

    // Escape closes it; the command brings it back.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    open->trigger();
    settle();
    EXPECT_TRUE(panel->isVisible());
}

// Run by the test below in a process of its own, at twice the scale on a 1600 by 1000 screen:
// the panel fits the screen's available area and scrolls to the fields it cannot show.
TEST_F(WindowTest, DocumentInfoOnAShortScreenAtTwiceTheScale) {
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_SHORT_SCREEN")) GTEST_SKIP() << "run by the test below";
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    // Eight categories, as many as the list shows before it scrolls itself.
    for (const char* name : {"Travel", "Health", "Reading", "Garden", "Music"})
        w->document().categoryList.addWithName(name);
    selectRow(*w, 3);
    w->action("openInfoWindow")->trigger();
    DocumentInfoPanel* panel = w->infoPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    EXPECT_EQ(panel->devicePixelRatio(), 2);
    const QRect area = panel->screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(800, 500));  // 1600 by 1000 pixels at twice the scale
    auto* scroll = panel->findChild<QScrollArea*>("infoScrollArea");
    ASSERT_TRUE(scroll && scroll->widget());
    // Its fields are taller than the screen: in one column they would not have fitted.
    EXPECT_GT(scroll->widget()->sizeHint().height(), area.height());
    EXPECT_TRUE(area.contains(panel->frameGeometry()))
        << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " "
        << panel->frameGeometry().width() << "x" << panel->frameGeometry().height();
    // Every field is reached by scrolling, and none is cut off at the side.
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    QWidget* last = panel->findChild<QWidget*>("lockState");
    ASSERT_TRUE(last);
    scroll->ensureWidgetVisible(last);
    settle();
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    EXPECT_EQ(panel->fieldText("lockState"), "Locked");
}

TEST_F(WindowTest, DocumentInfoFitsAShortScreenAtTwiceTheScale) {
    QFile config(dir.filePath("screen.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [{"name": "short", "x": 0, "y": 0, "width": 1600, "height": 1000,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("QUILLET_TEST_SHORT_SCREEN", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowTest.DocumentInfoOnAShortScreenAtTwiceTheScale"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

TEST_F(WindowTest, DocumentInfoFollowsTheNotesTheSelectionAndTheFilter) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 1);  // Book ideas
    w->windowController().openInfoWindow();
    settle();
    DocumentInfoPanel* panel = w->infoPanel();
    EXPECT_EQ(panel->fieldText("noteTitle"), "Book ideas");
    EXPECT_EQ(panel->fieldText("lockState"), "Editable");
    const QString category = panel->fieldText("noteCategory");

    w->action("addNewNote")->trigger();
    settle();
    EXPECT_EQ(panel->fieldText("noteCount"), "5");
    // The new note, in the category of the one selected before, is the one described.
    EXPECT_EQ(panel->fieldText("noteCategory"), category);
    EXPECT_EQ(panel->fieldText("bodySize"), "Empty");
    EXPECT_EQ(panel->fieldText("lockState"), "Editable");
    EXPECT_TRUE(categoryRows(*panel).contains(category + "=2"))
        << categoryRows(*panel).join(' ').toStdString();

    QTest::keyClicks(w->titleField(), "Groceries");
    settle();
    EXPECT_EQ(panel->fieldText("noteTitle"), "Groceries");

    w->noteTable()->selectAll();
    settle();
    EXPECT_EQ(panel->selectionText(), "5 notes selected");
    EXPECT_FALSE(panel->findChild<QWidget*>("noteTitle")->isVisibleTo(panel));

    QTest::keyClicks(w->searchField(), "Li");
    settle();
    EXPECT_EQ(panel->fieldText("noteCount"), "5 (2 shown)");
    QTest::keyClicks(w->searchField(), "zz");
    settle();
    EXPECT_EQ(panel->selectionText(), "No note selected");
    w->searchField()->clear();
    settle();
    EXPECT_EQ(panel->fieldText("noteCount"), "5");

    w->action("undo")->trigger();  // the new note goes again
    settle();
    EXPECT_EQ(panel->fieldText("noteCount"), "4");
}

TEST_F(WindowTest, DocumentInfoOfANewDocumentFollowsItsFirstSave) {
    MainWindow* w = controller->makeUntitledDocument();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    settle();
    w->windowController().openInfoWindow();
    settle();
    DocumentInfoPanel* panel = w->infoPanel();
    EXPECT_EQ(panel->fieldText("fileName"), "Untitled");
    EXPECT_EQ(panel->fieldText("fileSize"), "—");
    EXPECT_EQ(panel->fieldText("formatRelease"), "—");
    EXPECT_EQ(panel->fieldText("noteCount"), "0");
    // The window set-up gave it its one category.
    EXPECT_EQ(panel->fieldText("categoryCount"), "1");

    const QString file = path("First.quilx");
    ASSERT_TRUE(saveAndWait(*w, file));
    settle();
    EXPECT_EQ(panel->fieldText("fileName"), "First.quilx");
    EXPECT_EQ(panel->fieldText("folder"), QFileInfo(file).absolutePath());
    EXPECT_TRUE(panel->fieldText("fileSize").contains(QLocale().toString(QFileInfo(file).size())))
        << panel->fieldText("fileSize").toStdString();
}

// The panel hears of its file from the file watcher it is given (the one the life cycle and the
// conflict-copy prompt use), not from one of its own: another program's write shows once that
// watcher tells, a save under another name moves the watch, and the watch ends with the panel.
TEST_F(WindowTest, DocumentInfoFollowsItsFileThroughTheFileWatcherItIsGiven) {
    const QString file = path("Notes.quilx");
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document().saveToFile(file.toStdString()));
    HeadlessFileWatcher watcher;
    QWidget window;
    auto panel = std::make_unique<DocumentInfoPanel>(*doc, nullptr, watcher, &window);
    panel->show();
    settle();
    EXPECT_TRUE(watcher.watches(file.toStdString()));
    EXPECT_EQ(watcher.watchCount(), 1u);
    const QString size = panel->fieldText("fileSize");

    {
        QFile other(file);
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write(QByteArray(5000, 'x'));
    }
    settle();
    EXPECT_EQ(panel->fieldText("fileSize"), size) << "the headless watcher told nothing yet";
    watcher.fileChanged(file.toStdString());
    EXPECT_TRUE(panel->fieldText("fileSize").contains(QLocale().toString(QFileInfo(file).size())))
        << panel->fieldText("fileSize").toStdString();

    const QString moved = path("Renamed.quilx");
    ASSERT_TRUE(doc->document().saveToFile(moved.toStdString()));
    panel->refresh();
    EXPECT_EQ(panel->fieldText("fileName"), "Renamed.quilx");
    EXPECT_TRUE(watcher.watches(moved.toStdString()));
    EXPECT_FALSE(watcher.watches(file.toStdString()));
    EXPECT_EQ(watcher.watchCount(), 1u);

    panel.reset();
    EXPECT_EQ(watcher.watchCount(), 0u);
}

TEST_F(WindowTest, DocumentInfoGoesAwayWithItsWindowAndComesBackUnlessClosed) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    DocumentInfoPanel* panel = w->infoPanel();
    QWidget other;
    other.setWindowTitle("Another window");
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    activate(*w);
    w->action("openInfoWindow")->trigger();
    settle();
    ASSERT_TRUE(panel->isVisible());

    activate(other);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(w->windowController().infoWindowWasVisible);
    activate(*w);
    EXPECT_TRUE(panel->isVisible());
    // Back with its window, it leaves the keyboard where the user went.
    EXPECT_EQ(QApplication::activeWindow(), w);

    // One the user closed stays closed.
    panel->close();
    activate(other);
    EXPECT_FALSE(w->windowController().infoWindowWasVisible);
    activate(*w);
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace quillet::test
