#pragma once

// Release numbers (40000 is release 4.0) and the alert that refuses a document of a newer release.

#include <cstdint>
#include <string>

#include "platform/Alert.h"
#include "platform/Workspace.h"

namespace quillet {

class LWAppSupportUtility {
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

    // Opens the maker's home page in the user's browser.
    static bool visitOrvane(Workspace& workspace);

    // The maker's home page (a setting: the desktop shell fills it from its configuration).
    static const std::string& makerHomePage();
    static void setMakerHomePage(std::string url);
};

}  // namespace quillet
