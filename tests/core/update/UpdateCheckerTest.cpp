/*
 * Tests the update checker from the fetch to the alert, with headless alerts, workspace and main
 * queue, a clock that moves only when told, and a local HTTP server. A check fetches away from the
 * test's thread and ends through the main queue, so a test starts one, calls finish() to run that
 * queue, and then looks at the outcome, the alerts shown, the requests received and the stored
 * check date. GateHttp replaces the network where a fetch must stay open. The cases cover failover
 * between the four addresses, the once-a-day rule, the 90-day invitation and what each button
 * opens.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <set>

#include "core/app/AppDefaults.h"
#include "core/format/BinaryPlist.h"
#include "core/platform/Alert.h"
#include "core/platform/Clock.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Workspace.h"
#include "core/storage/AppSupport.h"
#include "core/update/UpdateChecker.h"
#include "tests/core/update/TestHttpServer.h"

using namespace quillet;
using quillet::testing::TestHttpServer;

namespace {

// In seconds, the unit in which the clock is advanced and dates are compared.
constexpr double kDay = 86400;

// `more` is inserted into the dictionary as raw XML, so a test can add further keys or bad values.
std::string updateFile(std::int64_t lra, const std::string& more = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\">\n<dict>\n<key>LRA</key><integer>" +
           std::to_string(lra) + "</integer>\n" + more + "</dict>\n</plist>\n";
}

// The same kind of file as a binary plist. addDict takes one flat list in which each key is
// followed by its value.
std::string binaryUpdateFile(std::int64_t lra) {
    plist::Plist p;
    std::vector<plist::Ref> pairs = {p.addString("LRA"), p.addInt(lra), p.addString("GFU"),
                                     p.addString("https://dl.example.org/q.tar.gz")};
    p.setTop(p.addDict(pairs));
    auto bytes = plist::writeBinaryPlist(p);
    return std::string(bytes.begin(), bytes.end());
}

// These texts are compared whole, so a change of wording in the checker has to be repeated here.
const std::string kUpdateAvailable = "There is an update available for Quillet";
const std::string kUpToDate = "Quillet is up to date";
const std::string kFailed = "Quillet was not able to connect to the Veltrano server";
const std::string kShortInvitation = "Would you like that Quillet informs you now for any available update?";
const std::string kLongInvitation =
    "It is more then 90 days this app doesn't report to you for updates.\nWould you like that Quillet "
    "informs "
    "you now for any available update?";

// Supplies the services a checker runs on. Checkers made in a test body are destroyed before the
// members here, which matters because the services hold plain pointers to them.
class UpdateCheckerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        alerts.defaultAnswer = answerForButton(51);  // no button: nothing is opened unless a test asks
        // This page is where the buttons lead when the update file gives no usable address.
        AppSupport::setMakerHomePage("https://maker.example.org/");
        // Noon leaves room on both sides: an hour can pass in a test without changing the day.
        clock = FixedClock::atLocal({2026, 3, 10, 12, 0, 0});
        defaults.registerDefaults(*registeredDefaults());
    }

    // Without an argument the client stays null and the checker makes real requests, which go to
    // the test server. Tests that must hold or count a fetch pass a GateHttp.
    PhoneHomeServices services(std::shared_ptr<HttpClient> http = nullptr) {
        PhoneHomeServices s;
        s.mainQueue = &queue;
        s.alerts = &alerts;
        s.workspace = &workspace;
        s.defaults = &defaults;
        s.clock = clock;
        s.http = std::move(http);
        s.httpOptions.connectTimeoutSeconds = 1;
        // Short, so the silent and dripping answers fail quickly: at 40 ms a byte, fewer than 20
        // bytes arrive in 0.75 seconds.
        s.httpOptions.totalTimeoutSeconds = 0.75;
        s.httpOptions.useSystemProxy = false;  // only 127.0.0.1 is ever asked
        return s;
    }

    // Every checker set up here runs as release 40000, shown as 4.0, so 40100 counts as newer and
    // 40000 as current.
    void configure(UpdateChecker& checker, UpdateAddresses urls) {
        checker.SetValueAppReleaseAppNamePlistUrl1PlistUrl2PlistUrl3PlistUrl4(40000, "Quillet", urls[0],
                                                                              urls[1], urls[2], urls[3]);
    }

    // Runs the main queue until the check has ended.
    void finish(UpdateChecker& checker) {
        // The limit is in real time; the fixed clock of the services stands still while this loop
        // runs.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (checker.isChekingUpdateSystem()) {
            // A failing ASSERT leaves finish() only, and the test goes on with its own checks.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the check never ended";
            queue.waitForTask(0.5);
            // Tasks queued by the check run here, on the test's own thread, so alerts appear
            // during finish() and need no lock in the tests.
            queue.drain();
        }
    }

    // The headline of each alert in the order shown, so one comparison checks number, order and
    // wording.
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& s : alerts.shown()) m.push_back(s.alert.messageText);
        return m;
    }

    // A checker whose four addresses are the given server paths (or full addresses).
    std::unique_ptr<UpdateChecker> checkerFor(std::vector<std::string> paths) {
        // Takes at most four paths. Places that are not filled stay empty, and an empty address is
        // not asked.
        auto checker = std::make_unique<UpdateChecker>(services());
        UpdateAddresses urls;
        for (std::size_t i = 0; i < paths.size(); ++i)
            urls[i] = paths[i].starts_with("/") ? server.url(paths[i]) : paths[i];
        configure(*checker, urls);
        return checker;
    }

    TestHttpServer server;
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    UserDefaults defaults;
    // Shared with the checkers, so advancing it in a test moves their time as well.
    std::shared_ptr<FixedClock> clock;
};

// An HTTP client that holds every request until released (or cancelled).
class GateHttp : public HttpClient {
  public:
    HttpResponse get(const std::string&, const std::atomic<bool>* cancel) override {
        // Runs on the checker's fetching thread. The call is counted and announced before the
        // wait, which lets waitForCalls() know that the fetch is really under way. The wait wakes
        // every 10 ms because the cancel flag is a plain atomic, and setting it doesn't signal the
        // condition variable.
        std::unique_lock lock(mutex_);
        ++calls;
        changed_.notify_all();
        while (!open_ && !(cancel && *cancel)) changed_.wait_for(lock, std::chrono::milliseconds(10));
        HttpResponse r;
        // Still closed here means that the loop ended through the cancel flag.
        if (!open_) {
            r.error = "cancelled";
            return r;
        }
        r.status = 200;
        r.body.assign(body.begin(), body.end());
        return r;
    }
    // The gate stays open from now on, so later requests are answered at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Gives up after 10 seconds without a sign, so the caller's own checks have to notice a fetch
    // that did not start.
    void waitForCalls(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= n; });
    }
    int callCount() {
        std::lock_guard lock(mutex_);
        return calls;
    }
    // Read without further preparation by get(); by default it announces 4.1, an update for the
    // 4.0 that the tests configure.
    std::string body = updateFile(40100);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int calls = 0;
};

}  // namespace

TEST_F(UpdateCheckerTest, FirstAddressDownSecondAnswers) {
    // This test alone stores its preferences in a file, to see what reaches the disk; the process
    // id keeps runs apart.
    auto prefsDir = std::filesystem::temp_directory_path() / ("quillet-update-" + std::to_string(::getpid()));
    std::filesystem::remove_all(prefsDir);
    auto stored = std::make_unique<UserDefaults>((prefsDir / "preferences.plist").string());
    server.route("/mac/quillet.plist", TestHttpServer::ok(updateFile(40100)));
    auto s = services();
    s.defaults = stored.get();
    UpdateChecker checker(s);
    // The first address refuses the connection, the second answers, the third would show up in the
    // server's log if it were asked, and the fourth is empty.
    configure(checker, {TestHttpServer::refusedURL(), server.url("/mac/quillet.plist"),
                        server.url("/never-asked"), ""});

    EXPECT_TRUE(checker.checkForLastReleaseAvailableWithNotify());
    finish(checker);

    EXPECT_EQ(checker.lastOutcome(), UpdateCheckOutcome::UpdateAvailable);
    ASSERT_EQ(checker.lastFailures().size(), 1u);
    // A failure begins with the address it belongs to, so the reader of the list can tell which
    // server was at fault.
    EXPECT_TRUE(checker.lastFailures()[0].starts_with(checker.updateAddresses()[0]));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "the third address is not asked once the second answered";
    EXPECT_EQ(requests[0].path, "/mac/quillet.plist");
    // The release number 40000 appears in its short form 4.0, after the configured name.
    EXPECT_EQ(requests[0].userAgent, "Quillet/4.0");

    ASSERT_EQ(alerts.shown().size(), 1u);
    const AlertRequest& a = alerts.shown()[0].alert;
    EXPECT_EQ(a.messageText, kUpdateAvailable);
    EXPECT_EQ(
        a.informativeText,
        "You are using release: 4.0\nLatest available release is: 4.1\nVeltrano recommends to use always the "
        "latest release");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{"Download Update", "Download Page", "Later"}));
    EXPECT_EQ(a.style, AlertStyle::Warning);

    // The check time is on disk at once.
    UserDefaults reread((prefsDir / "preferences.plist").string());
    EXPECT_EQ(reread.dateForKey(prefs::kLastCheckDateForUpdate), clock->now());
    std::filesystem::remove_all(prefsDir);
}

// Each address fails in its own way: connection refused, status 404, a plist that is an array, and
// no answer until the time limit. The user still gets one alert, not four.
TEST_F(UpdateCheckerTest, AllFourAddressesFailing) {
    server.route("/404", TestHttpServer::status(404));
    server.route("/array", TestHttpServer::ok("<plist version=\"1.0\"><array/></plist>"));
    server.route("/silent", TestHttpServer::silent());
    auto checker = checkerFor({TestHttpServer::refusedURL(), "/404", "/array", "/silent"});

    checker->checkForLastReleaseAvailableWithNotify();
    finish(*checker);
    EXPECT_EQ(checker->lastOutcome(), UpdateCheckOutcome::Failed);
    EXPECT_EQ(checker->lastFailures().size(), 4u);
    // Without a date the check still counts as due, so a failure doesn't use up the day.
    EXPECT_FALSE(defaults.dateForKey(prefs::kLastCheckDateForUpdate)) << "a failed check records no time";
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].alert.messageText, kFailed);
    EXPECT_EQ(alerts.shown()[0].alert.informativeText,
              "It was not possible to enstablish a internet connection on the net with the Veltrano upgrade "
              "server. Check your internet connection or try later.");
    EXPECT_EQ(alerts.shown()[0].alert.buttons, std::vector<std::string>{"OK"});

    // Checks that report nothing stay quiet about a failure.
    server.route("/silent", TestHttpServer::status(503));
    alerts.clear();
    // The return value says that a check was started, not that it succeeded.
    EXPECT_TRUE(checker->silentCheckForLastReleaseAvailable());
    finish(*checker);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(checker->isChekingUpdateSystem());
}

TEST_F(UpdateCheckerTest, NewerEqualAndOlderReleasesInXmlAndBinaryFiles) {
    struct Case {
        std::string body;
        UpdateCheckOutcome outcome;
        std::string message;  // of the on-demand check; "" for none
    };
    // Only a number above 40000 is an update; equal, older and even negative ones mean up to date.
    // XML and binary files must give the same results. The last row has a valid dictionary without
    // the number, which is a separate outcome and not a failure.
    const Case cases[] = {
        {updateFile(40001), UpdateCheckOutcome::UpdateAvailable, kUpdateAvailable},
        {updateFile(40000), UpdateCheckOutcome::UpToDate, kUpToDate},
        {updateFile(30300), UpdateCheckOutcome::UpToDate, kUpToDate},
        {updateFile(-1), UpdateCheckOutcome::UpToDate, kUpToDate},
        {binaryUpdateFile(50000), UpdateCheckOutcome::UpdateAvailable, kUpdateAvailable},
        {binaryUpdateFile(40000), UpdateCheckOutcome::UpToDate, kUpToDate},
        // Without "LRA" the check succeeds and reports nothing, even on demand.
        {"<plist version=\"1.0\"><dict><key>DPU</key><string>https://x.example/</string></dict></plist>",
         UpdateCheckOutcome::NoReleaseNumber, ""},
    };
    for (const auto& c : cases) {
        server.route("/f", TestHttpServer::ok(c.body));
        auto checker = checkerFor({"/f"});
        alerts.clear();
        // Removed for each case, so the date found afterwards must come from this very check, also
        // when no number was given.
        defaults.removeObjectForKey(prefs::kLastCheckDateForUpdate);
        checker->checkForLastReleaseAvailableWithNotify();
        finish(*checker);
        EXPECT_EQ(checker->lastOutcome(), c.outcome) << c.body;
        // An empty `message` expects an empty list, meaning no alert at all, rather than an alert
        // with empty text.
        EXPECT_EQ(messages(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.body;
        EXPECT_TRUE(defaults.dateForKey(prefs::kLastCheckDateForUpdate)) << c.body;
    }
    server.route("/f", TestHttpServer::ok(updateFile(40000)));
    auto checker = checkerFor({"/f"});
    alerts.clear();
    checker->checkForLastReleaseAvailableWithNotify();
    finish(*checker);
    ASSERT_EQ(alerts.shown().size(), 1u);
    const AlertRequest& upToDate = alerts.shown()[0].alert;
    EXPECT_EQ(
        upToDate.informativeText,
        "You are using the latest available release.\nIf you like, you can go to the Veltrano download "
        "page to manually check it.\n\nVisit us and see all the OS X software we have available.\nWe are "
        "one of the developers in the world with more OS X apps!\n");
    // The buttons differ from those of the update alert: here the first one leads to the download
    // page.
    EXPECT_EQ(upToDate.buttons, (std::vector<std::string>{"Go to Veltrano Download Page", "Close"}));
}

TEST_F(UpdateCheckerTest, HostileAnswersFailOverToTheNextAddress) {
    struct Case {
        TestHttpServer::Reply reply;
        std::string reason;
    };
    // In the second row the number is swapped for a string: "<integer>0</integer>" is 20
    // characters long, hence the 20. 9223372036854775808 is 2^63, one more than a signed 64-bit
    // integer holds. The redirect to "/hostile" leads back to itself until the client gives up,
    // and the one to a file address must not be followed. The 50 MiB bodies come with and without
    // an announced length, so the size limit can't depend on the header. The dripped file is valid
    // but too slow for the 0.75 seconds allowed.
    const Case cases[] = {
        {TestHttpServer::ok("<plist version=\"1.0\"><string>hi</string></plist>"), "not a dictionary"},
        {TestHttpServer::ok(
             updateFile(0).replace(updateFile(0).find("<integer>0</integer>"), 20, "<string>40100</string>")),
         "not an integer"},
        {TestHttpServer::ok(
             "<plist version=\"1.0\"><dict><key>LRA</key><integer>9223372036854775808</integer>"
             "</dict></plist>"),
         "64-bit"},
        {TestHttpServer::ok(""), "empty"},
        {TestHttpServer::status(404), "404"},
        {TestHttpServer::status(500), "500"},
        {TestHttpServer::redirect("/hostile"), "redirect"},
        {TestHttpServer::redirect("file:///etc/passwd"), "file"},
        {TestHttpServer::silent(), "timed out"},
        {TestHttpServer::endless(50u << 20, true), "larger than"},
        {TestHttpServer::endless(50u << 20, false), "larger than"},
        {TestHttpServer::drip(updateFile(40100), 40), "timed out"},
    };
    server.route("/good", TestHttpServer::ok(updateFile(40100)));
    for (const auto& c : cases) {
        server.route("/hostile", c.reply);
        // The bad address stands first, so the good one is reached only if the checker gives the
        // first one up.
        auto checker = checkerFor({"/hostile", "/good"});
        alerts.clear();
        checker->checkForLastReleaseAvailableWithNotify();
        finish(*checker);
        EXPECT_EQ(checker->lastOutcome(), UpdateCheckOutcome::UpdateAvailable) << c.reason;
        // One failure, with the expected reason in it: the bad answer was rejected for what is
        // wrong with it and not by chance.
        ASSERT_EQ(checker->lastFailures().size(), 1u) << c.reason;
        EXPECT_NE(checker->lastFailures()[0].find(c.reason), std::string::npos) << checker->lastFailures()[0];
        EXPECT_EQ(messages(), std::vector<std::string>{kUpdateAvailable});
    }
}

TEST_F(UpdateCheckerTest, TheMainThreadNeverWaitsAndOneCheckRunsAtATime) {
    auto gate = std::make_shared<GateHttp>();
    UpdateChecker checker(services(gate));
    // Nothing is contacted at this address, since GateHttp ignores it; it only has to be filled
    // in, as a checker without any address doesn't fetch.
    configure(checker, {"http://127.0.0.1:9/a", "", "", ""});

    // The silent start-up check: the request returns while the fetch is held.
    EXPECT_TRUE(checker.silentCheckForLastReleaseAvailable());
    // Makes sure that the fetch has begun, so the calls below meet a running check.
    gate->waitForCalls(1);
    EXPECT_TRUE(checker.isChekingUpdateSystem());
    // While one check runs, a further silent or daily one is turned down.
    EXPECT_FALSE(checker.silentCheckForLastReleaseAvailable());
    EXPECT_FALSE(checker.dailyVerboseCheckForLastReleaseAvailable());
    // Asking on demand meanwhile starts nothing new but makes the running check answer.
    EXPECT_FALSE(checker.checkForLastReleaseAvailableWithNotify());
    gate->open();
    finish(checker);
    // One fetch served both requests, and the alert shows that the check begun silently was made
    // to report.
    EXPECT_EQ(gate->callCount(), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{kUpdateAvailable});

    // A checker that goes away mid-check cancels its fetch and reports nothing.
    auto held = std::make_shared<GateHttp>();
    {
        // This gate is not opened, so the fetch can end only through the cancel flag. If the
        // checker's destructor didn't set it, the fetch would be held for good.
        UpdateChecker leaving(services(held));
        configure(leaving, {"http://127.0.0.1:9/a", "", "", ""});
        leaving.checkForLastReleaseAvailableWithNotify();
        held->waitForCalls(1);
    }
    // Runs whatever the departed checker may have queued; the one alert still counted is that of
    // the first half.
    queue.drain();
    EXPECT_EQ(alerts.shown().size(), 1u);
}

TEST_F(UpdateCheckerTest, OnceADayInTheCurrentCalendar) {
    // `last` and `now` are calendar fields turned into instants. `now` is always read as UTC, and
    // its offset only tells the clock in which zone to look at both instants.
    struct Case {
        const char* what;
        DateComponents last, now;
        std::int64_t lastOffset, nowOffset;  // the calendar's zone when checked and now
        bool due;
    };
    // The rule compares calendar days, not hours passed: two minutes across midnight are enough,
    // and nearly 24 hours within a day are not. Year and month count as well as the day. In the
    // row that moves east, 22:30 and 23:30 UTC become 23:30 and 00:30 an hour ahead, so a new day
    // has begun. With the clock set back the day differs too, which makes a check due.
    const Case cases[] = {
        {"same day, morning and evening", {2026, 3, 1, 0, 1, 0}, {2026, 3, 1, 23, 59, 0}, 0, 0, false},
        {"across midnight", {2026, 3, 1, 23, 59, 0}, {2026, 3, 2, 0, 1, 0}, 0, 0, true},
        {"same day and month a year later", {2025, 3, 1, 12, 0, 0}, {2026, 3, 1, 12, 0, 0}, 0, 0, true},
        {"same day of another month", {2026, 2, 1, 12, 0, 0}, {2026, 3, 1, 12, 0, 0}, 0, 0, true},
        {"across new year", {2025, 12, 31, 23, 0, 0}, {2026, 1, 1, 1, 0, 0}, 0, 0, true},
        // 23:30 and 00:30 UTC are one day apart in London, the same day an hour west of it.
        {"zone moved west", {2026, 3, 1, 23, 30, 0}, {2026, 3, 2, 0, 30, 0}, 0, -3600, false},
        {"zone moved east", {2026, 3, 1, 22, 30, 0}, {2026, 3, 1, 23, 30, 0}, 0, 3600, true},
        {"clock set back a day", {2026, 3, 2, 9, 0, 0}, {2026, 3, 1, 9, 0, 0}, 0, 0, true},
    };
    for (const auto& c : cases) {
        auto s = services();
        s.clock = std::make_shared<FixedClock>(dateFromComponents(c.now, 0), c.nowOffset);
        UpdateChecker checker(s);
        // Each row overwrites the stored date, so the rows don't depend on their order.
        defaults.setDate(prefs::kLastCheckDateForUpdate, dateFromComponents(c.last, c.lastOffset));
        EXPECT_EQ(checker.lastCheckNotToday(), c.due) << c.what;
    }
    defaults.removeObjectForKey(prefs::kLastCheckDateForUpdate);
    UpdateChecker never(services());
    EXPECT_TRUE(never.lastCheckNotToday());
    defaults.setString(prefs::kLastCheckDateForUpdate, "2026-03-10");
    EXPECT_TRUE(never.lastCheckNotToday()) << "a value that is not a date counts as no check";
}

TEST_F(UpdateCheckerTest, StartUpWithReportsOn) {
    // With reports on, start-up checks on its own and shows no invitation first.
    defaults.setBool(prefs::kNotifyUpdate, true);
    server.route("/f", TestHttpServer::ok(updateFile(40100)));
    auto checker = checkerFor({"/f"});
    // First launch of the day: the update is reported.
    checker->startupProcedure();
    finish(*checker);
    EXPECT_EQ(messages(), std::vector<std::string>{kUpdateAvailable});
    // A second launch the same day asks nothing.
    clock->advance(3600);
    alerts.clear();
    checker->startupProcedure();
    // Looked at right after the call, without finish(): no check may even have started.
    EXPECT_FALSE(checker->isChekingUpdateSystem());
    EXPECT_EQ(server.requests().size(), 1u);
    // The next day, up to date or unreachable: nothing is shown.
    for (auto reply : {TestHttpServer::ok(updateFile(40000)), TestHttpServer::status(404)}) {
        // Starting from the 10th, these two rounds fall on the 11th and 12th, so the daily check
        // is due both times. The alerts were cleared before the second launch, so the list must
        // stay empty throughout.
        clock->advance(kDay);
        server.route("/f", reply);
        checker->startupProcedure();
        finish(*checker);
        EXPECT_TRUE(alerts.shown().empty());
    }
    // One request from the first launch, none from the second, and one from each of the two later
    // days.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(UpdateCheckerTest, StartUpWithReportsOffAsksBeforeAnyRequest) {
    EXPECT_FALSE(defaults.boolForKey(prefs::kNotifyUpdate)) << "reports are off until the user turns them on";
    server.route("/f", TestHttpServer::ok(updateFile(40100)));
    auto checker = checkerFor({"/f"});
    // Start-ups declining the invitation (or closing it): the server never hears from us, and a
    // declined invitation comes back only after 90 days.
    std::vector<std::string> shown;
    // The second answer is 7 past the third button and so matches none of the three, like an alert
    // closed without a choice.
    for (AlertAnswer answer : {AlertAnswer::Third, answerForButton(buttonIndex(AlertAnswer::Third) + 7)}) {
        // The steps add up: the invitation appears on day 0, and days 1 and 90 stay quiet because
        // 90 days are not yet more than 90. The extra day after the loop leads to day 91, when the
        // second answer's round begins with a new invitation; its days 92 and 181 are quiet again.
        for (double days : {0.0, 1.0, 89.0}) {
            clock->advance(days * kDay);
            alerts.clear();
            alerts.scriptAnswers({answer});
            checker->startupProcedure();
            EXPECT_FALSE(checker->isChekingUpdateSystem());
            for (const std::string& m : messages()) shown.push_back(m);
        }
        clock->advance(kDay);
    }
    // Two invitations in six start-ups, both in the short form because no check has ever been
    // recorded.
    EXPECT_EQ(shown, (std::vector<std::string>{kShortInvitation, kShortInvitation}));
    alerts.clear();
    alerts.scriptAnswers({AlertAnswer::Third});
    // Day 182, 91 days after the second invitation, asked for directly to look at its text and
    // buttons.
    checker->inCaseInviteToCheckForLastReleaseAvailable();
    EXPECT_EQ(
        alerts.shown()[0].alert.informativeText,
        "Suggested option is to have the update report enabled.\nUse the Preference Dialog to enable this "
        "feature.");
    EXPECT_EQ(alerts.shown()[0].alert.buttons, (std::vector<std::string>{"OK", "Veltrano Site", "Cancel"}));
    // All these start-ups and refusals made no request and stored no check date.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(defaults.dateForKey(prefs::kLastCheckDateForUpdate));

    // "OK": one fetch, and its answer is shown.
    clock->advance(91 * kDay);
    alerts.clear();
    alerts.scriptAnswers({AlertAnswer::First});
    checker->startupProcedure();
    finish(*checker);
    EXPECT_EQ(server.requests().size(), 1u);
    // Two alerts in a row from one start-up: the invitation, and after "OK" the result of the
    // check it started.
    EXPECT_EQ(messages(), (std::vector<std::string>{kShortInvitation, kUpdateAvailable}));
    EXPECT_TRUE(defaults.dateForKey(prefs::kLastCheckDateForUpdate));
    // Then no invitation, and no request, for 90 days.
    alerts.clear();
    clock->advance(30 * kDay);
    checker->startupProcedure();
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

// A build without update addresses (none set, or the check left out) never fetches, whoever
// asks, and says where updates come from.
TEST_F(UpdateCheckerTest, WithoutAnAddressNothingIsFetched) {
    auto gate = std::make_shared<GateHttp>();
    // Open from the start, so a fetch made by mistake would finish at once and show in the call
    // count.
    gate->open();
    UpdateChecker checker(services(gate));
    configure(checker, {});
    EXPECT_FALSE(checker.checksForUpdates());
    // Both settings matter, as start-up checks with reports on and invites with reports off;
    // without addresses it does neither.
    for (bool reports : {true, false}) {
        defaults.setBool(prefs::kNotifyUpdate, reports);
        // The first button is the one that would start a check, so the wrong kind of alert would
        // not go unnoticed.
        alerts.scriptAnswers({AlertAnswer::First});
        checker.startupProcedure();
        EXPECT_FALSE(checker.dailyVerboseCheckForLastReleaseAvailable());
        EXPECT_FALSE(checker.dailySilentCheckForLastReleaseAvailable());
        EXPECT_FALSE(checker.silentCheckForLastReleaseAvailable());
        checker.checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(true, true);
        EXPECT_FALSE(checker.isChekingUpdateSystem());
    }
    // The text after << is evaluated only when the check fails, so the first alert is not looked
    // up in an empty list.
    EXPECT_TRUE(alerts.shown().empty()) << "start-up says nothing: " << alerts.shown()[0].alert.messageText;

    // "Software Update…" answers at once.
    EXPECT_FALSE(checker.checkForLastReleaseAvailableWithNotify());
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].alert.messageText, "Updates come from the package manager");
    EXPECT_NE(alerts.shown()[0].alert.informativeText.find("package manager"), std::string::npos);
    EXPECT_EQ(alerts.shown()[0].alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(checker.isChekingUpdateSystem());
    // Any leftover task runs before the calls are counted.
    queue.drain();
    EXPECT_EQ(gate->callCount(), 0);
    EXPECT_FALSE(defaults.dateForKey(prefs::kLastCheckDateForUpdate));
}

// What the build puts in: with the check left out (QUILLET_UPDATE_CHECK=OFF), not even a tester's
// addresses in the preferences reach the server; otherwise they replace the built-in ones.
TEST_F(UpdateCheckerTest, TheBuildsUpdateCheckSwitch) {
    server.route("/f", TestHttpServer::ok(updateFile(40100)));
    // The preference holds a list of addresses; here it has just the one of the test server.
    defaults.setObject(kUpdateAddressesPreference,
                       Value::list(ValueList::make({Value::string(server.url("/f"))})));
    defaults.setBool(prefs::kNotifyUpdate, true);
    UpdateChecker checker(services());
    // Taken from the library and not set by hand, since the choice between preference and built-in
    // addresses is what is tested here.
    UpdateAddresses urls = updateAddresses(defaults);
    configure(checker, urls);
    // No check date is stored, so start-up with reports on is due to check. The request on demand
    // afterwards doesn't depend on the date.
    checker.startupProcedure();
    finish(checker);
    checker.checkForLastReleaseAvailableWithNotify();
    finish(checker);
    // With the check built in, both calls fetch and report. Without it, start-up is silent and the
    // request on demand gives the one alert; finish() then returns at once, as nothing is running.
    if (updateCheckBuiltIn()) {
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(messages(), (std::vector<std::string>{kUpdateAvailable, kUpdateAvailable}));
    } else {
        EXPECT_EQ(urls, UpdateAddresses{});
        EXPECT_EQ(builtInUpdateAddresses(), UpdateAddresses{});
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(messages(), std::vector<std::string>{"Updates come from the package manager"});
    }
}

TEST_F(UpdateCheckerTest, InvitationAfterNinetyDays) {
    struct Case {
        // No value means that no check was ever recorded, which calls for the short text.
        std::optional<double> daysAgo;
        bool notifyUpdate;
        std::string message;  // "" for no invitation
    };
    // The limit is strictly more than 90 days: exactly 90 gives nothing, and 90.0001 is about 9
    // seconds over. A date 5 days in the future gives no invitation either. The last row shows
    // that this call invites even with reports on.
    const Case cases[] = {
        {89, false, ""},
        {90, false, ""},
        {90.0001, false, kLongInvitation},
        {91, false, kLongInvitation},
        {std::nullopt, false, kShortInvitation},
        {-5, false, ""},
        {91, true, kLongInvitation},
    };
    for (const auto& c : cases) {
        UpdateChecker checker(services());
        // The invitation doesn't depend on addresses being set. The third button is pressed each
        // time, so no check follows.
        configure(checker, {});
        defaults.setBool(prefs::kNotifyUpdate, c.notifyUpdate);
        if (c.daysAgo)
            defaults.setDate(prefs::kLastCheckDateForUpdate, Date{clock->now().seconds - *c.daysAgo * kDay});
        else
            defaults.removeObjectForKey(prefs::kLastCheckDateForUpdate);
        alerts.clear();
        alerts.scriptAnswers({AlertAnswer::Third});
        checker.inCaseInviteToCheckForLastReleaseAvailable();
        EXPECT_EQ(messages(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.daysAgo.value_or(-1);
        if (!c.message.empty()) {
            // The extra text advises turning reports on, so it has to be empty exactly when they
            // are on already.
            EXPECT_EQ(alerts.shown()[0].alert.informativeText.empty(), c.notifyUpdate);
        }
    }
}

TEST_F(UpdateCheckerTest, ButtonsOpenOnlyWebAddressesFromTheFile) {
    const std::string gfu = "<key>GFU</key><string>https://dl.example.org/q-4.1.tar.gz</string>";
    const std::string dpu = "<key>DPU</key><string>http://www.example.org/quillet</string>";
    const std::string badGfu = "<key>GFU</key><string>file:///usr/bin/xterm</string>";
    const std::string badDpu = "<key>DPU</key><string>javascript:alert(1)</string>";
    const std::string maker = "https://maker.example.org/";
    struct Case {
        std::int64_t lra;
        std::string keys;
        AlertAnswer answer;
        std::vector<std::string> opened;
    };
    // The first column decides which alert appears. For 40100 the buttons are download, download
    // page and later; for 40000 the first is the download page and the second closes. With 40100
    // and a file address under GFU, the first button falls back to the DPU page, and if that is a
    // script address as well, to the maker's site.
    const Case cases[] = {
        {40100, gfu + dpu, AlertAnswer::First, {"https://dl.example.org/q-4.1.tar.gz"}},
        {40100, gfu + dpu, AlertAnswer::Second, {"http://www.example.org/quillet"}},
        {40100, gfu + dpu, AlertAnswer::Third, {}},
        {40000, gfu + dpu, AlertAnswer::First, {"http://www.example.org/quillet"}},
        {40000, gfu + dpu, AlertAnswer::Second, {}},
        // A missing or refused address leads to the download page, else the maker's site.
        {40100, badGfu + dpu, AlertAnswer::First, {"http://www.example.org/quillet"}},
        {40100, badGfu + badDpu, AlertAnswer::First, {maker}},
        {40100, gfu + badDpu, AlertAnswer::Second, {maker}},
        {40000, badDpu, AlertAnswer::First, {maker}},
    };
    for (const auto& c : cases) {
        server.route("/f", TestHttpServer::ok(updateFile(c.lra, c.keys)));
        auto checker = checkerFor({"/f"});
        // Cleared per row, so the comparison also proves that the third button and "Close" open
        // nothing.
        workspace.openedURLs.clear();
        alerts.scriptAnswers({c.answer});
        checker->checkForLastReleaseAvailableWithNotify();
        finish(*checker);
        EXPECT_EQ(workspace.openedURLs, c.opened) << c.keys << " button " << buttonIndex(c.answer);
    }

    // The invitation's second button is the maker's site; its first asks for a check.
    UpdateChecker checker(services());
    configure(checker, {server.url("/f"), "", "", ""});
    // The checks above stored a date of today; without removing it no invitation would be due.
    defaults.removeObjectForKey(prefs::kLastCheckDateForUpdate);
    workspace.openedURLs.clear();
    alerts.scriptAnswers({AlertAnswer::Second});
    checker.inCaseInviteToCheckForLastReleaseAvailable();
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{maker});
    // The site opens in place of a check, not along with it.
    EXPECT_FALSE(checker.isChekingUpdateSystem());
    alerts.scriptAnswers({AlertAnswer::First});
    checker.inCaseInviteToCheckForLastReleaseAvailable();
    EXPECT_TRUE(checker.isChekingUpdateSystem());
    // Lets the started check end before the checker and the services go away.
    finish(checker);
}

TEST(UpdateCheckerShared, OneCheckerWhoeverAsksFirst) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes its own element, so no lock is
    // needed; the joins come before the first read.
    std::vector<UpdateChecker*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &UpdateChecker::sharedPhoneHome(); });
    for (auto& t : threads) t.join();
    // Eight equal pointers collapse to one element, so a second instance made in a race would show
    // as 2.
    EXPECT_EQ(std::set<UpdateChecker*>(seen.begin(), seen.end()).size(), 1u);

    UserDefaults defaults;
    configureSharedPhoneHome(defaults);
    // seen[0] is the shared object itself, so what configureSharedPhoneHome sets must be visible
    // through it.
    EXPECT_EQ(seen[0]->applicationRelease(), 40000);
    EXPECT_EQ(seen[0]->applicationName(), "Quillet");
    EXPECT_EQ(seen[0]->updateAddresses(), builtInUpdateAddresses());
    // Without a main queue and alerts the shared checker asks nothing.
    EXPECT_FALSE(seen[0]->checkForLastReleaseAvailableWithNotify());
}
