/*
 * Carries out the delegate's support, about box and user guide commands. Support commands hand the
 * current workspace to AppSupport. For the guide, openUserGuide looks up the installed PDF, has it
 * copied into the user's folder and opens the copy; the folder and file names come from virtual
 * methods that AppController overrides.
 */
#include "core/app/UserGuide.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/platform/DataFolders.h"
#include "core/platform/FileSystem.h"
#include "core/storage/AppSupport.h"

namespace quillet {

void installUserGuide(const std::optional<std::string>& resourceGuide, const std::string& folder,
                      const std::string& finalPath) {
    installAsOnlyFileOfFolder(resourceGuide, folder, finalPath, kUserGuideSparedEntry);
}

// --- The delegate's support, about and guide commands ------------------------------------------

void AppControllerBase::visitUs() {
    AppSupport::visitUs(workspace());
}

void AppControllerBase::visitOrvane() {
    AppSupport::visitOrvane(workspace());
}

void AppControllerBase::visitAppUrl() {
    AppSupport::visitAppUrl(workspace());
}

void AppControllerBase::visitOrvaneTwitter() {
    AppSupport::visitOrvaneTwitter(workspace());
}

void AppControllerBase::emailUs() {
    AppSupport::emailUs(workspace());
}

void AppControllerBase::emailOrvane() {
    AppSupport::emailUs(workspace());
}

// Returns a snapshot: a build number set afterwards shows only in the next call.
AboutBoxContent AppControllerBase::aboutBoxContent() const {
    AboutBoxContent c;
    c.title = "About " + appName();
    c.appName = appName();
    c.releaseString = releaseString();
    c.buildNumber = buildNumber_;
    c.statement = getAppStantment();
    c.legalNotice = QUILLET_TEXT("About", "Copyright \u00a9 2026 The Quillet authors.");
    c.hasUserGuide = hasUserGuide();
    return c;
}

// With the support folder "/data" this gives "/data/Quillet 4 User Guide". A subclass offering the
// guide must supply a non-empty name, because installing clears this folder's other entries and an
// empty name would point at the data folder itself.
std::string AppControllerBase::getUserGuideDirPath() const {
    const std::string base = supportFolder_.empty() ? quilletDataFolder() : supportFolder_;
    return base + "/" + getUserGuideName();
}

std::string AppControllerBase::getUserGuideFinalPath() const {
    return getUserGuideDirPath() + "/" + getUserGuideNameWithThisRelNum() + ".pdf";
}

std::optional<std::string> AppControllerBase::pathForResource(const std::string& name,
                                                              const std::string& type) const {
    if (resourceFolder_.empty() || name.empty()) return std::nullopt;
    const std::string path = resourceFolder_ + "/" + name + "." + type;
    // With the error code, a failed lookup reads as no such resource instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

void AppControllerBase::openUserGuide() {
    // The resource is looked up under the folder's name, without the release: "Quillet 4 User
    // Guide.pdf" is copied to "Quillet User Guide 4.0.pdf" for release "4.0". A new release string
    // therefore finds no copy yet and installs afresh.
    installUserGuide(pathForResource(getUserGuideName(), "pdf"), getUserGuideDirPath(),
                     getUserGuideFinalPath());
    workspace().openFile(getUserGuideFinalPath());
}

std::string AppController::getUserGuideName() const {
    return "Quillet 4 User Guide";
}

std::string AppController::getUserGuideNameWithThisRelNum() const {
    return "Quillet User Guide " + releaseString();
}

}  // namespace quillet
