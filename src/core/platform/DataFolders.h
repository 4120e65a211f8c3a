#pragma once

// Where Quillet keeps its own files in the user's home: data (backups, the guide) and state (the
// edit journal and its session locks), as the XDG base directories divide them.

#include <cstdint>
#include <string>

namespace quillet {

// "$XDG_DATA_HOME/quillet", with ~/.local/share when XDG_DATA_HOME is unset or not absolute.
// Empty when neither it nor HOME is known.
std::string quilletDataFolder();

// "$XDG_STATE_HOME/quillet", with ~/.local/state when XDG_STATE_HOME is unset or not absolute.
// Empty when neither it nor HOME is known.
std::string quilletStateFolder();

// Moves what an older build kept in `from` into `to` (created when needed), entry by entry, so
// that nothing already in `to` is replaced: an entry present in both stays in `from`. `from` is
// removed once empty. Nothing to do (true) when `from` does not exist.
bool moveLegacyFolder(const std::string& from, const std::string& to, std::string& error);

// The absolute path of a document with symbolic links resolved, as far as the path exists.
std::string resolvedDocumentPath(const std::string& documentPath);

// A short name for a document's file that stays the same across runs: its readable name (letters,
// digits, '-', '_' and '.' kept, anything else as '_', at most 40 bytes) and a hash of its absolute
// path with symbolic links resolved, e.g. "Notes.quilx-3f2a9c0d11b7e864".
std::string documentKeyForPath(const std::string& documentPath);

// 64-bit FNV-1a, a hash that does not change between builds.
std::uint64_t stableHash(const std::string& text);

// Creates the folder and any missing parents, each level made here readable by the user only
// (0700, whatever the umask); folders that exist are left as they are. False (with the reason)
// when a level cannot be made.
bool createMissingFolders(const std::string& folder, std::string& error);

// Creates the folder and any missing parents (those made here readable by the user only) and
// makes the folder itself 0700, whatever the umask and whatever it was. A link or another user's
// folder in its place is refused. False (with the reason) when it cannot.
bool makePrivateFolder(const std::string& folder, std::string& error);

}  // namespace quillet
