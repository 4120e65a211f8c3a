#include "gui/shell/ConflictCopiesPrompt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "core/platform/FileWatcher.h"
#include "gui/app/DocumentManager.h"
#include "gui/window/MainWindow.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

RecordPtr note(const std::string& title, double created) {
    auto n = Record::make();
    n->set(key::name, Value::string(title));
    n->set(key::creationDate, Value::date(700000000.0 + created));
    return n;
}

QStringList titles(DocumentSession& session) {
    QStringList out;
    for (const auto& n : session.document().notes)
        out << QString::fromStdString(n->stringForKey(key::name).value_or(""));
    return out;
}

QMessageBox* openBox(QWidget* window) {
    for (auto* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible()) return box;
    }
    return nullptr;
}

}  // namespace

// A document opened with a Syncthing conflict copy beside it: the window asks with a window-modal
// box whose default merges; merging keeps both sides' notes, says so in the bar, and the copy goes
// to the trash.
TEST(ConflictCopiesPrompt, OpeningADocumentOffersItsConflictCopyAndMergesIt) {
    test::PrivateHome home;
    const QString path = home.path() + "/Notes.quilx";
    const QString copy = home.path() + "/Notes.sync-conflict-20270104-101500-ABCDEFG.quilx";
    {
        quillet::testing::DocumentServices services;
        auto doc = services.makeDocument();
        doc->document().notes = {note("A", 1), note("B", 2)};
        ASSERT_TRUE(doc->document().saveToFile(path.toStdString()));
        doc->document().notes.push_back(note("From the other machine", 3));
        ASSERT_TRUE(doc->document().saveToFile(copy.toStdString(), {.force = true, .overwrite = true}));
    }
    DocumentManager documents;
    MainWindow* window = documents.openFile(path);
    ASSERT_NE(window, nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = openBox(window)) != nullptr; }, 5000));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QString::fromUtf8("Merge the conflicting copy into “Notes.quilx”?"));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text().remove('&'), "Merge");
    // Typing goes on meanwhile in other windows; here the default is taken with Return.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles(window->document()).size() == 3; }, 5000));
    EXPECT_EQ(titles(window->document()), QStringList({"A", "B", "From the other machine"}));
    EXPECT_TRUE(window->document().document().isDocumentEdited());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/data/Trash/files/" + QFileInfo(copy).fileName()));
    auto* prompt = window->findChild<ConflictCopiesPrompt*>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message(), "Merged the conflicting copy.");
    delete window;
}

// While the document is open, a copy that arrives is offered too; Not Now leaves it in place.
TEST(ConflictCopiesPrompt, ACopyArrivingWhileOpenIsOfferedAndNotNowKeepsIt) {
    test::PrivateHome home;
    const QString path = home.path() + "/Notes.quilx";
    {
        quillet::testing::DocumentServices services;
        auto doc = services.makeDocument();
        doc->document().notes = {note("A", 1)};
        ASSERT_TRUE(doc->document().saveToFile(path.toStdString()));
    }
    DocumentManager documents;
    MainWindow* window = documents.openFile(path);
    ASSERT_NE(window, nullptr);
    QTest::qWait(100);
    EXPECT_EQ(openBox(window), nullptr);

    const QString copy = home.path() + "/Notes (conflicted copy 2027-01-04 101500).quilx";
    ASSERT_TRUE(QFile::copy(path, copy));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = openBox(window)) != nullptr; }, 10000));
    QPushButton* notNow = nullptr;
    for (auto* b : box->findChildren<QPushButton*>()) {
        if (b->text().remove('&') == "Not Now") notNow = b;
    }
    ASSERT_NE(notNow, nullptr);
    notNow->click();
    QTest::qWait(100);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(titles(window->document()), QStringList({"A"}));
    EXPECT_FALSE(window->document().document().isDocumentEdited());
    delete window;
}

// The prompt hears of the folder's changes from the file watcher it is given (the one the document's
// life cycle uses), not from one of its own: a copy that arrives is offered once that watcher says
// the file's folder changed; the watch follows the document to a new name and ends with the prompt.
TEST(ConflictCopiesPrompt, WatchesThroughTheFileWatcherItIsGiven) {
    test::PrivateHome home;
    const QString path = home.path() + "/Notes.quilx";
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    doc->document().notes = {note("A", 1)};
    ASSERT_TRUE(doc->document().saveToFile(path.toStdString()));

    HeadlessFileWatcher watcher;
    QWidget content;
    content.setLayout(new QVBoxLayout);
    SyncConflictOffer::Services offerServices;
    offerServices.moveToTrash = [](const std::string& file, std::string&) {
        return QFile::remove(QString::fromStdString(file));
    };
    auto* prompt = new ConflictCopiesPrompt(*doc, &content, watcher, std::move(offerServices));
    QTest::qWait(0);
    EXPECT_TRUE(watcher.watches(path.toStdString()));
    EXPECT_EQ(watcher.watchCount(), 1u);
    EXPECT_TRUE(services.alerts.shown().empty());

    // The headless watcher sees nothing by itself: a copy arriving is offered only once it tells.
    const QString copy = home.path() + "/Notes.sync-conflict-20270104-101500-ABCDEFG.quilx";
    {
        auto other = services.makeDocument();
        other->document().notes = {note("A", 1), note("From the other machine", 2)};
        ASSERT_TRUE(other->document().saveToFile(copy.toStdString()));
    }
    QTest::qWait(1300);
    EXPECT_TRUE(services.alerts.shown().empty());
    watcher.fileChanged(path.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.alerts.shown().empty(); }, 5000));
    EXPECT_EQ(titles(*doc), QStringList({"A", "From the other machine"}));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(prompt->message(), "Merged the conflicting copy.");

    // Saved under another name: the watch moves with it.
    QDir(home.path()).mkdir("moved");
    const QString moved = home.path() + "/moved/Renamed.quilx";
    ASSERT_TRUE(doc->document().saveToFile(moved.toStdString()));
    prompt->check();
    EXPECT_TRUE(watcher.watches(moved.toStdString()));
    EXPECT_FALSE(watcher.watches(path.toStdString()));
    EXPECT_EQ(watcher.watchCount(), 1u);

    delete prompt;
    EXPECT_EQ(watcher.watchCount(), 0u);
}
