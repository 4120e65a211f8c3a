/*
 * Decides what the user sees after launching: the stored start-up action picks an immediate step,
 * a one-second timer or both. The timer callbacks look at the state when they fire, not when they
 * were scheduled, so a document that opened meanwhile suppresses the fallback. They capture the
 * controller itself, which is why their ids are kept and cancelled on destruction. The subclass
 * supplies the default preferences and further named value transformers.
 */
#include "core/app/AppController.h"

#include <memory>

#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/app/PreferencesPanes.h"
#include "core/app/ValueTransformers.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Window.h"
#include "core/storage/AppSupport.h"

namespace quillet {

AppControllerBase::AppControllerBase(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : defaults_(defaults),
      queue_(queue),
      documents_(documents),
      appName_(kQuilletAppName),
      releaseString_(AppSupport::calcReleaseString(kQuilletReleaseNumber)) {
    ValueTransformer::setValueTransformerForName(std::make_shared<ValueNotEqualToRef>(0), "valueNot0");
}

AppControllerBase::~AppControllerBase() {
    cancelTimers();
}

void AppControllerBase::cancelTimers() {
    // Ids stay in the list after their timer has fired, so this also passes ids of timers that
    // already ran.
    for (auto id : timers_) queue_.cancelTimer(id);
    timers_.clear();
}

// An override has to call this version, or the start-up document's status is not corrected at
// launching.
void AppControllerBase::adjustBeforeFinishingLaunching() {
    correctStartupDocStatus();
}

// The base's adjustments come first, so a subclass's finishLaunchingSetUp sees the corrected
// start-up document status.
void AppControllerBase::applicationWillFinishLaunching() {
    adjustBeforeFinishingLaunching();
    finishLaunchingSetUp();
}

bool AppControllerBase::applicationShouldOpenUntitledFile() const {
    return defaults_.int32ForKey(prefs::kStartupActionTag) == kStartupNewDocument;
}

void AppControllerBase::applicationDidFinishLaunching() {
    executeDocumentStartupAsInPref();
}

void AppControllerBase::executeDocumentStartupAsInPref() {
    switch (defaults_.int32ForKey(prefs::kStartupActionTag)) {
        case kStartupNewDocument:
            // If an untitled document was already opened because applicationShouldOpenUntitledFile
            // returned true, the count is 1 when this fires and no second one is made.
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNoDocOpened(); }));
            break;
        case kStartupOpenDialog:
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { openDialogIfNoDocOpened(); }));
            break;
        case kStartupOpenDialogNow:
            documents_.openDocument();
            // Covers a dialog that ended without a document: with a count of 0 a second later, an
            // untitled one opens.
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNothingShown(); }));
            break;
        case kStartupOpenSelectedDoc:
            openStartupDocument();
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNothingShown(); }));
            break;
        default:
            // A start-up action this release does not know: as after any other that showed nothing.
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNothingShown(); }));
            break;
    }
}

void AppControllerBase::newDocIfNothingShown() {
    if (documentsOpenOrOpening()) return;
    // A visible preferences window is enough for the user to go on with, so no document is forced
    // on top of it.
    if (prefWindow_ && prefWindow_->isVisible()) return;
    documents_.newDocument();
}

bool AppControllerBase::documentsOpenOrOpening() const {
    // The flag covers a document still being loaded: the count may be 0, yet a fallback document
    // would be one too many.
    return documents_.documentCount() > 0 || documentIsOpening_;
}

void AppControllerBase::newDocIfNoDocOpened() {
    if (!documentsOpenOrOpening()) documents_.newDocument();
}

void AppControllerBase::openDialogIfNoDocOpened() {
    if (documentsOpenOrOpening()) return;
    documents_.openDocument();
    // With one document picked the count is 1 and this does nothing; with none picked it opens an
    // untitled document, unless the preferences window is visible.
    newDocIfNothingShown();
}

void AppControllerBase::openPreferences() {
    if (!prefWindow_) return;
    // Centred only while hidden, so a window the user has moved keeps its place.
    if (!prefWindow_->isVisible()) prefWindow_->center();
    prefWindow_->makeKeyAndOrderFront();
}

void AppControllerBase::openPreferencesAtSenderTagTab(int tag) {
    openPreferences();
    if (prefToolbarDelegate_) prefToolbarDelegate_->SetPanelTab(tag);
}

void AppController::initialize(UserDefaults& defaults) {
    // One table feeds both calls, so the registered defaults and the values a revert restores
    // cannot drift apart.
    RecordPtr table = registeredDefaults();
    defaults.registerDefaults(*table);
    defaults.setInitialValues(*table);
}

AppController::AppController(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : AppControllerBase(defaults, queue, documents) {
    // The base constructor has already registered valueNot0 by now. Transformers are found by
    // these exact strings, so a name must change together with its users.
    ValueTransformer::setValueTransformerForName(
        std::make_shared<ValueIsEqualToString>("Open Selected Document"), "valueIsOpSelDoc");
    ValueTransformer::setValueTransformerForName(std::make_shared<HeightForFontSize>(),
                                                 "quilletHeightAmplifier");
    ValueTransformer::setValueTransformerForName(std::make_shared<OneIfOneInArray>(), "moreThen1");
    ValueTransformer::setValueTransformerForName(std::make_shared<ValueIsEqualToRef>(3), "valueIs3");
    ValueTransformer::setValueTransformerForName(std::make_shared<PathFromBookmark>(), "b2p");
    ValueTransformer::setValueTransformerForName(std::make_shared<DictToColor>(), "dictToNSColor");
}

}  // namespace quillet
