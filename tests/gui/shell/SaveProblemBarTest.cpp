#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/platform/AtomicFile.h"
#include "gui/shell/AutosaveController.h"
#include "gui/shell/SaveProblemBar.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::testing::DocumentServices;
using quillet::testing::fillDocument;
using quillet::testing::firstTitle;

namespace {

// Writes beyond `bytes` fail with EFBIG for as long as it lives, as under `prlimit --fsize`.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ignoreFileSizeLimitSignal();
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

class SaveProblemBarTest : public ::testing::Test {
  protected:
    SaveProblemBarTest() {
        fillDocument(*doc, 40, 200, "Mine");
        EXPECT_TRUE(doc->document().saveToFile(path));
        controller = std::make_unique<AutosaveController>(*doc, journal.get(), alerts, panels, delays);
        bar = new SaveProblemBar(&window);
        bar->follow(
            controller.get(), [] { return QStringLiteral("Notes.quilx"); },
            [this] {
                ++retries;
                return controller->saveNow();
            },
            [] { return false; });
        window.show();
    }
    void retitle(const std::string& title) {
        doc->document().notes.front()->set(key::name, Value::string(title));
        doc->markEdited();
    }
    bool barSays(const QString& text) const { return bar->isVisible() && bar->message().contains(text); }

    test::PrivateHome home;
    std::string path = home.file("Notes.quilx");
    DocumentServices services;
    std::unique_ptr<DocumentSession> doc = services.makeDocument();
    std::unique_ptr<EditJournal> journal = std::make_unique<EditJournal>(home.file("journal"));
    HeadlessAlertPresenter alerts;
    HeadlessPanelPresenter panels;
    AutosaveController::Delays delays{.saveMs = 300, .journalMs = 50, .settleMs = 50};
    std::unique_ptr<AutosaveController> controller;
    QWidget window;
    SaveProblemBar* bar = nullptr;
    int retries = 0;
};

}  // namespace

// Under a file-size limit the journal and the save fail in the background: the bar says so once
// per cause, the edit stays in the window, and the bar goes when a save succeeds.
TEST_F(SaveProblemBarTest, FailedBackgroundWritesAreSaidOnceAndClearedBySaving) {
    {
        FileSizeLimit limit(1024);
        retitle("Typed under the limit");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return barSays(
                    QStringLiteral("Quillet could not save “Notes.quilx”: the file would be larger than "
                                   "the system allows. Your changes are kept in this window."));
            },
            5000))
            << bar->message().toStdString();
        EXPECT_TRUE(doc->document().isDocumentEdited());
        EXPECT_EQ(firstTitle(path), "Mine");

        // Closed by the user: the same failure again does not bring it back.
        bar->findChild<QToolButton*>()->click();
        EXPECT_FALSE(bar->isVisible());
        retitle("Typed again");
        QTest::qWait(800);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(*doc->document().notes.front()->stringForKey(key::name), "Typed again");
    }
    // Lifted: Retry saves, and the bar goes.
    retitle("Typed at last");
    bar->show();  // as it was before the user closed it
    for (auto* button : bar->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Retry")) button->click();
    }
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(firstTitle(path), "Typed at last");
    EXPECT_FALSE(doc->document().isDocumentEdited());

    // A new failure after a success is said again.
    FileSizeLimit limit(1024);
    retitle("Once more");
    ASSERT_TRUE(QTest::qWaitFor([&] { return barSays(QStringLiteral("could not")); }, 5000));
}

// Another program replaces the file with something unreadable while the window has no edits: the
// bar says so at once, the window keeps its notes, and Save writes them back without a question.
TEST_F(SaveProblemBarTest, AFileOverwrittenWithGarbageIsSaidAndSaveWritesItBack) {
    QTest::qWait(100);  // the watch is in place
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(5000, '\x7f'));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return barSays(QStringLiteral("can no longer be read")); }, 5000))
        << bar->message().toStdString();
    EXPECT_EQ(*doc->document().notes.front()->stringForKey(key::name), "Mine");
    EXPECT_FALSE(doc->document().isDocumentEdited());

    const SaveResult saved = doc->document().saveToFile(path);
    EXPECT_TRUE(saved) << saved.message;
    EXPECT_EQ(firstTitle(path), "Mine");
}
