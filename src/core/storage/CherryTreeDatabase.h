#pragma once

// CherryTree's SQLite document (.ctb), read through the system SQLite, read-only: nothing is
// ever written to it or beside it.

#include <filesystem>
#include <optional>
#include <string>

#include "core/text/NotesApps.h"

namespace quillet {

// Every node, depth first in CherryTree's order, titled with its path ("Parent / Child").
std::optional<NotesReadResult> readCherryTreeDatabase(const std::filesystem::path& path,
                                                      std::string* error = nullptr);

}  // namespace quillet
