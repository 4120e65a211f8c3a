#pragma once

// The application delegate: the defaults registered before anything else runs, the start-up
// action chosen in the preferences, and the preferences window command.
//
// LWAppDelegateBase is the reusable part (start-up logic, application menu commands);
// MyAppDelegate adds this application's defaults, transformer registrations and names.
// The platform's application object makes one MyAppDelegate and calls, in this order:
// MyAppDelegate::initialize (once per process), the constructor, applicationWillFinishLaunching,
// applicationShouldOpenUntitledFile (whenever it would open an untitled document),
// applicationDidFinishLaunching.

#include <string>
#include <vector>

#include "platform/MainQueue.h"

namespace quillet {

class DocumentController;
class UserDefaults;
class Window;

class LWAppDelegateBase {
  public:
    LWAppDelegateBase(UserDefaults& defaults, MainQueue& queue, DocumentController& documents);
    virtual ~LWAppDelegateBase();
    LWAppDelegateBase(const LWAppDelegateBase&) = delete;
    LWAppDelegateBase& operator=(const LWAppDelegateBase&) = delete;

    void applicationWillFinishLaunching();
    // The launching-time set-up of the base; the other parts of the shell add theirs here.
    virtual void adjustBeforeFinishingLaunching() {}
    // True exactly when StartupActionTag reads 0.
    bool applicationShouldOpenUntitledFile() const;
    void applicationDidFinishLaunching();

    // Carries out the start-up action of StartupActionTag (read as a 32-bit integer).
    void executeDocumentStartupAsInPref();
    // The deferred actions 0 and 1, run by their one-second timers.
    void newDocIfNoDocOpened();
    void openDialogIfNoDocOpened();
    // Action 3. Opening the start-up document through its bookmark comes with its own piece of
    // work; until then this does nothing.
    virtual void openStartupDocument() {}

    // Shows the preferences window: centred when it was hidden, then in front as key window.
    void openPreferences();
    void setPrefWindow(Window* window) { prefWindow_ = window; }
    Window* prefWindow() const { return prefWindow_; }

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

    Window* prefWindow_ = nullptr;
    bool documentIsOpening_ = false;
    std::string appName_;
    std::string releaseString_;
    std::vector<MainQueue::TimerId> timers_;
};

class MyAppDelegate : public LWAppDelegateBase {
  public:
    // Registers the defaults table in `defaults` and hands it to the preferences' revert as
    // their initial values. The platform calls it once per process, before the constructor.
    static void initialize(UserDefaults& defaults);

    // Registers the named value transformers (valueNot0 by the base part, the six others here).
    MyAppDelegate(UserDefaults& defaults, MainQueue& queue, DocumentController& documents);
};

}  // namespace quillet
