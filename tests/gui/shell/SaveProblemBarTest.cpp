#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/platform/AtomicFile.h"
#include "gui/app/DocumentManager.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/SaveProblemBar.h"
#include "gui/window/MainWindow.h"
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

// A window of a running Quillet (its shell keeps the journal) on a document of 40 notes.
class SaveProblemBarTest : public ::testing::Test {
  protected:
    SaveProblemBarTest() {
        {
            DocumentServices services;
            auto doc = services.makeDocument();
            fillDocument(*doc, 40, 200, "Mine");
            EXPECT_TRUE(doc->document().saveToFile(path));
        }
        documents.setAlertPresenter(&alerts);
        documents.setLifecycleDelays({.save = 0.3, .journal = 0.05, .settle = 0.05});
        window = documents.openFile(QString::fromStdString(path));
        bar = window ? window->findChild<SaveProblemBar*>() : nullptr;
    }
    ~SaveProblemBarTest() override {
        if (window) window->document().document().updateChangeCount(ChangeType::Cleared);
    }
    void retitle(const std::string& title) {
        window->document().document().notes.front()->set(key::name, Value::string(title));
        window->document().markEdited();
    }
    bool barSays(const QString& text) const { return bar->isVisible() && bar->message().contains(text); }

    test::PrivateHome home;
    std::string path = home.file("Notes.quilx");
    UserDefaults defaults{home.preferencesPath()};
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    ApplicationShell shell{defaults, documents.platform(), documents};
    QPointer<MainWindow> window;
    SaveProblemBar* bar = nullptr;
};

}  // namespace

// Under a file-size limit the save and the journal both fail in the background: the bar says so
// once, in one sentence that tells the user to save elsewhere, the edit stays in the window, and
// the bar goes when a save succeeds.
TEST_F(SaveProblemBarTest, FailedBackgroundWritesAreSaidOnceAndClearedBySaving) {
    ASSERT_TRUE(window);
    ASSERT_NE(bar, nullptr);
    {
        FileSizeLimit limit(1024);
        retitle("Typed under the limit");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return barSays(
                    QStringLiteral("Quillet could not save “Notes.quilx”: the file would be larger than "
                                   "the system allows. Your changes are kept in this window, and no "
                                   "recovery copy could be written: save to another place."));
            },
            5000))
            << bar->message().toStdString();
        EXPECT_TRUE(window->document().document().isDocumentEdited());
        EXPECT_EQ(firstTitle(path), "Mine");

        // Closed by the user: the same failure again does not bring it back.
        bar->findChild<QToolButton*>()->click();
        EXPECT_FALSE(bar->isVisible());
        retitle("Typed again");
        QTest::qWait(800);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(*window->document().document().notes.front()->stringForKey(key::name), "Typed again");
    }
    // Lifted: Retry saves, and the bar goes.
    retitle("Typed at last");
    bar->show();  // as it was before the user closed it
    for (auto* button : bar->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Retry")) button->click();
    }
    window->lifecycle().waitUntilIdle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(firstTitle(path), "Typed at last");
    EXPECT_FALSE(window->document().document().isDocumentEdited());

    // A new failure after a success is said again.
    FileSizeLimit limit(1024);
    retitle("Once more");
    ASSERT_TRUE(QTest::qWaitFor([&] { return barSays(QStringLiteral("could not")); }, 5000));
}

// Another program replaces the file with something unreadable while the window has no edits: the
// bar says so at once, the window keeps its notes, and Save writes them back without a question.
TEST_F(SaveProblemBarTest, AFileOverwrittenWithGarbageIsSaidAndSaveWritesItBack) {
    ASSERT_TRUE(window);
    QTest::qWait(100);  // the watch is in place
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(5000, '\x7f'));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return barSays(QStringLiteral("can no longer be read")); }, 5000))
        << bar->message().toStdString();
    EXPECT_EQ(*window->document().document().notes.front()->stringForKey(key::name), "Mine");
    EXPECT_FALSE(window->document().document().isDocumentEdited());

    for (auto* button : bar->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Save")) button->click();
    }
    window->lifecycle().waitUntilIdle();
    EXPECT_TRUE(alerts.shown().empty()) << "no question";
    EXPECT_EQ(firstTitle(path), "Mine");
    EXPECT_FALSE(bar->isVisible());
}
