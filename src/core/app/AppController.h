#pragma once

// The application delegate: the defaults registered before anything else runs, the start-up
// action chosen in the preferences, and the preferences window command.
//
// AppControllerBase is the reusable part (start-up logic, application menu commands);
// AppController adds this application's defaults, transformer registrations and names.
// The platform's application object makes one AppController and calls, in this order:
// AppController::initialize (once per process), the constructor, applicationWillFinishLaunching,
// applicationShouldOpenUntitledFile (whenever it would open an untitled document),
// applicationDidFinishLaunching.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/Workspace.h"

namespace quillet {

class DocumentController;
class PreferencesPanesBase;
class UserDefaults;
class Window;

// What the about window shows.
struct AboutBoxContent {
    std::string title;          // "About Quillet"
    std::string appName;        // "Quillet"
    std::string releaseString;  // "4.0"
    std::string buildNumber;
    std::string statement;  // "Free format notes"
    std::string legalNotice;
    bool hasUserGuide = false;
};

class AppControllerBase {
  public:
    AppControllerBase(UserDefaults& defaults, MainQueue& queue, DocumentController& documents);
    virtual ~AppControllerBase();
    AppControllerBase(const AppControllerBase&) = delete;
    AppControllerBase& operator=(const AppControllerBase&) = delete;

    void applicationWillFinishLaunching();
    // The launching-time set-up of the base; the other parts of the shell add theirs here. It
    // ends with the start-up document's status correction.
    virtual void adjustBeforeFinishingLaunching();
    // True exactly when StartupActionTag reads 0.
    bool applicationShouldOpenUntitledFile() const;
    void applicationDidFinishLaunching();

    // Carries out the start-up action of StartupActionTag (read as a 32-bit integer).
    void executeDocumentStartupAsInPref();
    // The deferred actions 0 and 1, run by their one-second timers.
    void newDocIfNoDocOpened();
    void openDialogIfNoDocOpened();
    // A start-up step ended: with no document open or opening and no preferences window shown,
    // an untitled document opens, since a process without a window is out of the user's reach.
    void newDocIfNothingShown();
    // Action 3: opens the start-up document through its bookmark, or says why it cannot.
    virtual void openStartupDocument();

    // --- The start-up document (app/StartupDocument.cpp) ---------------------------------------
    // The preferences window's status line and whether a start-up document is specified.
    const std::string& StartupDocPathMessageString() const { return startupDocPathMessageString_; }
    void setStartupDocPathMessageString(std::string message);
    bool StartupDocSpecified() const { return startupDocSpecified_; }
    void setStartupDocSpecified(bool specified);
    // Called after either of the two changed, for the preferences window to show it.
    void setStartupDocStateObserver(std::function<void()> observer) {
        startupDocObserver_ = std::move(observer);
    }
    // The extensions the pick dialog offers; the base offers one empty string.
    virtual std::vector<std::string> allowedStartupDocExtensions() const { return {""}; }
    // The preferences window's actions. The pick dialog is a sheet on the preferences window
    // (its handle is the Window* given to setPrefWindow).
    void selectStartupDoc();
    void clearStartupSelectedDoc();
    void testOpenStartupDoc();
    void showInFinderStartupDoc();
    // The launching-time status correction: an emptied choice reads as unspecified.
    void correctStartupDocStatus();
    static AlertRequest unspecifiedStartupDocAlert();
    static AlertRequest startupDocAccessAlert();

    // --- Preferences window ------------------------------------------------------------------
    // Shows the preferences window: centred when it was hidden, then in front as key window.
    void openPreferences();
    // The same, then the pane whose index is the sender's tag.
    void openPreferencesAtSenderTagTab(int tag);
    void setPrefWindow(Window* window) { prefWindow_ = window; }
    Window* prefWindow() const { return prefWindow_; }
    void setPrefToolbarDelegate(PreferencesPanesBase* delegate) { prefToolbarDelegate_ = delegate; }

