/*
 * Follows the document chosen to be opened at start from the preferences to the next launches.
 * Choosing stores a path and a bookmark in the defaults; launching with that action opens what the
 * bookmark resolves to, or warns and leaves a status text. Each launch() builds a new controller
 * over the same defaults, which is how one launch's choice reaches the next. Tests reset the
 * recording objects between launches where earlier calls would otherwise be counted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/platform/Bookmarks.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Window.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// The first three are status texts, read from StartupDocPathMessageString; the last two are the
// messages of the alerts at launch.
constexpr const char* kPleaseSelect = "Please select a file or change startup option";
constexpr const char* kStale = "Stale bookmark. Please re-select";
constexpr const char* kNotValid = "Not valid bookmark. Please re-select";
constexpr const char* kUnspecified = "Preference was set to open at startup a document without specifying it";
constexpr const char* kNoAccess =
    "The system is negating the access to the document selected to be opened at startup";

class StartupDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-startup-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "notes");
        doc = (dir / "notes" / "Start.quilx").string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any test bookmarks it.
        std::ofstream(doc) << "document";
        AppController::initialize(defaults);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A delegate as the application makes it, launched up to the end of launching.
    std::unique_ptr<AppController> launch(std::int64_t action = kStartupOpenSelectedDoc) {
        defaults.setInteger(prefs::kStartupActionTag, action);
        auto app = std::make_unique<AppController>(defaults, queue, documents);
        // Connected before the launch calls, since launching itself can show an alert.
        app->setAlertPresenter(&alerts);
        app->setPanelPresenter(&panels);
        app->setWorkspace(&workspace);
        app->setPrefWindow(&prefWindow);
        app->applicationWillFinishLaunching();
        app->applicationDidFinishLaunching();
        return app;
    }
    void choose(AppController& app, const std::string& path) {
        // One panel answer holding one path; it has to be queued before the command asks.
        panels.scriptOpenAnswers({std::vector<std::string>{path}});
        app.selectStartupDoc();
    }

    fs::path dir;
    std::string doc;
    UserDefaults defaults;
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
    HeadlessAlertPresenter alerts;
    HeadlessPanelPresenter panels;
    HeadlessWorkspace workspace;
    HeadlessWindow prefWindow;
};

TEST_F(StartupDocument, SelectStoresTheChoiceAndCancelChangesNothing) {
    auto app = launch(kStartupNewDocument);
    // Clearing stores an empty path, so the checks after the cancelled panel find the cleared
    // state unchanged.
    app->clearStartupSelectedDoc();
    panels.scriptOpenAnswers({std::nullopt});
    app->selectStartupDoc();
    ASSERT_EQ(panels.openPanels().size(), 1u);
    const auto& shown = panels.openPanels()[0];
    EXPECT_TRUE(shown.asSheet);
    EXPECT_EQ(shown.window, &prefWindow);
    EXPECT_EQ(shown.options.prompt, "Select");
    EXPECT_TRUE(shown.options.canChooseFiles);
    EXPECT_FALSE(shown.options.canChooseDirectories);
    EXPECT_EQ(shown.options.allowedFileTypes, std::vector<std::string>{"quilx"});
    EXPECT_EQ(defaults.stringForKey(prefs::kStartupSelectedDocPath), "");
    EXPECT_EQ(app->StartupDocPathMessageString(), kPleaseSelect);
    EXPECT_FALSE(app->StartupDocSpecified());

    int notified = 0;
    app->setStartupDocStateObserver([&] { ++notified; });
    choose(*app, doc);
    EXPECT_EQ(defaults.stringForKey(prefs::kStartupSelectedDocPath), doc);
    ASSERT_TRUE(defaults.dataForKey(prefs::kStartupSelectedDocBookmark));
    bool stale = true;
    // The bookmark on its own leads back to the file; launching relies on that, not on the stored
    // path.
    EXPECT_EQ(Bookmark::urlForBookmark(*defaults.dataForKey(prefs::kStartupSelectedDocBookmark), stale), doc);
    EXPECT_EQ(app->StartupDocPathMessageString(), "");
    EXPECT_TRUE(app->StartupDocSpecified());
    EXPECT_GT(notified, 0);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(StartupDocument, OpeningAtStartThroughTheBookmark) {
    // The controller is a temporary, gone at the end of the statement; its choice lives on in the
    // defaults.
    choose(*launch(kStartupNewDocument), doc);
    queue.advance(2);
    // Assigned in place, so the object that later controllers are given is the same one, with its
    // record empty again.
    documents = HeadlessDocumentController{};

    // As chosen.
    auto app = launch();
    // Already open when launch() returns: the queue has not been drained and no time has passed.
    EXPECT_EQ(documents.openedPaths, std::vector<std::string>{doc});
    EXPECT_EQ(documents.displayed, std::vector<bool>{true});
    EXPECT_EQ(app->StartupDocPathMessageString(), "");

    // Moved within its folder tree: found, opened, reported stale; the stored path is left to
    // the commands.
    fs::create_directories(dir / "notes" / "archive");
    const std::string moved = (dir / "notes" / "archive" / "Start.quilx").string();
    fs::rename(doc, moved);
    documents.openedPaths.clear();
    // The new controller has finished launching before the assignment destroys the old one, so for
    // a moment both share the fixture's objects.
    app = launch();
    EXPECT_EQ(documents.openedPaths, std::vector<std::string>{moved});
    EXPECT_EQ(app->StartupDocPathMessageString(), kStale);
    EXPECT_TRUE(alerts.shown().empty());

    // Test-open stores the new path; the bookmark stays as it was made.
    app->testOpenStartupDoc();
    EXPECT_EQ(defaults.stringForKey(prefs::kStartupSelectedDocPath), moved);
    EXPECT_EQ(documents.openedPaths.back(), moved);
    app->showInFinderStartupDoc();
    EXPECT_EQ(workspace.revealedFiles, std::vector<std::string>{moved});

    // Gone: nothing opens, no alert from the commands, the stored path is removed.
    fs::remove(moved);
    documents.openedPaths.clear();
    app->testOpenStartupDoc();
    app->showInFinderStartupDoc();
    EXPECT_TRUE(documents.openedPaths.empty());
    EXPECT_EQ(workspace.revealedFiles.size(), 1u);
    // Removed, not emptied: an empty path would mean a cleared choice, which has a status of its
    // own.
    EXPECT_EQ(defaults.stringForKey(prefs::kStartupSelectedDocPath), std::nullopt);
    EXPECT_TRUE(alerts.shown().empty());
}

struct AlertCase {
    const char* name;
    // Prepares the stored choice through a controller that is gone before the launch under test.
    std::function<void(AppController&, const std::string& doc)> before;  // on a first launch
    const char* message;
    const char* status;
    // True even when nothing was chosen: only a stored empty path counts as not specified.
    bool specified;
    // The alert waits for the queue to drain instead of showing during the launch calls.
    bool deferred;
};

TEST_F(StartupDocument, TheTwoAlertsAtStart) {
    const AlertCase cases[] = {
        {"cleared", [](AppController& a, const std::string&) { a.clearStartupSelectedDoc(); }, kUnspecified,
         kPleaseSelect, false, true},
        {"never chosen", [](AppController&, const std::string&) {}, kNoAccess, kNotValid, true, false},
        // The empty bookmark resolves to nothing, so the emptied path is removed.
        {"cleared, then tried",
         [](AppController& a, const std::string&) {
             a.clearStartupSelectedDoc();
             a.testOpenStartupDoc();
         },
         kNoAccess, kNotValid, true, false},
        // No bookmark could be made: the path alone does not open it.
        {"chosen, no bookmark",
         [this](AppController& a, const std::string& d) {
             // The file does not exist, so there is no bookmark, yet the status stays empty until
             // the next launch tries to open it.
             choose(a, d + ".missing");
             EXPECT_EQ(defaults.dataForKey(prefs::kStartupSelectedDocBookmark), nullptr);
             EXPECT_EQ(a.StartupDocPathMessageString(), "");
         },
         kNoAccess, kNotValid, true, false},
    };
    for (const auto& c : cases) {
        for (AlertAnswer answer : {AlertAnswer::First, AlertAnswer::Second}) {
            SCOPED_TRACE(std::string(c.name) +
                         (answer == AlertAnswer::First ? ", Open Preferences" : ", Cancel"));
            // Each case runs once per answer, so the choice left by the previous run has to go
            // first.
            defaults.removeObjectForKey(prefs::kStartupSelectedDocPath);
            defaults.removeObjectForKey(prefs::kStartupSelectedDocBookmark);
            c.before(*launch(kStartupNewDocument), doc);
            // Runs out whatever the first launch left queued, so that only the second launch is
            // counted below.
            queue.advance(2);
            documents = HeadlessDocumentController{};
            alerts.clear();
            alerts.defaultAnswer = answer;
            prefWindow = HeadlessWindow{};

            auto app = launch();
            // 0 or 1 here tells a deferred alert from one shown while launching; after the drain
            // both kinds count 1.
            EXPECT_EQ(alerts.shown().size(), c.deferred ? 0u : 1u);
            queue.drain();
            ASSERT_EQ(alerts.shown().size(), 1u);
            const AlertRequest& shown = alerts.shown()[0].alert;
            EXPECT_FALSE(alerts.shown()[0].asSheet);
            EXPECT_EQ(shown.messageText, c.message);
            EXPECT_EQ(shown.informativeText, c.deferred ? "You can fix the problem in the preferences"
                                                        : "It must be re-selected in the preferences");
            EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Open Preferences", "Cancel"}));
            EXPECT_EQ(shown.style, AlertStyle::Warning);
            EXPECT_EQ(app->StartupDocPathMessageString(), c.status);
            EXPECT_EQ(app->StartupDocSpecified(), c.specified);
            EXPECT_EQ(prefWindow.isVisible(), answer == AlertAnswer::First);
            EXPECT_TRUE(documents.openedPaths.empty());
            EXPECT_EQ(defaults.integerForKey(prefs::kStartupActionTag), kStartupOpenSelectedDoc);
        }
    }
}

// Access is the permission to read and write the file.
TEST_F(StartupDocument, RefusedAccessOpensNothing) {
    choose(*launch(kStartupNewDocument), doc);
    documents = HeadlessDocumentController{};
    // The checks run through inChild because a process that gives up root cannot take it back. The
    // group goes before the user: once the user is changed, changing the group is no longer
    // permitted. The result is a text: empty for success, a skip: prefix when the permission could
    // not be removed, otherwise what went wrong.
    std::string answer = quillet::testing::inChild([&]() -> std::string {
        // Root may write any file; another user may only read this one.
        if (::geteuid() == 0 ? (::setgid(65534) != 0 || ::setuid(65534) != 0)
                             : (::chmod(doc.c_str(), 0444) != 0))
            return "skip: cannot take write permission away";
        auto app = launch();
        if (!documents.openedPaths.empty()) return "opened without access";
        if (alerts.shown().size() != 1 || alerts.shown()[0].alert.messageText != kNoAccess)
            return "no access alert";
        if (app->StartupDocPathMessageString() != kNotValid) return "wrong status";
        // The command fails quietly: the single alert is still the one from launching.
        app->testOpenStartupDoc();
        if (!documents.openedPaths.empty() || alerts.shown().size() != 1) return "test-open did something";
        return "";
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

TEST_F(StartupDocument, LaunchingCorrectsTheStatusOfAnEmptiedChoice) {
    auto app = launch(kStartupNewDocument);
    EXPECT_EQ(app->StartupDocPathMessageString(), "") << "never chosen: nothing to correct";
    EXPECT_TRUE(app->StartupDocSpecified());
    app->clearStartupSelectedDoc();
    // This start action does not open the chosen document, yet launching still reads the stored
    // empty path and sets the status from it.
    app = launch(kStartupNewDocument);
    EXPECT_EQ(app->StartupDocPathMessageString(), kPleaseSelect);
    EXPECT_FALSE(app->StartupDocSpecified());
}

}  // namespace
