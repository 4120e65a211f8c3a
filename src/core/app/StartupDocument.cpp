// The start-up document: the file the application opens at every start, kept as a bookmark with
// its path in the preferences, and the preferences window's commands that choose, forget, try
// and reveal it.

#include <filesystem>
#include <system_error>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/platform/Bookmarks.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Window.h"
#include "core/util/Message.h"

namespace quillet {

namespace {

constexpr const char* kPleaseSelect =
    QUILLET_TEXT("Preferences", "Please select a file or change startup option");
constexpr const char* kStale = QUILLET_TEXT("Preferences", "Stale bookmark. Please re-select");
constexpr const char* kNotValid = QUILLET_TEXT("Preferences", "Not valid bookmark. Please re-select");

}  // namespace

void AppControllerBase::setStartupDocPathMessageString(std::string message) {
    startupDocPathMessageString_ = std::move(message);
    notifyStartupDocState();
}

void AppControllerBase::setStartupDocSpecified(bool specified) {
    startupDocSpecified_ = specified;
    notifyStartupDocState();
}

// Runs after either setter, so a caller that changes both message and flag notifies twice, and the
// first time the observer sees the new message beside the old flag. An observer that was not set
// is skipped.
void AppControllerBase::notifyStartupDocState() {
    if (startupDocObserver_) startupDocObserver_();
}

AlertRequest AppControllerBase::unspecifiedStartupDocAlert() {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(
        translatable("Alert", "Preference was set to open at startup a document without specifying it"));
    a.setInformative(translatable("Alert", "You can fix the problem in the preferences"));
    a.buttons = {QUILLET_TEXT("Alert", "Open Preferences"), QUILLET_TEXT("Alert", "Cancel")};
    return a;
}

AlertRequest AppControllerBase::startupDocAccessAlert() {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(translatable(
        "Alert", "The system is negating the access to the document selected to be opened at startup"));
    a.setInformative(translatable("Alert", "It must be re-selected in the preferences"));
    a.buttons = {QUILLET_TEXT("Alert", "Open Preferences"), QUILLET_TEXT("Alert", "Cancel")};
    return a;
}

// An absent path is left alone; only one stored as an empty string, as clearStartupSelectedDoc
// leaves it, counts as nothing chosen.
void AppControllerBase::correctStartupDocStatus() {
    auto path = defaults_.stringForKey(prefs::kStartupSelectedDocPath);
    if (path && path->empty()) {
        setStartupDocPathMessageString(kPleaseSelect);
        setStartupDocSpecified(false);
    }
}

// Expects access to the path to have been started already, as both callers do. The completion
// handler gives it back, which is why neither caller stops it.
void AppControllerBase::openStartupDocumentAt(const std::string& path) {
    documents_.openDocumentWithContentsOfURL(path, true, [path](bool) {
        // Whatever the outcome: a document that fails to open is the document system's to report.
        Bookmark::stopAccessingSecurityScopedResource(path);
    });
}

// There are three outcomes: an empty stored path means nothing was chosen and leads to the
// unspecified alert; a bookmark that resolves and grants access opens the document; anything else
// leads to the access alert. An absent path does not end the attempt, since the bookmark is tried
// without it.
void AppControllerBase::openStartupDocument() {
    auto stored = defaults_.stringForKey(prefs::kStartupSelectedDocPath);
    if (stored && stored->empty()) {
        // The queued work may run after this controller is gone, so it carries a weak reference to
        // alive_ and touches no member until that locks.
        std::weak_ptr<int> alive = alive_;
        queue_.post([this, alive] {
            if (!alive.lock()) return;
            setStartupDocPathMessageString(kPleaseSelect);
            setStartupDocSpecified(false);
            if (alerts().runModal(unspecifiedStartupDocAlert()) == AlertAnswer::First) openPreferences();
        });
        return;
    }
    std::optional<std::string> path;
    bool stale = false;
    if (auto bookmark = defaults_.dataForKey(prefs::kStartupSelectedDocBookmark)) {
        path = Bookmark::urlForBookmark(*bookmark, stale);
    }
    // A stale bookmark that still yields a path is opened all the same, and the message stays as a
    // request to choose again. If access then fails, the not-valid text below replaces it.
    if (stale) setStartupDocPathMessageString(kStale);
    if (path && Bookmark::startAccessingSecurityScopedResource(*path)) {
        openStartupDocumentAt(*path);
        return;
    }
    setStartupDocPathMessageString(kNotValid);
    setStartupDocSpecified(true);
    if (alerts().runModal(startupDocAccessAlert()) == AlertAnswer::First) openPreferences();
}

void AppControllerBase::selectStartupDoc() {
    OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowedFileTypes = allowedStartupDocExtensions();
    options.prompt = "Select";
    std::weak_ptr<int> alive = alive_;
    panels().beginOpenSheet(options, prefWindow_, [this, alive](PanelPresenter::OpenResult chosen) {
        // No result or an empty list leaves the stored choice as it was.
        if (!alive.lock() || !chosen || chosen->empty()) return;
        const std::string path = chosen->back();
        if (auto bookmark = Bookmark::bookmarkForURL_RW(path)) {
            defaults_.setData(prefs::kStartupSelectedDocBookmark, std::move(*bookmark));
        } else {
            // The earlier file's bookmark must go, or it would stay beside the new path and still
            // be the one opened at startup.
            defaults_.removeObjectForKey(prefs::kStartupSelectedDocBookmark);
        }
        defaults_.setString(prefs::kStartupSelectedDocPath, path);
        setStartupDocPathMessageString("");
        setStartupDocSpecified(true);
    });
}

void AppControllerBase::clearStartupSelectedDoc() {
    // Both keys are overwritten with empty values, not removed: openStartupDocument and
    // correctStartupDocStatus recognise "nothing chosen" by a path that is present but empty.
    defaults_.setData(prefs::kStartupSelectedDocBookmark, Bytes{});
    defaults_.setString(prefs::kStartupSelectedDocPath, "");
    setStartupDocPathMessageString(kPleaseSelect);
    setStartupDocSpecified(false);
}

// The bookmark is the authority and the stored path follows it: when the preferences hold /a/x and
// the bookmark resolves to /b/x, the stored path becomes /b/x; when nothing resolves, the path key
// is removed. The result is the resolved path, not the stored one.
std::optional<std::string> AppControllerBase::resolveAndSynchronizeStartupDocPath() {
    std::optional<std::string> path;
    bool stale = false;
    if (auto bookmark = defaults_.dataForKey(prefs::kStartupSelectedDocBookmark)) {
        path = Bookmark::urlForBookmark(*bookmark, stale);
    }
    // The bookmark is not made anew: the user is asked to choose again.
    if (stale) setStartupDocPathMessageString(kStale);
    auto stored = defaults_.stringForKey(prefs::kStartupSelectedDocPath);
    if (!path || !stored || *path != *stored) {
        if (path) {
            defaults_.setString(prefs::kStartupSelectedDocPath, *path);
        } else {
            defaults_.removeObjectForKey(prefs::kStartupSelectedDocPath);
        }
        if (path && path->empty()) setStartupDocPathMessageString(kPleaseSelect);
    }
    return path;
}

void AppControllerBase::testOpenStartupDoc() {
    auto path = resolveAndSynchronizeStartupDocPath();
    if (path && Bookmark::startAccessingSecurityScopedResource(*path)) openStartupDocumentAt(*path);
}

void AppControllerBase::showInFinderStartupDoc() {
    auto path = resolveAndSynchronizeStartupDocPath();
    std::error_code ec;
    // The error_code overload makes a failed lookup read as not existing instead of throwing.
    if (path && std::filesystem::exists(*path, ec)) workspace().revealFile(*path);
}

}  // namespace quillet
