#pragma once

// The update checker: fetches the update-information file from the first of four addresses
// that answers, compares its latest release with ours and, depending on who asked, reports the
// result in an alert that offers the download.
//
// Wiring in the desktop shell (everything on the main thread):
//   - once, right after the defaults are registered: sharedPhoneHome().setServices({...}) with
//     the shell's main queue, alert presenter and workspace, then
//     configureSharedPhoneHome(UserDefaults::standard());
//   - while launching: an item titled kSoftwareUpdateMenuTitle, no shortcut, inserted at
//     kSoftwareUpdateMenuIndex of the application menu, triggering
//     sharedPhoneHome().checkForLastReleaseAvailableWithNotify();
//   - when launching has finished, after the start-up action: sharedPhoneHome().startupProcedure();
//   - when quitting, before the main queue goes: sharedPhoneHome().stopChecking().
// The main queue's post() must be callable from the fetch's thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/Http.h"
#include "core/update/UpdateInformation.h"
#include "core/update/UpdateSettings.h"
#include "core/util/Message.h"

namespace quillet {

class AlertPresenter;
class Clock;
class MainQueue;
class UserDefaults;
class Workspace;

inline constexpr std::string_view kSoftwareUpdateMenuTitle = QUILLET_TEXT("Menu", "Software Update\u2026");
inline constexpr int kSoftwareUpdateMenuIndex = 1;  // directly below the application menu's first item

// Seconds without a successful check after which the user who turned reports off is invited.
inline constexpr double kUpdateInvitationInterval = 7'776'000;  // 90 days
// When the start-up last showed the invitation: a user who declined is asked again only after
// the same interval, as no check of their own moves the date of the last check on.
inline constexpr std::string_view kLastUpdateInvitationDatePreference = "lastUpdateInvitationDate";

inline constexpr std::string_view kUpdatesFromPackageManagerMessage = "Updates come from the package manager";

// What the last completed check found.
enum class UpdateCheckOutcome {
    None,             // no check has completed
    UpdateAvailable,  // "LRA" above our release
    UpToDate,         // "LRA" equal to or below our release
    NoReleaseNumber,  // a file without "LRA": checked, nothing to report
    Failed,           // no address gave a usable file
};

struct PhoneHomeServices {
    MainQueue* mainQueue = nullptr;
    AlertPresenter* alerts = nullptr;
    Workspace* workspace = nullptr;
    UserDefaults* defaults = nullptr;    // none: UserDefaults::standard()
    std::shared_ptr<const Clock> clock;  // none: Clock::current()
    std::shared_ptr<HttpClient> http;    // none: libcurl with httpOptions and our user agent
    HttpOptions httpOptions;
};

class UpdateChecker {
  public:
    // A checker of its own (tests, tools). Requests do nothing until it has a main queue and an
    // alert presenter. The main queue must outlive the checker.
    explicit UpdateChecker(PhoneHomeServices services = {});
    // Abandons a fetch in progress and waits for its thread (at most a moment).
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // The process's checker, made on first use (once, whichever thread asks first).
    static UpdateChecker& sharedPhoneHome();

    // Main thread. Stops a check in progress first.
    void setServices(PhoneHomeServices services);
    // Abandons a check in progress: its fetch is cancelled, its thread waited for, and its result
    // never reported. The shell calls it before its main queue goes away.
    void stopChecking();

    void SetValueAppReleaseAppNamePlistUrl1PlistUrl2PlistUrl3PlistUrl4(std::int64_t release,
                                                                       std::string appName, std::string url1,
                                                                       std::string url2, std::string url3,
                                                                       std::string url4);

    // The check at the end of launching: a daily check that reports an available update when the
    // user wants reports; otherwise no check, only the invitation when due (and not shown by a
    // start-up in the last 90 days), which asks before anything is fetched. Nothing at all
    // without an update address.
    void startupProcedure();

    // False when no update address is set (a build without update servers, or one that leaves the
    // check out): then nothing is ever fetched and "Software Update…" says where updates come from.
    bool checksForUpdates() const { return hasUpdateAddress(updateAddresses_); }

