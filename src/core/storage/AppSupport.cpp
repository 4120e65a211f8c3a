/*
 * Turns release numbers into dotted text, builds the warning about a document of a newer release,
 * and hands the maker's web and mail addresses to a Workspace. Each address lives in a
 * function-local static string that a setter replaces, so the visit and e-mail functions read the
 * current value at each call. Accepting the warning leads to the home page through visitOrvane and
 * visitUs.
 */
#include "core/storage/AppSupport.h"

#include <string_view>

#include "core/util/PercentEncoding.h"

namespace quillet {

namespace {

// Made on the first call, so it is ready even while other static objects are still being set up.
// The getter returns a reference to this same string, so a caller that keeps it sees a later set.
std::string& homePageSetting() {
    static std::string url = "https://quillet.example.org/";
    return url;
}

std::string& siteSetting() {
    static std::string url = "https://quillet.example.org";
    return url;
}

std::string& twitterSetting() {
    static std::string url = "https://twitter.com/quilletnotes";
    return url;
}

std::string& mailSetting() {
    static std::string url = "mailto:support@quillet.example.org";
    return url;
}

}  // namespace

std::string AppSupport::calcReleaseString(std::int64_t release) {
    const std::string s = std::to_string(release);
    const std::size_t len = s.size();
    if (len <= 3) return {};
    std::string major, minor, patch;
    // Four digits split as 1, 1 and 2: 1234 gives 1.2.34.
    if (len == 4) {
        major = s.substr(0, 1);
        minor = s.substr(1, 1);
        patch = s.substr(2, 2);  // both digits kept: 2000 shows as 2.0.00
    } else {
        // The last four digits are minor and patch, two each, and what stands before them is the
        // major: 101203 gives 10.12.3.
        major = s.substr(0, len - 4);
        minor = s.substr(len - 4, 2);
        // Drops one zero at most, so "00" becomes "0" and not an empty part.
        if (minor[0] == '0') minor = minor.substr(1);
        patch = s.substr(len - 2, 2);
        if (patch[0] == '0') patch = patch.substr(1);
    }
    std::string result = major + "." + minor + "." + patch;
    // Drops a patch of plain 0: 40000 makes "4.0.0", then "4.0". "2.0.00" ends in "00" and stays
    // whole.
    if (result.size() >= 2 && result.compare(result.size() - 2, 2, ".0") == 0)
        result.resize(result.size() - 2);
    return result;
}

AlertRequest AppSupport::newerVersionAlert() {
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    // The order matters: sayFilecreatedWithANewerVersion takes AlertAnswer::First as the choice to
    // download.
    alert.buttons = {QUILLET_TEXT("Alert", "Go to Download Last Version"), QUILLET_TEXT("Alert", "Cancel")};
    alert.setMessage(translatable(
        "Alert",
        "The document you requested to open was created with a more recent version of this application"));
    alert.setInformative(translatable(
        "Alert",
        "To open this file you need a release of this application equal or successive to the one used to "
        "create this file.\n\nProbably you are using an outdated release.\nYou can download for free the "
        "last "
        "version of this application from our site"));
    return alert;
}

bool AppSupport::sayFilecreatedWithANewerVersion(AlertPresenter& alerts, Workspace& workspace) {
    if (alerts.runModal(newerVersionAlert()) != AlertAnswer::First) return false;
    // The result is not passed on: true tells what the user chose, even if no browser opened.
    visitOrvane(workspace);
    return true;
}

bool AppSupport::visitUs(Workspace& workspace) {
    return workspace.openURL(makerHomePage());
}

bool AppSupport::visitOrvane(Workspace& workspace) {
    return visitUs(workspace);
}

bool AppSupport::visitAppUrl(Workspace& workspace) {
    // The path brings its own slash, so the site must not end in one.
    return workspace.openURL(makerSite() + "/osx/quillet");
}

bool AppSupport::visitOrvaneTwitter(Workspace& workspace) {
    return workspace.openURL(makerTwitterPage());
}

bool AppSupport::emailUs(Workspace& workspace) {
    return workspace.openURL(supportEmailURL());
}

std::string AppSupport::supportEmailSubject() {
    return "Support Request for Quillet - rel. " + calcReleaseString(kCurrentRelease) + " (OS X)";
}

std::string AppSupport::supportEmailURL() {
    // Only the subject is encoded; the address goes in as it was set, so it must not carry a query
    // already.
    return supportMailAddress() + "?subject=" + percentEncodeForURLQuery(supportEmailSubject());
}

std::string AppSupport::percentEncodeForURLQuery(const std::string& text) {
    return percentEncoded(text, percentsafe::kQuery);
}

const std::string& AppSupport::makerHomePage() {
    return homePageSetting();
}

void AppSupport::setMakerHomePage(std::string url) {
    homePageSetting() = std::move(url);
}

const std::string& AppSupport::makerSite() {
    return siteSetting();
}

void AppSupport::setMakerSite(std::string url) {
    siteSetting() = std::move(url);
}

const std::string& AppSupport::makerTwitterPage() {
    return twitterSetting();
}

void AppSupport::setMakerTwitterPage(std::string url) {
    twitterSetting() = std::move(url);
}

const std::string& AppSupport::supportMailAddress() {
    return mailSetting();
}

void AppSupport::setSupportMailAddress(std::string url) {
    mailSetting() = std::move(url);
}

}  // namespace quillet
