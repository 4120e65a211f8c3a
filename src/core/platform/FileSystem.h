#pragma once

// The file-system calls the storage and shell code needs beyond the standard library: lock files
// that tell a live process from a killed one, file times to the nanosecond, a folder made to hold
// exactly one installed file, and the process and thread facts they use.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// Creates `path` (which must not exist yet) and holds an exclusive lock on it while the process
// lives. Returns the lock's handle, or -1 when it cannot be created or locked.
int createHeldLockFile(const std::string& path);
// Gives up a lock made by createHeldLockFile and removes its file.
void releaseHeldLockFile(const std::string& path, int handle);
// True when some live process holds the lock file at `path`. A lock file that nobody holds is
// what a killed process leaves behind: it is removed.
bool lockFileIsHeld(const std::string& path);

// Opens (creating when missing) the lock file at `path` and locks it exclusively, provided it is
// still the file at that name once locked (a holder releasing it removes it meanwhile). busy:
// another holder has it; a handle of -1 without busy: no lock file can be had there at all.
struct LockFileClaim {
    int handle = -1;
    bool busy = false;
};
LockFileClaim claimLockFile(const std::string& path);

// Removes the file; true when it is gone (also when it was not there).
bool removeFileIfPresent(const std::string& path);

// Sets the modification (and access) time of `path`, in nanoseconds since 1970-01-01 UTC.
void setFileModificationTime(const std::string& path, std::int64_t nanoseconds);

// Makes `finalPath` (in `folder`, which is created when missing) a copy of `source` unless it
// exists already; every other entry of the folder except `sparedEntry` is removed. Symbolic
// links are never followed inside the folder.
void installAsOnlyFileOfFolder(const std::optional<std::string>& source, const std::string& folder,
                               const std::string& finalPath, std::string_view sparedEntry);

// The names in a folder (without "." and ".."), in no particular order; empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);
// Creates the file `path`, which must not exist (an existing file, or a link, is never written
// through: EEXIST), with `bytes` and, when given, that modification time (nanoseconds since
// 1970). The file is not flushed: its writing to disk is only started, without waiting, so that
// a writer of many files makes them durable with one flush of each folder at the end
// (syncFolder), which on a journalling file system that orders data before metadata (ext4's
// default) writes the files' data before their entries. On failure the file is removed again and the system's
// error returned; 0 on success.
int writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 std::optional<std::int64_t> modificationNanoseconds = std::nullopt);
// Creates the folder, which must not exist (EEXIST); 0 or the system's error.
int makeNewFolder(const std::string& path);
// Flushes the folder's entries to disk (fsync of the folder); 0 or the system's error.
int syncFolder(const std::string& path);

// The process's identifier.
std::uint64_t currentProcessId();
// Lets the calling thread yield to the others (background work).
void lowerCurrentThreadPriority();

}  // namespace quillet
