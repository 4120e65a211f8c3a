/*
 * Drives the application shell as a user session would: launching it, choosing menu items, handing
 * it files, then reading what the headless alerts, panels and document controller recorded. Each
 * test calls makeShell() itself, so it can store preferences or leave a journal behind first,
 * because launch() acts on what it finds. Preferences, documents and backups live in a private
 * home that belongs to the fixture. Some effects are complete when launch() returns and others
 * arrive on a later turn of the event loop, and the tests tell the two apart by checking at once
 * or by waiting.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/model/DocumentSession.h"
#include "core/platform/Bookmarks.h"
#include "core/update/UpdateChecker.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/PreferencesWindow.h"
#include "gui/shell/SingleInstance.h"
#include "gui/shell/UserGuideWindow.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

// The update check stays on this machine.
class OfflineHttp : public HttpClient {
  public:
    // Answers at once without looking at the address or the flag, so no request leaves the process
    // whatever the shell asks for.
    HttpResponse get(const std::string&, const std::atomic<bool>*) override { return {"offline", 0, {}}; }
};

class ApplicationShellTest : public ::testing::Test {
  protected:
    // Attaches the recording presenters and the offline client before any launch(), since a launch
    // can raise alerts straight away. The shell is built here and not in a SetUp(), which leaves
    // each test free to prepare the home and the defaults first.
    void makeShell() {
        shell = std::make_unique<ApplicationShell>(defaults, platform, documents);
        shell->setAlertPresenter(&alerts);
        shell->setUpdateHttpClient(std::make_shared<OfflineHttp>());
        shell->delegate().setPanelPresenter(&panels);
    }
    // Runs while all the fixture's members still exist, so shutting down can still use them. The
    // check covers a test that ended before it made a shell.
    void TearDown() override {
        if (shell) shell->shutDown();
    }
    // Leaves an empty file at the path and truncates one that is already there. A failed
    // ASSERT_TRUE returns only from this helper; the calling test is marked as failed but goes on.
    void touch(const std::string& path) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The order of the members matters: the defaults take their path from the home, and the shell
    // comes last so that it is destroyed first, while the objects it was constructed with are
    // still alive.
    test::PrivateHome home;
    UserDefaults defaults{home.preferencesPath()};
    DesktopServices platform;
    HeadlessDocumentController documents;
    HeadlessAlertPresenter alerts;
    HeadlessPanelPresenter panels;
    std::unique_ptr<ApplicationShell> shell;
};

}  // namespace

// Launches once per start-up tag, with and without a file, and counts the new documents and open
// dialogs that result.
TEST_F(ApplicationShellTest, StartupActionsRunOnRealOneSecondTimers) {
    struct Case {
        int tag;
        bool fileAtLaunch;
        int newDocuments;
        int openDialogs;
    };
    // Columns: tag, file at launch, new documents, open dialogs. A file silences action 1 but not
    // action 2, which shows its dialog anyway. With {1, false, 1, 1} the dialog opens, yields no
    // document, and one untitled document follows.
    const Case cases[] = {
        {0, false, 1, 0},  // the untitled document at launch; the timer then finds it
        {0, true, 0, 0},
        {1, true, 0, 0},
        {2, true, 0, 1},
        // Nothing would be on screen (the dialog cancelled, an action this release does not
        // know): an untitled document.
        {1, false, 1, 1},
        {4, false, 1, 0},
        {-1, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << (c.fileAtLaunch ? " with a file" : ""));
        // Assigning a fresh controller zeroes the counters but keeps the object's address, so a
        // shell that refers to it stays valid.
        documents = HeadlessDocumentController{};
        // The old shell has to go before makeShell(): the assignment there would otherwise
        // construct the new one while the old one was still alive.
        shell.reset();
        makeShell();
        defaults.setInteger(prefs::kStartupActionTag, c.tag);
        EXPECT_EQ(shell->delegate().applicationShouldOpenUntitledFile(), c.tag == 0);
        QStringList files;
        if (c.fileAtLaunch) files << home.path() + "/Given.quilx";
        shell->launch(files);
        // Taken before the event loop runs, so it counts only dialogs opened inside launch()
        // itself and not those a timer brings.
        const int dialogsAtOnce = documents.openDialogs;
        // Counts are compared only once no timer is pending; checking earlier would miss the
        // dialog or the fallback document. The five seconds are an upper limit, not a fixed delay.
        ASSERT_TRUE(QTest::qWaitFor([&] { return platform.mainQueue.pendingTimers() == 0u; }, 5000));
        EXPECT_EQ(documents.newDocumentCalls, c.newDocuments);
        EXPECT_EQ(documents.openDialogs, c.openDialogs);
        if (c.tag == 1) {
            EXPECT_EQ(dialogsAtOnce, 0) << "action 1 waits for its timer";
        }
        EXPECT_TRUE(alerts.shown().empty());
    }
}

// Covers a path that is stored but empty. That is a different case from a path never stored, which
// the next test covers and which gives another alert.
TEST_F(ApplicationShellTest, StartupDocumentOpensOrSaysWhyWithTheAlerts) {
    makeShell();
    defaults.setInteger(prefs::kStartupActionTag, kStartupOpenSelectedDoc);

    // Cleared: the unspecified alert, on a later turn of the event loop; "Open Preferences".
    defaults.setString(prefs::kStartupSelectedDocPath, "");
    shell->launch();
    EXPECT_TRUE(alerts.shown().empty()) << "deferred";
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown().size() == 1u; }));
    EXPECT_EQ(alerts.shown()[0].alert.messageText,
              "Preference was set to open at startup a document without specifying it");
    EXPECT_EQ(alerts.shown()[0].alert.buttons, (std::vector<std::string>{"Open Preferences", "Cancel"}));
    // No answer is scripted here and the window still opens, whereas the next test scripts the
    // second answer and expects it to stay closed.
    EXPECT_TRUE(shell->preferencesWindow().isVisible());
    EXPECT_EQ(shell->preferencesWindow().startupDocumentStatus()->text(),
              "Please select a file or change startup option");
    EXPECT_TRUE(documents.openedPaths.empty());
}

TEST_F(ApplicationShellTest, StartupDocumentNeverChosenShowsTheAccessAlertAndCancelOpensNothing) {
    makeShell();
    defaults.setInteger(prefs::kStartupActionTag, kStartupOpenSelectedDoc);
    // Scripted before launch() because this alert comes up during the call: the count is checked
    // right afterwards, with no wait.
    alerts.scriptAnswers({AlertAnswer::Second});
    shell->launch();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].alert.messageText,
              "The system is negating the access to the document selected to be opened at startup");
    EXPECT_EQ(shell->delegate().StartupDocPathMessageString(), "Not valid bookmark. Please re-select");
    EXPECT_FALSE(shell->preferencesWindow().isVisible());
    EXPECT_TRUE(documents.openedPaths.empty());
    // Refusing the alert does not fall back to an untitled document, unlike the actions in the
    // start-up table that leave the screen empty.
    EXPECT_EQ(documents.newDocumentCalls, 0);
}

// Path and bookmark are stored together, as the launch needs a bookmark that still leads to the
// file. The file is created first so that the bookmark is made for something that exists.
TEST_F(ApplicationShellTest, StartupDocumentWithAGoodBookmarkOpens) {
    const std::string doc = home.file("Chosen.quilx");
    touch(doc);
    defaults.setInteger(prefs::kStartupActionTag, kStartupOpenSelectedDoc);
    defaults.setString(prefs::kStartupSelectedDocPath, doc);
    defaults.setData(prefs::kStartupSelectedDocBookmark, *Bookmark::bookmarkForURL_RW(doc));
    makeShell();
    shell->launch();
    // Checked without waiting, so the document has to be opened within launch(), not by a timer.
    EXPECT_EQ(documents.openedPaths, std::vector<std::string>{doc});
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(ApplicationShellTest, WithoutUpdateServersSoftwareUpdatePointsToThePackageManager) {
    makeShell();
    // Whether servers are named is a property of the build, so the test skips itself where its
    // expectations could not hold.
    if (UpdateChecker::sharedPhoneHome().checksForUpdates())
        GTEST_SKIP() << "this build names update servers";
    shell->launch({});
    EXPECT_TRUE(alerts.shown().empty()) << "the start-up neither checks nor invites";
    EXPECT_EQ(shell->softwareUpdateAction()->statusTip(),
              QStringLiteral("Updates come from the package manager"));
    // Choosing the item explains itself in an alert and starts no check; the launch above stayed
    // silent, so this is the first alert recorded.
    shell->softwareUpdateAction()->trigger();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].alert.messageText, "Updates come from the package manager");
    EXPECT_FALSE(UpdateChecker::sharedPhoneHome().isChekingUpdateSystem());
    EXPECT_FALSE(shell->preferencesWindow().notifyUpdateBox()->isEnabled()) << "no reports to turn on";
}

TEST_F(ApplicationShellTest, HelpMenuHasAboutThenSoftwareUpdateAndTheGuidesPdfOnlyWhenInstalled) {
    makeShell();
    // The folder does not exist yet, which is the state in which the PDF button must be disabled.
    shell->setResourceFolder(home.path() + "/resources");
    QMenu help;
    shell->fillHelpMenu(&help);
    const auto items = help.actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "About Quillet");
    EXPECT_EQ(items[kSoftwareUpdateMenuIndex]->text(), QString::fromUtf8("Software Update\u2026"));
    EXPECT_TRUE(items[kSoftwareUpdateMenuIndex]->shortcut().isEmpty());
    // The guide's pages are built in; only its PDF, for printing, needs installing.
    EXPECT_TRUE(shell->userGuideAction()->isEnabled());
    QPushButton* pdf = shell->userGuideWindow().openPdfButton();
    ASSERT_NE(pdf, nullptr);
    EXPECT_FALSE(pdf->isEnabled()) << "no PDF in this folder";

    ASSERT_TRUE(QDir().mkpath(home.path() + "/resources"));
    touch(home.file("resources/Quillet 4 User Guide.pdf"));
    // The same path is set again on purpose: setting the folder is what makes the shell look for
    // the PDF. The button pointer fetched earlier must stay valid and now show the new state.
    shell->setResourceFolder(home.path() + "/resources");
    EXPECT_TRUE(pdf->isEnabled());

    EXPECT_FALSE(shell->preferencesAction()->shortcuts().isEmpty());
    QMenu edit;
    shell->addPreferencesItem(&edit);
    // The item is appended, so last() finds it; triggering it proves that it is connected and not
    // merely listed.
    edit.actions().last()->trigger();
    EXPECT_TRUE(shell->preferencesWindow().isVisible());
    EXPECT_EQ(shell->preferencesWindow().windowTitle(), "General");
}

TEST_F(ApplicationShellTest, AboutBoxShowsTheReleaseAndItsLinksReachTheDesktop) {
    makeShell();
    std::vector<QUrl> opened;
    // Records each address in place of a browser or mail program, and returns true to report it as
    // opened.
    platform.workspace.setUrlOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    shell->aboutAction()->trigger();
    AboutBox& box = shell->aboutBox();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowTitle(), "About Quillet");
    EXPECT_EQ(box.nameLabel()->text(), "Quillet");
    EXPECT_EQ(box.statementLabel()->text(), "Free format notes");
    EXPECT_TRUE(box.releaseLabel()->text().contains("4.0"));
    // The licence line is looked for among the texts of all the labels, so its position in the box
    // is free to change.
    QStringList texts;
    for (const QLabel* l : box.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Free software under the GNU General Public License, version 3 or later."))
        << texts.join(" | ").toStdString();

    QTest::mouseClick(box.supportMailButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    // Compared in fully encoded form, because a decoded string would hide whether the spaces
    // became %20. Only the ending is compared, which leaves the recipient out of the test.
    EXPECT_TRUE(opened[0]
                    .toString(QUrl::FullyEncoded)
                    .endsWith("?subject=Support%20Request%20for%20Quillet%20-%20rel.%204.0%20(OS%20X)"))
        << opened[0].toString(QUrl::FullyEncoded).toStdString();
    QTest::mouseClick(box.webSiteButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].path().endsWith("/osx/quillet"));
}

TEST_F(ApplicationShellTest, JournalsOfAnEndedSessionAreOfferedAtLaunch) {
    {
        // Plays the earlier session: a journal object of its own writes one untitled document and
        // is gone at the end of the block, before the shell is made. The shell must then find the
        // journal on disk.
        EditJournal earlier;
        HeadlessMainQueue q;
        HeadlessWorkspace ws;
        DocumentSession doc({q, alerts, ws, {}});
        std::string error;
        ASSERT_TRUE(
            earlier.writeDocument(earlier.newUntitledJournalName(), doc.document(), "Lost Notes", error))
            << error;
    }
    makeShell();
    std::vector<std::string> recovered;
    // Takes the place of opening a window. Raising openDocuments tells the shell that something is
    // on screen; without it the launch would have reason to add an untitled document, and the last
    // count would not be 0.
    shell->setRecoveredJournalOpener([&](const JournalContent& content, std::string&) {
        recovered.push_back(content.displayName);
        documents.openDocuments++;
        return true;
    });
    shell->launch();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_NE(alerts.shown()[0].alert.messageText.find("Lost Notes"), std::string::npos);
    EXPECT_EQ(recovered, std::vector<std::string>{"Lost Notes"});
    EXPECT_EQ(documents.newDocumentCalls, 0) << "the recovered window is the one open";
    // A journal that was recovered must not be offered again at the next launch.
    EXPECT_TRUE(shell->journal().recoverable().empty());
}

TEST_F(ApplicationShellTest, FilesHandedOverByALaterStartOpenAndGoToOpenRecent) {
    makeShell();
    const std::string doc = home.file("Handed.quilx");
    touch(doc);
    // The named bus connection was never established, so the instance cannot reach a real session
    // bus or a running copy of the program.
    SingleInstance instance(QDBusConnection(QStringLiteral("quillet-test-no-bus")),
                            home.path() + "/s.socket");
    shell->acceptFilesFrom(instance);
    // The signal is emitted by hand, as if a second start had handed over its files; the checks
    // follow directly, so the slot has to run synchronously.
    emit instance.openRequested({QString::fromStdString(doc)});
    EXPECT_EQ(documents.openedPaths, std::vector<std::string>{doc});
    EXPECT_EQ(shell->recentDocuments().recentDocuments(), QStringList{QString::fromStdString(doc)});

    // Resets the calls and the open documents, so that the next request meets a program without
    // windows.
    documents = HeadlessDocumentController{};
    emit instance.openRequested({});
    EXPECT_EQ(documents.newDocumentCalls, 1) << "a start without files and no window: a new one";
    EXPECT_EQ(documents.openDialogs, 0);

    documents = HeadlessDocumentController{};
    defaults.setInteger(prefs::kStartupActionTag, kStartupOpenDialog);
    emit instance.openRequested({});
    EXPECT_EQ(documents.newDocumentCalls, 0) << "no untitled document unless the start-up action makes one";
    EXPECT_EQ(documents.openDialogs, 1);
}

// The first save happens before attachDocument() and leaves no backup. The second, made after
// attaching, keeps the version it replaces: two saves, one backup.
TEST_F(ApplicationShellTest, AnAttachedDocumentKeepsItsBackupsInTheUsersDataFolder) {
    makeShell();
    HeadlessMainQueue q;
    HeadlessWorkspace ws;
    DocumentSession doc({q, alerts, ws, {}});
    const std::string path = home.file("Attached.quilx");
    ASSERT_TRUE(doc.document().saveToFile(path));
    EXPECT_EQ(shell->attachDocument(doc), &shell->journal());
    EXPECT_EQ(shell->recentDocuments().recentDocuments(), QStringList{QString::fromStdString(path)});
    doc.markEdited();
    ASSERT_TRUE(doc.document().saveToFile(path));
    const auto kept = shell->backups().backupsOf(path);
    ASSERT_EQ(kept.size(), 1u);
    // A result of 0 from rfind() with start 0 means that the path begins with the folder.
    EXPECT_EQ(kept[0].path.rfind(home.file("data/quillet/backups"), 0), 0u) << kept[0].path;
}
