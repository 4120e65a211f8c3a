#include "app/AppDelegate.h"

#include <algorithm>
#include <memory>

#include "app/AppDefaults.h"
#include "app/DocumentController.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "util/ValueTransformers.h"

namespace quillet {

namespace {

// The dotted display form of a release number (40000 -> "4.0"), for the release string.
std::string calcReleaseString(std::int64_t release) {
    std::string s = std::to_string(release);
    const std::size_t n = s.size();
    if (n <= 3) return {};
    std::string major, minor, patch;
    if (n == 4) {
        major = s.substr(0, 1);
        minor = s.substr(1, 1);
        patch = s.substr(2, 2);
    } else {
        major = s.substr(0, n - 4);
        minor = s.substr(n - 4, 2);
        if (minor[0] == '0') minor = minor.substr(1);
        patch = s.substr(n - 2, 2);
        if (patch[0] == '0') patch = patch.substr(1);
    }
    std::string r = major + "." + minor + "." + patch;
    if (r.size() >= 2 && r.compare(r.size() - 2, 2, ".0") == 0) r.resize(r.size() - 2);
    return r;
}

}  // namespace

LWAppDelegateBase::LWAppDelegateBase(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : defaults_(defaults),
      queue_(queue),
      documents_(documents),
      appName_(kQuilletAppName),
      releaseString_(calcReleaseString(kQuilletReleaseNumber)) {
    ValueTransformer::setValueTransformerForName(std::make_shared<LWValueNotEqualToRef>(0), "valueNot0");
}

LWAppDelegateBase::~LWAppDelegateBase() {
    cancelTimers();
}

void LWAppDelegateBase::cancelTimers() {
    for (auto id : timers_) queue_.cancelTimer(id);
    timers_.clear();
}

void LWAppDelegateBase::applicationWillFinishLaunching() {
    adjustBeforeFinishingLaunching();
    finishLaunchingSetUp();
}

bool LWAppDelegateBase::applicationShouldOpenUntitledFile() const {
    return defaults_.int32ForKey(prefs::kStartupActionTag) == kStartupNewDocument;
}

void LWAppDelegateBase::applicationDidFinishLaunching() {
    executeDocumentStartupAsInPref();
}

void LWAppDelegateBase::executeDocumentStartupAsInPref() {
    switch (defaults_.int32ForKey(prefs::kStartupActionTag)) {
        case kStartupNewDocument:
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { newDocIfNoDocOpened(); }));
            break;
        case kStartupOpenDialog:
            timers_.push_back(queue_.scheduleTimer(1.0, [this] { openDialogIfNoDocOpened(); }));
            break;
        case kStartupOpenDialogNow:
            documents_.openDocument();
            break;
        case kStartupOpenSelectedDoc:
            openStartupDocument();
            break;
        default:
            break;
    }
}

bool LWAppDelegateBase::documentsOpenOrOpening() const {
    return documents_.documentCount() > 0 || documentIsOpening_;
}

void LWAppDelegateBase::newDocIfNoDocOpened() {
    if (!documentsOpenOrOpening()) documents_.newDocument();
}

void LWAppDelegateBase::openDialogIfNoDocOpened() {
    if (!documentsOpenOrOpening()) documents_.openDocument();
}

void LWAppDelegateBase::openPreferences() {
    if (!prefWindow_) return;
    if (!prefWindow_->isVisible()) prefWindow_->center();
    prefWindow_->makeKeyAndOrderFront();
}

void MyAppDelegate::initialize(UserDefaults& defaults) {
    RecordPtr table = registeredDefaults();
    defaults.registerDefaults(*table);
    defaults.setInitialValues(*table);
}

MyAppDelegate::MyAppDelegate(UserDefaults& defaults, MainQueue& queue, DocumentController& documents)
    : LWAppDelegateBase(defaults, queue, documents) {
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
