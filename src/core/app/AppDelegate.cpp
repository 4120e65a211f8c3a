/*
 * Carries out the start-up action stored in the preferences and brings the preferences window
 * forward. Actions 0 and 1 wait one second and act only if no document is open or opening by then;
 * actions 2 and 3 run at once, inside the launching call, with no later check. Pending timers
 * refer back to the delegate, so it keeps their ids and cancels them when it is destroyed. The
 * subclass adds the default values and the remaining named transformers.
 */
#include "app/AppDelegate.h"

#include <memory>

#include "app/AppDefaults.h"
#include "app/DocumentController.h"
#include "app/PrefToolbar.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "storage/AppSupportUtility.h"
#include "util/ValueTransformers.h"

namespace quillet {

LWAppDelegateBase::LWAppDelegateBase(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : defaults_(defaults),
      queue_(queue),
      documents_(documents),
      appName_(kQuilletAppName),
      releaseString_(LWAppSupportUtility::calcReleaseString(kQuilletReleaseNumber)) {
    ValueTransformer::setValueTransformerForName(std::make_shared<LWValueNotEqualToRef>(0), "valueNot0");
}

LWAppDelegateBase::~LWAppDelegateBase() {
    // The queue may outlive the delegate, and a callback firing afterwards would use a dangling
    // pointer.
    cancelTimers();
}

void LWAppDelegateBase::cancelTimers() {
    for (auto id : timers_) queue_.cancelTimer(id);
    timers_.clear();
}

void LWAppDelegateBase::adjustBeforeFinishingLaunching() {
    correctStartupDocStatus();
}

void LWAppDelegateBase::applicationWillFinishLaunching() {
    adjustBeforeFinishingLaunching();
    finishLaunchingSetUp();
}

bool LWAppDelegateBase::applicationShouldOpenUntitledFile() const {
    // Shares its key with executeDocumentStartupAsInPref, so both follow the same choice: for
    // action 1, 2 or 3 this is false.
    return defaults_.int32ForKey(prefs::kStartupActionTag) == kStartupNewDocument;
}

void LWAppDelegateBase::applicationDidFinishLaunching() {
    executeDocumentStartupAsInPref();
}

void LWAppDelegateBase::executeDocumentStartupAsInPref() {
    switch (defaults_.int32ForKey(prefs::kStartupActionTag)) {
        case kStartupNewDocument:
            // The delay leaves time for a document opened along with the application to be
            // counted, in which case the callback does nothing.
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNoDocOpened(); }));
            break;
        case kStartupOpenDialog:
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { openDialogIfNoDocOpened(); }));
            break;
        case kStartupOpenDialogNow:
            // Unlike action 1, this does not ask whether a document is already open.
            documents_.openDocument();
            break;
        case kStartupOpenSelectedDoc:
            openStartupDocument();
            break;
        default:
            // An unknown tag, such as 7, schedules nothing and opens nothing.
            break;
    }
}

bool LWAppDelegateBase::documentsOpenOrOpening() const {
    // Either condition suffices: a document still loading may not be counted yet, so the flag has
    // to be set for as long as the opening lasts.
    return documents_.documentCount() > 0 || documentIsOpening_;
}

void LWAppDelegateBase::newDocIfNoDocOpened() {
    if (!documentsOpenOrOpening()) documents_.newDocument();
}

void LWAppDelegateBase::openDialogIfNoDocOpened() {
    // Evaluated when the timer fires, so a document opened during the second of waiting keeps the
    // dialog away.
    if (!documentsOpenOrOpening()) documents_.openDocument();
}

void LWAppDelegateBase::openPreferences() {
    // Without a window set through setPrefWindow the command has no effect.
    if (!prefWindow_) return;
    if (!prefWindow_->isVisible()) prefWindow_->center();
    prefWindow_->makeKeyAndOrderFront();
}

void LWAppDelegateBase::openPreferencesAtSenderTagTab(int tag) {
    openPreferences();
    if (prefToolbarDelegate_) prefToolbarDelegate_->SetPanelTab(tag);
}

void MyAppDelegate::initialize(UserDefaults& defaults) {
    // Both calls take the same table, which keeps the registered defaults and the initial values
    // identical.
    RecordPtr table = registeredDefaults();
    defaults.registerDefaults(*table);
    defaults.setInitialValues(*table);
}

MyAppDelegate::MyAppDelegate(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : LWAppDelegateBase(defaults, queue, documents) {
    // These names are the lookup keys, so their spelling, "moreThen1" included, has to match
    // wherever a transformer is requested.
    ValueTransformer::setValueTransformerForName(
        std::make_shared<LWValueIsEqualToStr>("Open Selected Document"), "valueIsOpSelDoc");
    ValueTransformer::setValueTransformerForName(std::make_shared<LWHeightForFontSize>(),
                                                 "quilletHeightAmplifier");
    ValueTransformer::setValueTransformerForName(std::make_shared<LWOneIfOneInArray>(), "moreThen1");
    ValueTransformer::setValueTransformerForName(std::make_shared<LWValueIsEqualToRef>(3), "valueIs3");
    ValueTransformer::setValueTransformerForName(std::make_shared<LWPathFromBookmark>(), "b2p");
    ValueTransformer::setValueTransformerForName(std::make_shared<LWDictToNSColor>(), "dictToNSColor");
}

}  // namespace quillet
