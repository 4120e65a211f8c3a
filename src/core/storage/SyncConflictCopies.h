#pragma once

// The copies sync programs leave beside a file that was changed on two machines at once:
// Syncthing's "NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.quilx" (older releases without the
// device) and Nextcloud's and ownCloud's "NAME (conflicted copy YYYY-MM-DD HHMMSS).quilx" (newer
// Nextcloud clients put the user's name before the date).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/CivilDate.h"

namespace quillet {

struct SyncConflictCopy {
    enum class Program { Syncthing, Nextcloud };
    std::string fileName;
    Program program = Program::Syncthing;
    // When the sync program made it, as its name says (the machine's local time).
    DateComponents madeAt;
    // Syncthing: the short identifier of the device whose change it is; may be empty.
    std::string device;
};

// Whether `candidate` is a conflict copy of the file named `documentFileName` (names only, no
// folders).
std::optional<SyncConflictCopy> parseSyncConflictCopy(std::string_view documentFileName,
                                                      std::string_view candidate);

// The conflict copies of `documentFileName` among the names of a folder, oldest first.
std::vector<SyncConflictCopy> syncConflictCopiesAmong(std::string_view documentFileName,
                                                      const std::vector<std::string>& folderEntries);

}  // namespace quillet
