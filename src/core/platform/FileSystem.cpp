/*
 * Gives the rest of the program thin wrappers over Linux file calls: lock files, writing and
 * flushing new files, and listing or refilling a folder. A lock here is an flock on an open
 * descriptor, so it lasts as long as that descriptor and the kernel drops it when the process
 * dies; a file left at the name proves nothing by itself. Functions returning int for a write,
 * folder or flush give 0 or the errno. The folder code works relative to an open directory
 * descriptor, so a path swapped meanwhile does not redirect it.
 */
#include "core/platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/platform/DataFolders.h"

namespace quillet {

// Only a name that does not exist yet is accepted, because of O_EXCL. The returned descriptor is
// the lock and must stay open until releaseHeldLockFile.
int createHeldLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The name goes while the lock is still held. Closing first would let another process lock the
// file through claimLockFile and then lose its name.
void releaseHeldLockFile(const std::string& path, int handle) {
    ::unlink(path.c_str());
    ::close(handle);
}

LockFileClaim claimLockFile(const std::string& path) {
    LockFileClaim claim;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return claim;
    struct stat held {
    }, there{};
    // Between the open and the flock a previous holder may have unlinked the file. The lock would
    // then be on a file without a name, which keeps nobody else out, so the inode and device must
    // match what the path shows now.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
        held.st_ino == there.st_ino && held.st_dev == there.st_dev) {
        claim.handle = fd;
        return claim;
    }
    ::close(fd);
    claim.busy = true;
    return claim;
}

bool lockFileIsHeld(const std::string& path) {
    // Non-blocking: a FIFO planted at the name must not stall the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused while someone holds the exclusive one, and several probes do not
    // disturb each other. Asking has a side effect: a file nobody holds is removed.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    if (!held) ::unlink(path.c_str());
    return held;
}

int writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 std::optional<std::int64_t> modificationNanoseconds) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int err = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && modificationNanoseconds) {
        const std::int64_t ns = *modificationNanoseconds;
        struct timespec times[2];
        // Rounds the seconds down, since tv_nsec must not be negative: for -1 ns the division
        // gives 0, the correction makes it -1 s, and the nanoseconds become 999999999.
        times[0].tv_sec = static_cast<time_t>(ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0));
        times[0].tv_nsec = static_cast<long>(ns - static_cast<std::int64_t>(times[0].tv_sec) * 1000000000);
        times[1] = times[0];
        ::futimens(fd, times);  // a time the file system cannot hold is left as it is
    }
    // Started now, finished by the folder's flush: no wait here.
    if (err == 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    // Reached only when this call created the file, so a file that already had the name is never
    // removed here.
    if (err != 0) ::unlink(path.c_str());
    return err;
}

int makeNewFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int syncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

bool removeFileIfPresent(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void setFileModificationTime(const std::string& path, std::int64_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // A link planted at the name is never followed.
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::uint64_t currentProcessId() {
    return static_cast<std::uint64_t>(::getpid());
}

void lowerCurrentThreadPriority() {
#if defined(__linux__)
    // Linux applies the nice value to the single thread whose id is given, so the other threads
    // keep theirs.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#endif
}

namespace {

std::vector<std::string> entriesOf(int dirFd) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller
    // keeps dirFd. Both share one read position: a second listing of the same dirFd would start at
    // the end.
    int copy = ::dup(dirFd);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

// Removes `name` inside the folder `dirFd`: a folder with everything below it, anything else
// (a symbolic link included) as the entry itself.
void removeEntry(int dirFd, const std::string& name, int depth = 0) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirFd, name.c_str(), 0);
        return;
    }
    // Each level keeps a descriptor open during the recursion. A folder nested deeper than this
    // stays, and so do its parents, as they are not empty.
    if (depth > 64) return;
    int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return;
    // The names are collected before the first removal, so the folder does not change while it is
    // being read.
    for (const auto& inner : entriesOf(sub)) removeEntry(sub, inner, depth + 1);
    ::close(sub);
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

bool copyInto(const std::string& source, int dirFd, const std::string& name) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A short write counts as failure here, not as something to continue.
        if (::write(out, buf, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    // A half-copied guide would be opened at every later call.
    if (!ok) ::unlinkat(dirFd, name.c_str(), 0);
    return ok;
}

}  // namespace

std::vector<std::string> folderEntries(const std::string& folder) {
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return {};
    std::vector<std::string> names = entriesOf(dirFd);
    ::close(dirFd);
    return names;
}

// Does nothing at all when finalPath already exists, so other entries are cleared only when the
// file has to be installed.
void installAsOnlyFileOfFolder(const std::optional<std::string>& source, const std::string& folder,
                               const std::string& finalPath, std::string_view sparedEntry) {
    struct stat st {};
    if (::stat(finalPath.c_str(), &st) == 0) return;
    if (::lstat(folder.c_str(), &st) != 0) {
        std::string error;
        createMissingFolders(folder, error);
    }
    // A link in the folder's place is refused, otherwise the loop below would empty the folder it
    // points to.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return;
    // Listed before the copy, so the newly installed file is not among the entries removed.
    const std::vector<std::string> listed = entriesOf(dirFd);
    const std::string name = std::filesystem::path(finalPath).filename().string();
    if (source) copyInto(*source, dirFd, name);
    for (const auto& entry : listed) {
        if (entry != sparedEntry) removeEntry(dirFd, entry);
    }
    ::close(dirFd);
}

}  // namespace quillet
