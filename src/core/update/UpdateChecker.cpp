/*
 * Looks for a newer release by fetching an information file on a worker thread and judging it on
 * the main thread. The public requests pass their guards and end in one method that sets the
 * in-progress flag, starts the thread and returns. The thread tries the addresses in order and
 * posts its result to the main queue, where finishCheck records the outcome, shows an alert if
 * asked to, and clears the flag. Members are touched on the main thread; the worker uses its own
 * copies and a shared control block. Stopping sets the cancel flag, joins the thread and
 * invalidates results already queued.
 */
#include "core/update/UpdateChecker.h"

#include <mutex>
#include <system_error>

#include "core/app/AppDefaults.h"
#include "core/platform/Alert.h"
#include "core/platform/Clock.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Workspace.h"
#include "core/storage/AppSupport.h"

namespace quillet {

// What the checker and its fetch thread share: once `cancel` is set under the lock, the fetch
// hands back nothing, so a stopped checker never hears from it again.
struct UpdateChecker::FetchControl {
    // Makes the worker's test of cancel and its post a single step as seen from stopChecking.
    std::mutex mutex;
    // Atomic because the download reads it without taking the mutex.
    std::atomic<bool> cancel{false};
};

UpdateChecker::UpdateChecker(PhoneHomeServices services) : services_(std::move(services)) {}

UpdateChecker::~UpdateChecker() {
    // The thread must be joined before worker_ is destroyed, since destroying a joinable
    // std::thread ends the process.
    stopChecking();
}

UpdateChecker& UpdateChecker::sharedPhoneHome() {
    static UpdateChecker shared;  // initialised exactly once, even when threads race to it
    return shared;
}

void UpdateChecker::setServices(PhoneHomeServices services) {
    // Comes first because a running fetch still uses the old main queue and client.
    stopChecking();
    services_ = std::move(services);
    http_.reset();
}

void UpdateChecker::stopChecking() {
    // The lock covers just the setting of the flag. The worker takes the same mutex before it
    // posts, so holding it across the join below could block both threads for good.
    if (control_) {
        std::lock_guard lock(control_->mutex);
        control_->cancel = true;
    }
    if (worker_.joinable()) worker_.join();
    control_.reset();
    // A fresh token expires the weak pointers in results that were posted but have not run yet,
    // which the cancel flag can no longer hold back.
    alive_ = std::make_shared<int>(0);
    // A dropped result never reaches finishCheck, so the flag is cleared here; otherwise later
    // checks would be refused.
    isChekingUpdateSystem_ = false;
}

void UpdateChecker::SetValueAppReleaseAppNamePlistUrl1PlistUrl2PlistUrl3PlistUrl4(
    std::int64_t release, std::string appName, std::string url1, std::string url2, std::string url3,
    std::string url4) {
    // A fetch in progress keeps its own copies of the addresses and the client, but its result is
    // compared with the release set here.
    applicationRelease_ = release;
    applicationName_ = std::move(appName);
    updateAddresses_ = {std::move(url1), std::move(url2), std::move(url3), std::move(url4)};
    http_.reset();  // the user agent names the release
}

UserDefaults& UpdateChecker::defaults() const {
    return services_.defaults ? *services_.defaults : UserDefaults::standard();
}

const Clock& UpdateChecker::clock() const {
    return services_.clock ? *services_.clock : Clock::current();
}

std::string UpdateChecker::userAgent(std::string_view appName, std::int64_t release) {
    std::string agent(appName);
    std::string releaseString = AppSupport::calcReleaseString(release);
    // Without a release string the agent is the bare name, with no trailing slash.
    if (!releaseString.empty()) agent += "/" + releaseString;
    return agent;
}

// The common guard of the check requests. It asks for an alert presenter even when the check will
// be silent.
bool UpdateChecker::canCheck() const {
    return !isChekingUpdateSystem_ && services_.mainQueue && services_.alerts && checksForUpdates();
}

void UpdateChecker::startupProcedure() {
    if (!checksForUpdates()) return;
    // The network is asked only with the user's consent: the preference, or "OK" in the invitation.
    UserDefaults& d = defaults();
    if (d.boolForKey(prefs::kNotifyUpdate)) {
        dailyVerboseCheckForLastReleaseAvailable();
        return;
    }
    const std::optional<Date> invited = d.dateForKey(kLastUpdateInvitationDatePreference);
    const double now = clock().now().seconds;
    // An invitation 10 days ago gives -864,000, which is not below -7,776,000, so nothing is
    // shown. The second condition ignores a date in the future, so a clock that was set back
    // cannot hold the invitation off.
    if (invited && invited->seconds - now >= -kUpdateInvitationInterval && invited->seconds <= now) return;
    // The date is stored only when the question was really shown, whatever the answer; without a
    // presenter, or with a recent check, the next start-up tries again.
    if (inCaseInviteToCheckForLastReleaseAvailable()) {
        d.setDate(kLastUpdateInvitationDatePreference, Date{now});
        d.synchronize();
    }
}

bool UpdateChecker::checkForLastReleaseAvailableWithNotify() {
    if (!checksForUpdates()) {
        notifyAboutUpdatesFromPackageManager();
        return false;
    }
    // Tested before canCheck, which also refuses during a check. finishCheck reads both flags when
    // the result arrives, so raising them now turns a silent check into a reporting one.
    if (isChekingUpdateSystem_) {
        notifyIsAvailable_ = notifyNotAvailable_ = true;
        return false;
    }
    if (!canCheck()) return false;
    checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(true, true);
    return true;
}

bool UpdateChecker::dailyVerboseCheckForLastReleaseAvailable() {
    // Only a check that obtained the file moves the stored date, so a failed one may be repeated
    // on the same day.
    if (!canCheck() || !lastCheckNotToday()) return false;
    checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(true, false);
    return true;
}

bool UpdateChecker::dailySilentCheckForLastReleaseAvailable() {
    if (!canCheck() || !lastCheckNotToday()) return false;
    checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(false, false);
    return true;
}

bool UpdateChecker::silentCheckForLastReleaseAvailable() {
    // Has no daily limit; the result can be read from lastOutcome().
    if (!canCheck()) return false;
    checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(false, false);
    return true;
}

bool UpdateChecker::lastCheckNotToday() const {
    std::optional<Date> last = defaults().dateForKey(prefs::kLastCheckDateForUpdate);
    if (!last) return true;
    const Clock& c = clock();
    DateComponents then = c.localComponents(*last), now = c.localComponents(c.now());
    // Compares calendar days, not elapsed time: after a check at 23:50 another is due at 00:10.
    return then.year != now.year || then.month != now.month || then.day != now.day;
}

void UpdateChecker::checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(bool notifyIsAvailable,
                                                                                 bool notAvailable) {
    // Repeats most of canCheck's conditions because this method is public and can be called
    // directly. The alert presenter is left out, as each report tests for it.
    if (isChekingUpdateSystem_ || !services_.mainQueue || !checksForUpdates()) return;
    isChekingUpdateSystem_ = true;
    notifyIsAvailable_ = notifyIsAvailable;
    notifyNotAvailable_ = notAvailable;

    // The previous fetch has handed back its result already; its thread is ending.
    if (worker_.joinable()) worker_.join();
    // Built at the first check and kept for later ones, so the user agent takes the name and
    // release configured by then. The setters drop it to force a new one.
    if (!http_) {
        if (services_.http) {
            http_ = services_.http;
        } else {
            HttpOptions options = services_.httpOptions;
            options.userAgent = userAgent(applicationName_, applicationRelease_);
            http_ = makeCurlHttpClient(std::move(options));
        }
    }
    // Each check gets its own control block, so a cancel flag set for an earlier fetch cannot
    // affect this one.
    control_ = std::make_shared<FetchControl>();
    // Everything the thread needs is captured by value. It does not use this itself but passes it
    // on to the closure that runs on the main queue.
    auto fetch = [control = control_, http = http_, urls = updateAddresses_, queue = services_.mainQueue,
                  alive = std::weak_ptr<int>(alive_), this] {
        auto fetched = std::make_shared<Fetched>();
        fetched->info = getDictionaryFromTheNet(*http, urls, &control->cancel, &fetched->failures);
        // Held from the test through the post: either stopChecking sets cancel first and nothing
        // is queued, or the post is complete and the renewed alive_ makes it void.
        std::lock_guard lock(control->mutex);
        if (control->cancel) return;
        queue->post([this, alive, fetched] {
            // Must precede any use of this, which may be gone by now. Stopping and this closure
            // both belong to the main thread, so the answer cannot change in between.
            if (alive.expired()) return;
            finishCheck(std::move(*fetched));
        });
    };
    // std::thread throws system_error when no thread can be started. The failure takes the same
    // way through the main queue, so finishCheck reports it and clears the in-progress flag.
    try {
        worker_ = std::thread(std::move(fetch));
    } catch (const std::system_error& e) {
        Fetched none;
        none.failures.push_back(std::string("cannot start the check: ") + e.what());
        services_.mainQueue->post([this, alive = std::weak_ptr<int>(alive_), none] {
            if (!alive.expired()) finishCheck(none);
        });
    }
}

// Works on its arguments alone, which is why the worker can run it without a lock; cancel and
// failures may be null. With the addresses "", A and B, where A fails and B parses, it returns B's
// file and leaves one entry in failures, for A.
std::optional<UpdateInformation> UpdateChecker::getDictionaryFromTheNet(HttpClient& http,
                                                                        const UpdateAddresses& urls,
                                                                        const std::atomic<bool>* cancel,
                                                                        std::vector<std::string>* failures) {
    auto fail = [failures](const std::string& url, const std::string& why) {
        if (failures) failures->push_back(url + ": " + why);
    };
    for (const std::string& url : urls) {
        if (url.empty()) continue;
        // Ends the search between two addresses; the same flag goes to get() for a request under
        // way.
        if (cancel && cancel->load()) break;
        HttpResponse response = http.get(url, cancel);
        if (!response.answered()) {
            fail(url, response.error);
            continue;
        }
        if (!response.succeeded()) {
            fail(url, "the server answered with status " + std::to_string(response.status));
            continue;
        }
        std::string why;
        // A file that cannot be parsed counts as a failure of its address, and the next one is
        // tried.
        if (auto info = parseUpdateInformation(response.body, why)) return info;
        fail(url, why);
    }
    return std::nullopt;
}

void UpdateChecker::finishCheck(Fetched fetched) {
    // Kept after a success too: it then lists the addresses that failed before the one that
    // answered.
    lastFailures_ = std::move(fetched.failures);
    // Copied rather than moved, because the code below still reads fetched.info.
    lastInformation_ = fetched.info;
    if (fetched.info) {
        // Obtaining the file is what counts as a check, so the date moves on even when the file
        // names no release.
        setInPreferencesTodayWasChecked();
        if (!fetched.info->latestRelease) {
            lastOutcome_ = UpdateCheckOutcome::NoReleaseNumber;
        } else if (*fetched.info->latestRelease > applicationRelease_) {
            // The comparison above is strict: with our release at 5, a 6 is an update, while 5 and
            // 4 fall through to up to date.
            lastOutcome_ = UpdateCheckOutcome::UpdateAvailable;
            if (notifyIsAvailable_) notifyAboutUpdateAvailable(*fetched.info);
        } else {
            lastOutcome_ = UpdateCheckOutcome::UpToDate;
            if (notifyNotAvailable_) notifyAboutYourAppIsLastAvailable(*fetched.info);
        }
    } else {
        lastOutcome_ = UpdateCheckOutcome::Failed;
        // Shares its flag with the up-to-date report, so the daily checks fail without an alert
        // unless the user asked meanwhile.
        if (notifyNotAvailable_) notifyAboutFailedChechForUpdate();
    }
    // Needed for the outcomes that showed no alert; without it a silent check would block the ones
    // after it.
    isChekingUpdateSystem_ = false;
}

void UpdateChecker::setInPreferencesTodayWasChecked() {
    UserDefaults& d = defaults();
    d.setDate(prefs::kLastCheckDateForUpdate, clock().now());
    d.synchronize();
}

void UpdateChecker::openAddress(const std::optional<std::string>& address,
                                const std::optional<std::string>& fallback) {
    if (!services_.workspace) return;
    // A file that names no usable address still leads somewhere useful: the download page,
    // else the maker's site.
    if (address)
        services_.workspace->openURL(*address);
    else if (fallback)
        services_.workspace->openURL(*fallback);
    else
        AppSupport::visitOrvane(*services_.workspace);
}

void UpdateChecker::notifyAboutUpdateAvailable(const UpdateInformation& info) {
    if (!services_.alerts) return;
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.setMessage(translatable("Alert", "There is an update available for %1").arg(applicationName_));
    // From finishCheck the latest release is always set; the fallback of 0 serves direct callers
    // of this public method.
    alert.setInformative(translatable("Alert",
                                      "You are using release: %1"
                                      "\nLatest available release is: %2"
                                      "\nVeltrano recommends to use always the latest release")
                             .arg(AppSupport::calcReleaseString(applicationRelease_))
                             .arg(AppSupport::calcReleaseString(info.latestRelease.value_or(0))));
    // The order fixes the meaning of the answer: First opens the update, or the download page if
    // no update address is given, Second opens the page, and other answers do nothing.
    alert.buttons = {QUILLET_TEXT("Alert", "Download Update"), QUILLET_TEXT("Alert", "Download Page"),
                     QUILLET_TEXT("Alert", "Later")};
    AlertAnswer answer = services_.alerts->runModal(alert);
    // Until the user answers, the flag set by the check stays up, so no second check starts behind
    // the open alert.
    isChekingUpdateSystem_ = false;
    if (answer == AlertAnswer::First)
        openAddress(info.updateAddress, info.downloadPageAddress);
    else if (answer == AlertAnswer::Second)
        openAddress(info.downloadPageAddress, std::nullopt);
}

void UpdateChecker::notifyAboutYourAppIsLastAvailable(const UpdateInformation& info) {
    if (!services_.alerts) return;
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.setMessage(translatable("Alert", "%1 is up to date").arg(applicationName_));
    alert.setInformative(translatable(
        "Alert",
        "You are using the latest available release.\nIf you like, you can go to the Veltrano download page "
        "to "
        "manually check it.\n\nVisit us and see all the OS X software we have available.\nWe are one of the "
        "developers in the world with more OS X apps!\n"));
    alert.buttons = {QUILLET_TEXT("Alert", "Go to Veltrano Download Page"), QUILLET_TEXT("Alert", "Close")};
    AlertAnswer answer = services_.alerts->runModal(alert);
    isChekingUpdateSystem_ = false;
    if (answer == AlertAnswer::First) openAddress(info.downloadPageAddress, std::nullopt);
}

// Shows the same text for every cause; the reason for each address is in lastFailures_, which
// finishCheck fills beforehand.
void UpdateChecker::notifyAboutFailedChechForUpdate() {
    if (!services_.alerts) return;
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.setMessage(
        translatable("Alert", "%1 was not able to connect to the Veltrano server").arg(applicationName_));
    alert.setInformative(translatable(
        "Alert",
        "It was not possible to enstablish a internet connection on the net with the Veltrano upgrade "
        "server. "
        "Check your internet connection or try later."));
    alert.buttons = {QUILLET_TEXT("Alert", "OK")};
    services_.alerts->runModal(alert);
    isChekingUpdateSystem_ = false;
}

void UpdateChecker::notifyAboutUpdatesFromPackageManager() {
    if (!services_.alerts) return;
    AlertRequest alert;
    alert.style = AlertStyle::Informational;
    alert.setMessage(translatable("Alert", "Updates come from the package manager"));
    alert.setInformative(
        translatable("Alert",
                     "This copy of %1"
                     " does not look for updates itself: newer releases come, like the rest of "
                     "your system's software, from its package manager.")
            .arg(applicationName_));
    alert.buttons = {QUILLET_TEXT("Alert", "OK")};
    services_.alerts->runModal(alert);
}

bool UpdateChecker::inCaseInviteToCheckForLastReleaseAvailable() {
    if (!services_.alerts) return false;
    UserDefaults& d = defaults();
    std::optional<Date> last = d.dateForKey(prefs::kLastCheckDateForUpdate);
    // A check 30 days ago gives -2,592,000, which is above -7,776,000, so no question is asked.
    // With no date at all the user is asked.
    if (last && last->seconds - clock().now().seconds >= -kUpdateInvitationInterval) return false;

    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    // 7,776,000 / 86,400 gives the 90 days named in the message.
    const long long days = static_cast<long long>(kUpdateInvitationInterval / 86400);
    alert.setMessage(
        last ? translatablePlural("Alert",
                                  "It is more then %n days this app doesn't report to you for updates.\n"
                                  "Would you like that %1 informs you now for any available update?",
                                  "It is more then %n day this app doesn't report to you for updates.\n"
                                  "Would you like that %1 informs you now for any available update?",
                                  days)
                   .arg(applicationName_)
             : translatable("Alert", "Would you like that %1 informs you now for any available update?")
                   .arg(applicationName_));
    if (!d.boolForKey(prefs::kNotifyUpdate))
        alert.setInformative(translatable(
            "Alert",
            "Suggested option is to have the update report enabled.\nUse the Preference Dialog to enable "
            "this "
            "feature."));
    alert.buttons = {QUILLET_TEXT("Alert", "OK"), QUILLET_TEXT("Alert", "Veltrano Site"),
                     QUILLET_TEXT("Alert", "Cancel")};
    AlertAnswer answer = services_.alerts->runModal(alert);
    // A check already running keeps its in-progress state: "OK" makes it report instead of
    // starting a second one.
    if (answer == AlertAnswer::First)
        checkForLastReleaseAvailableWithNotify();
    else if (answer == AlertAnswer::Second && services_.workspace)
        AppSupport::visitOrvane(*services_.workspace);
    // Means that the question was shown, not that it was accepted: startupProcedure stores the
    // date after a Cancel too.
    return true;
}

void configureSharedPhoneHome(const UserDefaults& defaults) {
    // The order of these addresses is the order in which a check tries them. Nothing is fetched
    // here.
    UpdateAddresses urls = updateAddresses(defaults);
    UpdateChecker::sharedPhoneHome().SetValueAppReleaseAppNamePlistUrl1PlistUrl2PlistUrl3PlistUrl4(
        kQuilletReleaseNumber, std::string(kQuilletAppName), urls[0], urls[1], urls[2], urls[3]);
}

}  // namespace quillet
