#pragma once

// Where Quillet keeps its own files in the user's home (backups, the edit journal, the guide).

#include <cstdint>
#include <string>

namespace quillet {

// "$XDG_DATA_HOME/quillet", with ~/.local/share when XDG_DATA_HOME is unset or not absolute.
// Empty when neither it nor HOME is known.
std::string quilletDataFolder();

// A short name for a document's file that stays the same across runs: its readable name (letters,
// digits, '-', '_' and '.' kept, anything else as '_', at most 40 bytes) and a hash of its absolute
// path with symbolic links resolved, e.g. "Notes.quilx-3f2a9c0d11b7e864".
std::string documentKeyForPath(const std::string& documentPath);

// 64-bit FNV-1a, a hash that does not change between builds.
std::uint64_t stableHash(const std::string& text);

// Creates the folder and any missing parents (those made here readable by the user only) and
// makes the folder itself 0700, whatever the umask and whatever it was. A link or another user's
// folder in its place is refused. False (with the reason) when it cannot.
bool makePrivateFolder(const std::string& folder, std::string& error);

}  // namespace quillet