    // --- Support, about box, user guide (app/UserGuide.cpp) -----------------------------------
    void visitUs();
    void visitOrvane();
    void visitAppUrl();
    void visitOrvaneTwitter();
    void emailUs();
    void emailOrvane();
    // What the about window shows; the window itself belongs to the desktop shell.
    AboutBoxContent aboutBoxContent() const;
    bool hasUserGuide() const { return true; }
    std::string getAppStantment() const { return QUILLET_TEXT("About", "Free format notes"); }
    virtual std::string getUserGuideName() const { return {}; }
    virtual std::string getUserGuideNameWithThisRelNum() const { return {}; }
    // "<data folder>/<guide name>" and "<that folder>/<file name>.pdf"; the data folder is
    // "$XDG_DATA_HOME/quillet" unless set.
    std::string getUserGuideDirPath() const;
    std::string getUserGuideFinalPath() const;
    void setApplicationSupportFolder(std::string folder) { supportFolder_ = std::move(folder); }
    // Where the installed resources are (the user guide's PDF).
    void setResourceFolder(std::string folder) { resourceFolder_ = std::move(folder); }
    // "<resource folder>/<name>.<type>" when such a file exists, else none.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    void setBuildNumber(std::string build) { buildNumber_ = std::move(build); }
    // Copies the guide into the user's folder on first use (clearing guides of other releases)
    // and opens it.
    void openUserGuide();

    // --- Services -----------------------------------------------------------------------------
    // Alerts, panels and the desktop; headless ones (recording, cancelling) until set.
    void setAlertPresenter(AlertPresenter* alerts) { alerts_ = alerts; }
    void setPanelPresenter(PanelPresenter* panels) { panels_ = panels; }
    void setWorkspace(Workspace* workspace) { workspace_ = workspace; }
    AlertPresenter& alerts() const { return alerts_ ? *alerts_ : ownAlerts_; }
    PanelPresenter& panels() const { return panels_ ? *panels_ : ownPanels_; }
    Workspace& workspace() const { return workspace_ ? *workspace_ : ownWorkspace_; }

    bool documentIsOpening() const { return documentIsOpening_; }
    void setDocumentIsOpening(bool opening) { documentIsOpening_ = opening; }
    const std::string& appName() const { return appName_; }
    const std::string& releaseString() const { return releaseString_; }

  protected:
    // The launching-time set-up of the subclass, after the base's.
    virtual void finishLaunchingSetUp() {}

    UserDefaults& defaults_;
    MainQueue& queue_;
    DocumentController& documents_;

  private:
    void cancelTimers();
    bool documentsOpenOrOpening() const;
    // Resolves the stored bookmark and brings the stored path in line with it; the path, or none.
    std::optional<std::string> resolveAndSynchronizeStartupDocPath();
    void openStartupDocumentAt(const std::string& path);
    void notifyStartupDocState();

    Window* prefWindow_ = nullptr;
    PreferencesPanesBase* prefToolbarDelegate_ = nullptr;
    std::string startupDocPathMessageString_;
    bool startupDocSpecified_ = true;
    std::function<void()> startupDocObserver_;
    AlertPresenter* alerts_ = nullptr;
    PanelPresenter* panels_ = nullptr;
    Workspace* workspace_ = nullptr;
    mutable HeadlessAlertPresenter ownAlerts_;
    mutable HeadlessPanelPresenter ownPanels_;
    mutable HeadlessWorkspace ownWorkspace_;
    std::string supportFolder_;
    std::string resourceFolder_;
    std::string buildNumber_;
    // Lets queued work find out that the delegate has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool documentIsOpening_ = false;
    std::string appName_;
    std::string releaseString_;
    std::vector<MainQueue::TimerId> timers_;
};

class AppController : public AppControllerBase {
  public:
    // Registers the defaults table in `defaults` and hands it to the preferences' revert as
    // their initial values. The platform calls it once per process, before the constructor.
    static void initialize(UserDefaults& defaults);

    // Registers the named value transformers (valueNot0 by the base part, the six others here).
    AppController(UserDefaults& defaults, MainQueue& queue, DocumentController& documents);

    // Documents only: ["quilx"].
    std::vector<std::string> allowedStartupDocExtensions() const override { return {"quilx"}; }
    // "Quillet 4 User Guide" and "Quillet User Guide 4.0".
    std::string getUserGuideName() const override;
    std::string getUserGuideNameWithThisRelNum() const override;
};

}  // namespace quillet
