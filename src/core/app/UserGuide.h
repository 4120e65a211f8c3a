#pragma once

// The user guide's copy in the user's own folder: the installed PDF is copied there on first
// use under this release's name, and whatever else the folder held (the guides of earlier
// releases) is removed. Symbolic links are never followed: a link in the folder is removed as
// a link, and a folder that is itself a link is neither filled nor cleaned.

#include <optional>
#include <string>

namespace quillet {

// The name spared when the folder is cleaned.
inline constexpr const char* kUserGuideSparedEntry = ".DS_Store";

// Steps of opening the guide before the final open: nothing when `finalPath` exists; otherwise
// makes `folder` when nothing is there, lists it, copies `resourceGuide` (when there is one) to
// `finalPath` (a file name inside `folder`) and removes every listed entry but ".DS_Store".
// Failures are not reported: the caller opens `finalPath` in every case.
void installUserGuide(const std::optional<std::string>& resourceGuide, const std::string& folder,
                      const std::string& finalPath);

}  // namespace quillet