    // The check requests; true when a check started. A request while a check is in progress
    // starts nothing; the on-demand one makes the running check report every outcome, so a user
    // who asks always gets an answer.
    bool checkForLastReleaseAvailableWithNotify();    // "Software Update…": reports everything
    bool dailyVerboseCheckForLastReleaseAvailable();  // once a day; reports an available update
    bool dailySilentCheckForLastReleaseAvailable();   // once a day; reports nothing
    bool silentCheckForLastReleaseAvailable();        // reports nothing

    // Starts the fetch on a thread of its own; the result comes back through the main queue.
    // `notifyIsAvailable`: report an available update; `notAvailable`: report up to date and
    // failure.
    void checkForLastReleaseAvailableAndNotifyIsAvailableNotAvailable(bool notifyIsAvailable,
                                                                      bool notAvailable);

    // True when no check obtained the file on today's date of the current calendar.
    bool lastCheckNotToday() const;
    // When no check obtained the file for more than 90 days (or ever), asks the user whether to
    // check now; true when it asked.
    bool inCaseInviteToCheckForLastReleaseAvailable();

    // Tries the addresses in order (empty ones skipped) and answers the first usable file; each
    // failed address adds "address: reason" to `failures`. Any thread.
    static std::optional<UpdateInformation> getDictionaryFromTheNet(HttpClient& http,
                                                                    const UpdateAddresses& urls,
                                                                    const std::atomic<bool>* cancel,
                                                                    std::vector<std::string>* failures);

    // Stores now as the last successful check and writes the preferences at once.
    void setInPreferencesTodayWasChecked();

    // The three report alerts (modal).
    void notifyAboutUpdateAvailable(const UpdateInformation& info);
    void notifyAboutYourAppIsLastAvailable(const UpdateInformation& info);
    void notifyAboutFailedChechForUpdate();
    // Without an update address: the package manager brings the updates.
    void notifyAboutUpdatesFromPackageManager();

    bool isChekingUpdateSystem() const { return isChekingUpdateSystem_; }
    std::int64_t applicationRelease() const { return applicationRelease_; }
    const std::string& applicationName() const { return applicationName_; }
    const UpdateAddresses& updateAddresses() const { return updateAddresses_; }

    // What the last completed check found, the file it read and why each address failed.
    UpdateCheckOutcome lastOutcome() const { return lastOutcome_; }
    const std::optional<UpdateInformation>& lastUpdateInformation() const { return lastInformation_; }
    const std::vector<std::string>& lastFailures() const { return lastFailures_; }

    // "Quillet/4.0": what the fetch tells the server.
    static std::string userAgent(std::string_view appName, std::int64_t release);

  private:
    struct Fetched {
        std::optional<UpdateInformation> info;
        std::vector<std::string> failures;
    };
    bool canCheck() const;
    bool dailyCheckDue() const;
    void finishCheck(Fetched fetched);
    void openAddress(const std::optional<std::string>& address, const std::optional<std::string>& fallback);
    UserDefaults& defaults() const;
    const Clock& clock() const;
    struct FetchControl;

    PhoneHomeServices services_;
    bool isChekingUpdateSystem_ = false;
    bool notifyIsAvailable_ = false;
    bool notifyNotAvailable_ = false;
    std::int64_t applicationRelease_ = 0;
    std::string applicationName_;
    UpdateAddresses updateAddresses_;

    UpdateCheckOutcome lastOutcome_ = UpdateCheckOutcome::None;
    std::optional<UpdateInformation> lastInformation_;
    std::vector<std::string> lastFailures_;

    std::shared_ptr<HttpClient> http_;
    std::thread worker_;
    std::shared_ptr<FetchControl> control_;
    // Results queued by a fetch are dropped once the checker is gone or was stopped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Configures the shared checker with this application's release, name and update addresses
// (the built-in ones, or the preference's).
void configureSharedPhoneHome(const UserDefaults& defaults);

}  // namespace quillet
