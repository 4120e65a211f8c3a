#pragma once

// Whole-file reading and crash-safe replacement of a file.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/value/Value.h"

namespace quillet {

// What identifies one version of a file on disk: a save by another program changes at least one
// of these (an atomic save gives a new inode, an in-place write a new size or time).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNanoseconds = 0;  // since 1970-01-01 UTC

    bool operator==(const FileStamp&) const = default;

    // The stamp of what is at `path` now (symbolic links followed); none when nothing is there.
    static std::optional<FileStamp> ofPath(const std::string& path);
    static FileStamp ofStat(const struct stat& st);
};

// Why a write failed, as far as the user can act on it.
enum class WriteFailure {
    None,
    DiskFull,       // ENOSPC, EDQUOT
    ReadOnly,       // EROFS
    NotPermitted,   // EACCES, EPERM
    FolderMissing,  // ENOENT, ENOTDIR on the folder
    TooLarge,       // EFBIG: over the file-size limit
    NotAFile,       // the name is taken by a folder or a device
    Exists,         // the file exists and was not to be replaced
    ChangedOnDisk,  // another program wrote the file since it was read
    Busy,           // another save of the same file held its lock for too long
    VerifyFailed,   // what was read back is not what was meant to be written
    Other,
};

struct AtomicWriteOptions {
    // False: an existing file is never replaced (the write fails with Exists).
    bool overwrite = true;
    // When set, the file at the path must still carry this stamp (or be gone): a file written by
    // another program since is not replaced (ChangedOnDisk).
    std::optional<FileStamp> expected;
    // Called with the bytes read back from the temporary file before it replaces the target; false
    // (with a reason) stops the write. Used to check that what is on disk decodes.
    std::function<bool(std::span<const std::uint8_t> written, std::string& why)> verify;
    // The same check, told where to say which bytes it is done with: a write of produced content
    // reads the file back mapped, and lets those go, so that the check holds little of the file
    // at a time. Used instead of `verify` when set.
    std::function<bool(std::span<const std::uint8_t> written,
                       const std::function<void(std::span<const std::uint8_t>)>& passed, std::string& why)>
        verifyInPasses;
    // Called with the bytes of the file about to be replaced (only when one exists).
    std::function<void(std::span<const std::uint8_t> old, const FileStamp& oldStamp)> beforeReplace;
    // Holds the file's save lock (an flock on the file itself, taken again when another save
    // replaced it meanwhile) from the check of `expected` to the rename, so that two saves never
    // both pass the check: the later one sees the earlier one's file and stops with ChangedOnDisk.
    bool lockFile = false;
    // False: a symbolic link at the path is replaced as a name, never followed (files in Quillet's
    // own folders, where a planted link must not redirect the write).
    bool followLinks = true;
    // True: the file is readable and writable by its owner only, whatever the umask.
    bool privateFile = false;
};

// Where a producer puts a file's content for writeFileAtomically: pieces in order, written to the
// file while the producer makes the next ones.
class FileContent {
  public:
    virtual ~FileContent() = default;
    // Takes the next piece: `piece` is left empty, with room to fill again. False when the system
    // refused to write an earlier piece (the write then fails with its reason).
    virtual bool append(Bytes& piece) = 0;
};

struct AtomicWriteResult {
    WriteFailure failure = WriteFailure::None;
    int systemError = 0;  // errno, when the system refused
    std::string error;    // names the file and says why; empty on success
    FileStamp written;    // the stamp of the new file
    // The contentHash of the bytes written, when the content was produced in pieces.
    std::uint64_t contentHash = 0;

    bool ok() const { return failure == WriteFailure::None; }
    explicit operator bool() const { return ok(); }
};

// Writes `bytes` to a temporary file ".<name>.quillet-save-XXXXXX" in the target's folder,
// flushes it to disk, reads it back and checks it, then renames it over `path` and flushes the
// folder, so that a reader (or a crash) sees either the old file or the new one, never a mix.
// An existing file keeps its permissions; a symbolic link is followed and its target replaced.
// Temporary files of the same target left by an earlier write that died are removed first. On
// failure the old file is untouched and the temporary file is removed.
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const AtomicWriteOptions& options);

// The same with the content written by `produce` straight into the temporary file, never held
// whole (false from it stops the write, with the system's reason when a piece could not be
// written). The pieces are written, checksummed and hashed on a thread of their own while the
// producer goes on. Once written, the file is read back and compared with what was given through
// its checksum, beside the flush to disk; `verify` then looks at the bytes read back. The result
// carries their contentHash.
AtomicWriteResult writeFileAtomically(const std::string& path,
                                      const std::function<bool(FileContent&)>& produce,
                                      const AtomicWriteOptions& options);

// The same without checks. On failure returns false and `error` says what failed (with the
// system's reason). With `overwrite` false an existing file is never replaced.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                         bool overwrite = true);

// Makes `target` hold what `source` holds now, provided its bytes hash to `hash` (contentHash): a
// hard link where both are on one file system (nothing copied, and a later rename over `source`
// leaves `target` with the old bytes), else a copy readable by the owner only; made under a
// temporary name in `target`'s folder and renamed into place, so a link planted at `target` is
// replaced, never written through. False with `error` when the bytes differ or it cannot.
bool keepFileAs(const std::string& source, const std::string& target, std::uint64_t hash, std::string& error);

// True when both paths name one file on disk (same device and inode, links followed), whatever
// path each takes to it.
bool isSameFile(const std::string& a, const std::string& b);

// Makes a write over the file-size limit (RLIMIT_FSIZE) fail with EFBIG, reported like any other
// failure, instead of ending the process with SIGXFSZ and losing what it holds.
void ignoreFileSizeLimitSignal();

// The user-facing reason for a system error of a write ("the disk is full", ...).
std::string writeFailureReason(int systemError);
// The kind of failure a system error of a write or an open for writing is.
WriteFailure writeFailureOfError(int systemError);

// Removes from `folder` the temporary files of writes that died, for every file whose name ends
// in `suffix`: only regular files of writeFileAtomically's pattern, and none that a live write
// still holds.
void removeStaleTemporariesIn(const std::string& folder, std::string_view suffix);

// True for the name of a temporary file that writeFileAtomically makes for `fileName`.
bool isTemporarySaveName(const std::string& entryName, const std::string& fileName);

// The largest file read whole: a document or journal beyond it is refused, not read.
inline constexpr std::int64_t kMaxReadSize = std::int64_t{1} << 30;

// Opens a regular file for reading without blocking on a pipe or a device (the file is checked
// before anything is read). Returns the descriptor (close it), or -1 with `error` set ("not a
// regular file", "the file is larger than ... bytes", or the system's reason) and `st` its status.
int openRegularFileForReading(const std::string& path, struct stat& st, std::string& error,
                              std::int64_t maxSize = kMaxReadSize);

// Reads a whole regular file, at most the size it had when opened. On failure returns false and
// sets `error` to the reason (a folder, a pipe or a device is refused without being read).
// `stamp`, when given, receives the stamp of the file read.
bool readWholeFile(const std::string& path, Bytes& out, std::string& error, FileStamp* stamp = nullptr,
                   std::int64_t maxSize = kMaxReadSize);

// A whole regular file to read, mapped into memory. Changes made to the file while it is mapped
// may show.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // On failure returns false and sets `error` to the system's reason.
    bool open(const std::string& path, std::string& error);
    std::span<const std::uint8_t> bytes() const;

  private:
    void* map_ = nullptr;
    std::size_t size_ = 0;
    Bytes copy_;
};

}  // namespace quillet
