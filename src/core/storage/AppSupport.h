#pragma once

// Release numbers (40000 is release 4.0) and the alert that refuses a document of a newer release.

#include <cstdint>
#include <string>

#include "core/platform/Alert.h"
#include "core/platform/Workspace.h"

namespace quillet {

class AppSupport {
  public:
    // The release this build writes into every document.
    static constexpr std::int64_t kCurrentRelease = 40000;

    // The dotted display form of a release number: 40000 -> "4.0", 20701 -> "2.7.1",
    // 2000 -> "2.0.00"; numbers of three digits or fewer give the empty string.
    static std::string calcReleaseString(std::int64_t release);

    // The modal warning shown when a document was written by a newer release. Returns true
    // when the user chose to download, after the maker's site has been opened.
    static bool sayFilecreatedWithANewerVersion(AlertPresenter& alerts, Workspace& workspace);
    static AlertRequest newerVersionAlert();

    // Opens the maker's home page in the user's browser (visitOrvane goes through visitUs).
    static bool visitUs(Workspace& workspace);
    static bool visitOrvane(Workspace& workspace);
    // The application's page on the maker's site: "<site>/osx/quillet".
    static bool visitAppUrl(Workspace& workspace);
    static bool visitOrvaneTwitter(Workspace& workspace);
    // Starts a support e-mail: supportEmailURL() handed to the mail program.
    static bool emailUs(Workspace& workspace);

    // "<support mailto address>?subject=<subject>", the subject "Support Request for Quillet -
    // rel. 4.0 (OS X)" percent-encoded for a URL query.
    static std::string supportEmailURL();
    static std::string supportEmailSubject();
    // Percent-encodes every byte but the characters allowed in a URL query (letters, digits and
    // !$&'()*+,-./:;=?@_~), as UTF-8.
    static std::string percentEncodeForURLQuery(const std::string& text);

    // The maker's addresses (settings: the desktop shell may fill them from its configuration).
    static const std::string& makerHomePage();
    static void setMakerHomePage(std::string url);
    // The site that holds the application's page, without a trailing slash.
    static const std::string& makerSite();
    static void setMakerSite(std::string url);
    static const std::string& makerTwitterPage();
    static void setMakerTwitterPage(std::string url);
    static const std::string& supportMailAddress();  // a mailto: address
    static void setSupportMailAddress(std::string url);
};

}  // namespace quillet
