#pragma once

// A document controller with scripted alerts and panels, documents copied into a scratch folder,
// and the core's own reading of what the window saved.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/Workspace.h"
#include "gui/app/DocumentManager.h"
#include "gui/window/MainWindow.h"
#include "gui/window/NoteEditorWidget.h"
#include "gui/window/NoteTableModel.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace quillet::test {
using namespace quillet::gui;

// Save (or Save As to `path`) as the menu command does, waiting for the file to be written; true
// when it was.
inline bool saveAndWait(MainWindow& w, const QString& path = {}) {
    std::optional<bool> saved;
    const auto done = [&saved](bool ok) { saved = ok; };
    if (!(path.isEmpty() ? w.save(done) : w.saveTo(path, done))) return false;
    w.lifecycle().waitUntilIdle();
    return saved.value_or(false);
}

// Closes the window as its close box does and waits while it saves; true when it went.
inline bool closeAndWait(MainWindow* window) {
    QPointer<MainWindow> w(window);
    w->close();
    return QTest::qWaitFor([&] { return w.isNull() || !w->closing(); }, 10000) && w.isNull();
}

class WindowTest : public ::testing::Test {
  public:
    // Lets queued work (appends, deferred column updates, focus) run.
    static void settle() {
        // More than one pass, because work handled in one may queue more for the next.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QTest::qWait(1);  // and goes idle once, as after every event
    }

  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        controller = std::make_unique<DocumentManager>();
        controller->setAlertPresenter(&alerts);
        controller->setPanelPresenter(&panels);
    }
    void TearDown() override {
        // Nothing is left to ask about: the windows go without their close prompts.
        for (MainWindow* w : controller->windows())
            w->document().document().updateChangeCount(ChangeType::Cleared);
        // Destroyed here, while the presenters it was given still exist.
        controller.reset();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString copyExample(const QString& name = QStringLiteral("sample.quilx")) {
        const QString target = path(name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLET_EXAMPLES_DIR "/sample.quilx"), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    MainWindow* open(const QString& file) {
        MainWindow* w = controller->openFile(file);
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            settle();
        }
        return w;
    }
    static QStringList titles(const MainWindow& w) {
        QStringList out;
        const NoteTableModel* m = w.tableModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, NoteTableModel::NameColumn).data().toString();
        return out;
    }
    std::unique_ptr<DocumentSession> readWithCore(const QString& file) {
        auto doc =
            std::make_unique<DocumentSession>(DocumentContext{coreQueue, coreAlerts, coreWorkspace, {}});
        EXPECT_TRUE(doc->document().readFromFile(file.toStdString()).ok());
        return doc;
    }
    static void selectRow(MainWindow& w, int row) {
        // The table reads the keyboard's modifiers as the last key left them: a test's Ctrl+key
        // would make this a Ctrl+click adding to the selection.
        QTest::keyRelease(w.noteTable(), Qt::Key_Control);
        w.noteTable()->selectRow(row);
        settle();
    }

    QTemporaryDir dir;
    HeadlessAlertPresenter alerts;
    HeadlessPanelPresenter panels;
    std::unique_ptr<DocumentManager> controller;
    HeadlessMainQueue coreQueue;
    HeadlessAlertPresenter coreAlerts;
    HeadlessWorkspace coreWorkspace;
};

}  // namespace quillet::test
