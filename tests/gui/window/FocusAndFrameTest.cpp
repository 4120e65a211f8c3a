// Focus order and the window frame, as a person meets them. Both also run under a real window
// manager: scripts/wm-check runs them in Xvfb with openbox, where the frame gets its title bar
// and borders only after the window is mapped.

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

#include "core/window/FrameGeometry.h"
#include "gui/category/CategoryPanel.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

// Presses `key` on the focused widget and answers the widget that has the focus after.
QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* from = focused();
    if (!from) return nullptr;
    QTest::keyClick(from, key, modifiers);
    WindowTest::settle();
    return focused();
}

TEST_F(WindowTest, TabWalksSearchTableCategoryTitleTextAndBack) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    selectRow(*w, 0);
    w->action("makeToolbarSearchFieldFirstResponder")->trigger();
    settle();
    ASSERT_EQ(focused(), w->searchField());

    QWidget* const expected[] = {w->noteTable(), w->categoryPanel()->categoryPopup(),
                                 static_cast<QWidget*>(w->categoryPanel()->editButton()), w->titleField(),
                                 w->noteView()};
    for (QWidget* next : expected) EXPECT_EQ(press(Qt::Key_Tab), next) << next->objectName().toStdString();
    // The selection stayed on the first note all along.
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{0});

    // In the text, Tab types a tab; Ctrl+Tab moves on, Shift+Tab goes back.
    const QString text = w->noteView()->toPlainText();
    EXPECT_EQ(press(Qt::Key_Tab), w->noteView());
    EXPECT_EQ(w->noteView()->toPlainText().size(), text.size() + 1);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), w->titleField());
    EXPECT_EQ(press(Qt::Key_Tab), w->noteView());
    EXPECT_NE(press(Qt::Key_Tab, Qt::ControlModifier), w->noteView());

    // Backwards from the title to the search field, the table in between.
    w->titleField()->setFocus(Qt::TabFocusReason);
    settle();
    QWidget* const backwards[] = {static_cast<QWidget*>(w->categoryPanel()->editButton()),
                                  w->categoryPanel()->categoryPopup(), w->noteTable(), w->searchField()};
    for (QWidget* back : backwards)
        EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), back) << back->objectName().toStdString();

    // In the table the arrows change the note; Tab and Ctrl+Tab leave the table.
    w->noteTable()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(press(Qt::Key_Down), w->noteTable());
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{1});
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), w->categoryPanel()->categoryPopup());
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{1});
}

// Waits until the window manager framed `w` (a moment at most; never without one).
void waitForDecorations(QWidget* w) {
    (void)QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 1500);
    QTest::qWait(300);
    WindowTest::settle();
}

TEST_F(WindowTest, AFrameSavedWithoutMovingReopensExactlyWhereAndAsBigAsItWas) {
    const QString file = copyExample();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A frame as the macOS release stores it, at half pixels: outer frame, y upwards.
    const Rect stored{10, 20, 900.5, 600};
    {
        auto doc = readWithCore(file);
        doc->document().storedLayout->set("windowFrame", Value::rect(stored));
        std::string error;
        ASSERT_TRUE(doc->document().writeToFile(file.toStdString(), error)) << error;
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        MainWindow* w = open(file);
        ASSERT_TRUE(w);
        waitForDecorations(w);
        // The visible window, decorations included, is the stored frame.
        EXPECT_EQ(w->frameGeometry().size(), QSize(901, 600));
        EXPECT_EQ(w->frameGeometry().bottom() + 1, screen.bottom() + 1 - 20);
        // Something changes, and the window is saved where it stands.
        w->action("addNewNote")->trigger();
        settle();
        ASSERT_TRUE(saveAndWait(*w));
        const auto saved = readWithCore(file);
        const Rect* again = saved->document().storedLayout->get("windowFrame").asRect();
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, stored) << again->x << "," << again->y << " " << again->width << "x"
                                  << again->height;
        closeAndWait(w);
    }

    // Resized by the user, the window saves its new outer frame, and reopens at it.
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    waitForDecorations(w);
    const QSize margins = w->frameGeometry().size() - w->size();
    w->resize(QSize(1000, 700) - margins);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().size() == QSize(1000, 700); }, 1500));
    settle();
    ASSERT_TRUE(saveAndWait(*w));
    closeAndWait(w);
    for (int round = 0; round < 2; ++round) {
        MainWindow* again = open(file);
        ASSERT_TRUE(again);
        waitForDecorations(again);
        EXPECT_EQ(again->frameGeometry().size(), QSize(1000, 700));
        again->action("addNewNote")->trigger();
        ASSERT_TRUE(saveAndWait(*again));
        closeAndWait(again);
    }
}

// A new window opens wholly on its screen, title bar and borders included, however small the
// screen is in logical pixels (the offscreen platform's 800x800, 1600x1000 at twice the scale).
TEST_F(WindowTest, ANewWindowOpensWhollyOnTheScreen) {
    for (int i = 0; i < 2; ++i) {
        MainWindow* w = controller->makeUntitledDocument();
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        waitForDecorations(w);
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width()
            << "x" << w->frameGeometry().height() << " on " << screen.width() << "x" << screen.height();
        EXPECT_GE(w->width(), w->minimumWidth());
    }
}

}  // namespace

TEST(FramePlacement, MarginsThatArriveLateAreTakenOffTheInnerSize) {
    FramePlacement placement;
    const Rect outer{100, 50, 900.5, 600};
    EXPECT_EQ(placement.place(outer, {}), outer);
    // Openbox frames the window: 1 px borders and a 23 px title bar.
    const FrameMargins openbox{1, 23, 1, 1};
    const auto again = placement.marginsKnown(openbox, {101, 73, 901, 600});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (Rect{101, 73, 898.5, 576}));
    EXPECT_EQ(outerFrame(*again, openbox), outer);
    // Nothing more once the window stands as asked.
    EXPECT_FALSE(placement.marginsKnown(openbox, {101, 73, 899, 576}));
    // A window resized by the user since is left alone, whatever comes after.
    FramePlacement resized;
    resized.place(outer, {});
    EXPECT_FALSE(resized.marginsKnown(openbox, {101, 73, 700, 500}));
    EXPECT_FALSE(resized.wanted());
    EXPECT_FALSE(resized.marginsKnown({}, {101, 73, 901, 600}));
}

}  // namespace quillet::test
