/*
 * Tests the link between the application's idea of a window and Qt widgets. The first tests cover
 * a wrapper that centres and shows a widget, and a registry that turns an opaque handle into the
 * top-level widget; both must cope with the widget being deleted before them. The later ones
 * connect a document session to the desktop services and check that its sheets open on the right
 * window and that it uses the platform's own objects.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "gui/platform/DesktopServices.h"
#include "gui/platform/WidgetWindow.h"
#include "gui/platform/WindowHandles.h"

using namespace quillet;
using namespace quillet::gui;

TEST(WidgetWindow, CentresAndComesToTheFront) {
    auto widget = std::make_unique<QWidget>();
    widget->resize(300, 200);
    WidgetWindow window(widget.get());
    EXPECT_FALSE(window.isVisible());
    window.center();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack, because QRect::center rounds down: a 300 wide rectangle starting at 0
    // has its centre at 149.
    EXPECT_LE(std::abs(widget->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(widget->geometry().center().y() - screen.center().y()), 1);
    EXPECT_EQ(widget->size(), QSize(300, 200));

    window.makeKeyAndOrderFront();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(widget.get()));

    // The wrapper does not own the widget, so it can outlive it. The two calls after the check
    // must then simply do nothing.
    widget.reset();
    EXPECT_FALSE(window.isVisible()) << "a window whose widget went is not shown";
    window.center();
    window.makeKeyAndOrderFront();
}

TEST(WindowHandles, HandlesFindTheTopLevelWidgetUntilItGoes) {
    int handle = 0;
    auto top = std::make_unique<QWidget>();
    auto* child = new QWidget(top.get());
    WindowHandles::add(&handle, child);
    // Registered was the child, but the answer is the top-level widget that contains it.
    EXPECT_EQ(WindowHandles::widgetForHandle(&handle), top.get());
    EXPECT_EQ(WindowHandles::widgetForHandle(nullptr), nullptr);
    int other = 0;
    EXPECT_EQ(WindowHandles::widgetForHandle(&other), nullptr);

    // Registering the same handle again replaces the earlier entry, so deleting the old child must
    // not clear the new one.
    WindowHandles::add(&handle, top.get());
    delete child;  // the earlier registration no longer watches it
    EXPECT_EQ(WindowHandles::widgetForHandle(&handle), top.get());
    top.reset();
    EXPECT_EQ(WindowHandles::widgetForHandle(&handle), nullptr);
}

namespace {

// A document window as the application makes one: a widget first, the document's view of it second.
class DocumentWidget : public QWidget, public DocumentWindow {
  public:
    Rect windowFrame() const override { return {}; }
    Rect splitLeftFrame() const override { return {}; }
    Rect splitRightFrame() const override { return {}; }
    ListPtr getColumnSize() const override { return ValueList::make({}); }
    ListPtr getColumnVisibility() const override { return ValueList::make({}); }
    void scrollCategoryViewToBottom() override {}
};

}  // namespace

TEST(DesktopServices, ADocumentsSheetsOpenOnItsWindow) {
    DesktopServices platform;
    platform.panels.setUseNativeDialogs(false);
    DocumentSession doc(platform.documentContext());
    platform.attach(doc);
    DocumentWidget window;
    window.show();
    doc.document().setWindow(&window);
    ASSERT_NE(static_cast<const void*>(static_cast<DocumentWindow*>(&window)),
              static_cast<const void*>(&window))
        << "the test needs the document part apart from the widget";
    WindowHandles::addDocumentWindow(&window);

    // Opens its panel as a sheet and returns, so the dialog can be looked up on the next lines.
    doc.noteExport().saveConcatSelectedNotesToDisk();
    QFileDialog* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) panel = d;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &window);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    delete panel;
    // `window` was declared after `doc` and is destroyed first, so the document has to let go of
    // it here.
    doc.document().setWindow(nullptr);
}

TEST(DesktopServices, ADocumentGetsTheQtServices) {
    DesktopServices platform;
    DocumentSession doc(platform.documentContext());
    platform.attach(doc);
    EXPECT_EQ(&doc.mainQueue(), &platform.mainQueue);
    EXPECT_EQ(&doc.alerts(), &platform.alerts);
    EXPECT_EQ(&doc.document().workspace(), &platform.workspace);
    EXPECT_EQ(&doc.pasteboard(), platform.generalPasteboard.get());
    EXPECT_EQ(&doc.panels(), &platform.panels);
    EXPECT_EQ(&doc.fontManager(), platform.fontManager.get());

    // The document's undo steps follow the Qt events.
    doc.noteCommands().addNewNote();
    // The undo group is closed by a queued task, so the steps are counted only after the queue has
    // run dry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform.mainQueue.pendingTasks() == 0; }));
    EXPECT_EQ(doc.document().notes.size(), 1u);
    EXPECT_EQ(doc.undoManager()->undoCount(), 1u);
    EXPECT_EQ(doc.undoManager()->undoActionName(), "Add Note");
}
