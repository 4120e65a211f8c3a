#include "core/platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/util/ContentHash.h"

namespace quillet {

namespace {

constexpr std::string_view kTempMarker = ".quillet-save-";
constexpr std::size_t kTempRandomLength = 6;  // mkostemp's XXXXXX
// Keeps ".<name>.quillet-save-XXXXXX" within the 255 bytes a file name may have.
constexpr std::size_t kMaxNameInTemp = 200;

std::string errnoText(int err) {
    return std::strerror(err);
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Follows symbolic links so that the file they point at is replaced, not the link.
std::string resolveTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 32; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buf(PATH_MAX + 1);
        ssize_t n = readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return current;
        std::filesystem::path target(std::string(buf.data(), static_cast<std::size_t>(n)));
        if (target.is_relative()) target = std::filesystem::path(current).parent_path() / target;
        current = target.string();
    }
    return current;
}

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

WriteFailure failureOf(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return WriteFailure::DiskFull;
        case EROFS:
            return WriteFailure::ReadOnly;
        case EACCES:
        case EPERM:
            return WriteFailure::NotPermitted;
        case ENOENT:
        case ENOTDIR:
            return WriteFailure::FolderMissing;
        case EFBIG:
            return WriteFailure::TooLarge;
        default:
            return WriteFailure::Other;
    }
}

std::string tempPrefix(const std::string& fileName) {
    return "." + fileName.substr(0, kMaxNameInTemp) + std::string(kTempMarker);
}

// Removes what earlier writes of this file left behind when they were killed. Only regular files
// of the exact temporary pattern go, never through a symbolic link, and never one whose writer
// still holds its lock (a save running in another process).
template <class IsTemporary>
void removeUnheldTemporaries(const std::string& folder, IsTemporary isTemporary) {
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> stale;
    while (struct dirent* entry = readdir(dir)) {
        if (isTemporary(std::string(entry->d_name))) stale.emplace_back(entry->d_name);
    }
    for (const auto& name : stale) {
        // Only regular files are opened: opening a device or a pipe can have effects of its own.
        struct stat before {};
        if (fstatat(dirFd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode))
            continue;
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
        ::close(fd);
    }
    closedir(dir);  // closes dirFd
}

void removeStaleTemporaries(const std::string& folder, const std::string& fileName) {
    removeUnheldTemporaries(folder,
                            [&](const std::string& name) { return isTemporarySaveName(name, fileName); });
}

// The save lock of a file: an flock on the file itself. A save replaces the file by a rename, so
// a waiter may get the lock of a file that is no longer at the path; it then locks the new one.
class SaveLock {
  public:
    ~SaveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // False when another save held the lock for longer than the wait. A file that cannot be
    // opened (gone, unreadable) is not locked: the write's own checks then decide.
    bool acquire(const std::string& target) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return true;
            struct stat locked {};
            if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
                ::close(fd);
                return true;
            }
            while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    ::close(fd);
                    return true;  // a file system without locks
                }
                if (Clock::now() > deadline) {
                    ::close(fd);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            struct stat now {};
            if (::stat(target.c_str(), &now) == 0 && now.st_dev == locked.st_dev &&
                now.st_ino == locked.st_ino) {
                fd_ = fd;
                return true;
            }
            ::close(fd);  // replaced while waiting: lock what is there now
        }
    }

  private:
    int fd_ = -1;
};

// Reads at most `limit` bytes: what a regular file held when it was opened, not what it grows to.
bool readUpTo(int fd, Bytes& out, int& err, std::size_t limit) {
    out.resize(limit);
    std::size_t size = 0;
    while (size < limit) {
        ssize_t n = ::read(fd, out.data() + size, limit - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            out.clear();
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    out.resize(size);
    return true;
}

// Reads the file from its start and compares it with `meant` a piece at a time, so that checking a
// large file holds no second copy of it. False with `err` set when reading fails; `same` tells
// whether the file holds exactly those bytes (one byte more or less is a difference).
bool readBackEquals(int fd, std::span<const std::uint8_t> meant, bool& same, int& err) {
    if (lseek(fd, 0, SEEK_SET) != 0) {
        err = errno;
        return false;
    }
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece(std::min(kPiece, meant.size() + 1));
    std::size_t at = 0;
    same = true;
    while (true) {
        ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) break;
        const std::size_t got = static_cast<std::size_t>(n);
        if (got > meant.size() - at || std::memcmp(piece.data(), meant.data() + at, got) != 0) {
            same = false;
            return true;
        }
        at += got;
    }
    same = at == meant.size();
    return true;
}

// A checksum of a file's bytes: each eight-byte word (the last one padded with zeros) mixed with
// its index and summed, on two lanes.
std::uint64_t wordSum(std::uint64_t word, std::uint64_t index) {
    std::uint64_t h = word + index * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

std::uint64_t sumOfWords(const std::uint8_t* p, std::size_t words, std::uint64_t index) {
    std::uint64_t a = 0, b = 0;
    std::size_t i = 0;
    for (; i + 2 <= words; i += 2) {
        std::uint64_t w0, w1;
        std::memcpy(&w0, p + 8 * i, 8);
        std::memcpy(&w1, p + 8 * i + 8, 8);
        a += wordSum(w0, index + i);
        b += wordSum(w1, index + i + 1);
    }
    if (i < words) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * i, 8);
        a += wordSum(w, index + i);
    }
    return a + b;
}

// The same checksum over bytes given in pieces.
class Checksum {
  public:
    Checksum() = default;
    // The checksum of bytes that start at word `firstWord` of the file.
    explicit Checksum(std::uint64_t firstWord) : words_(firstWord) {}
    void add(std::span<const std::uint8_t> bytes) {
        std::size_t at = 0;
        if (carried_ > 0) {
            while (carried_ < 8 && at < bytes.size()) carry_[carried_++] = bytes[at++];
            if (carried_ < 8) return;
            sum_ += sumOfWords(carry_, 1, words_++);
            carried_ = 0;
        }
        const std::size_t words = (bytes.size() - at) / 8;
        sum_ += sumOfWords(bytes.data() + at, words, words_);
        words_ += words;
        at += 8 * words;
        while (at < bytes.size()) carry_[carried_++] = bytes[at++];
    }
    std::uint64_t value() const {
        if (carried_ == 0) return sum_;
        std::uint64_t w = 0;
        std::memcpy(&w, carry_, carried_);
        return sum_ + wordSum(w, words_);
    }

  private:
    std::uint64_t sum_ = 0;
    std::uint64_t words_ = 0;
    std::uint8_t carry_[8] = {};
    std::size_t carried_ = 0;
};

// The temporary file as a producer fills it: its pieces are written on one thread and
// checksummed and hashed on another while the producer makes the next ones, at most three
// waiting.
class TemporaryFileContent : public FileContent {
  public:
    explicit TemporaryFileContent(int fd)
        : fd_(fd),
          writer_([this] { run(written_, [this](const Bytes& piece) { return write(piece); }); }),
          hasher_([this] {
              run(hashed_, [this](const Bytes& piece) {
                  checksum_.add(piece);
                  hash_.add(piece);
                  return true;
              });
          }) {}
    ~TemporaryFileContent() override { finish(); }

    bool append(Bytes& piece) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return appended_ - std::min(written_, hashed_) < 3 || err_ != 0; });
        if (err_ != 0) return false;
        size_ += piece.size();
        queue_.push_back(std::move(piece));
        ++appended_;
        piece = Bytes();
        if (!free_.empty()) {
            piece = std::move(free_.back());
            free_.pop_back();
        }
        changed_.notify_all();
        return true;
    }

    // Waits for every piece to be written. False when one was not (error() says why).
    bool finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (writer_.joinable()) writer_.join();
        if (hasher_.joinable()) hasher_.join();
        return err_ == 0;
    }

    std::uint64_t size() const { return size_; }
    std::uint64_t checksum() const { return checksum_.value(); }
    std::uint64_t hash() const { return hash_.value(); }
    int error() const { return err_; }

  private:
    bool write(const Bytes& piece) {
        int err = 0;
        if (writeAll(fd_, piece, err)) return true;
        std::lock_guard lock(mutex_);
        if (err_ == 0) err_ = err ? err : EIO;
        return false;
    }

    // Takes the pieces in order, `done` counting them; a piece both threads are done with is
    // handed back to the producer. A piece stays where it is in the queue while it is worked on.
    template <class Work>
    void run(std::size_t& done, Work&& work) {
        for (;;) {
            const Bytes* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return done < appended_ || done_ || err_ != 0; });
                if (done == appended_ || err_ != 0) return;
                piece = &queue_[done - first_];
            }
            work(*piece);
            std::lock_guard lock(mutex_);
            ++done;
            while (first_ < std::min(written_, hashed_)) {
                queue_.front().clear();
                free_.push_back(std::move(queue_.front()));
                queue_.pop_front();
                ++first_;
            }
            changed_.notify_all();
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Bytes> queue_;  // pieces first_ to appended_
    std::vector<Bytes> free_;
    std::size_t first_ = 0, appended_ = 0, written_ = 0, hashed_ = 0;
    bool done_ = false;
    int err_ = 0;
    std::uint64_t size_ = 0;
    Checksum checksum_;
    ContentHasher hash_;
    std::thread writer_;
    std::thread hasher_;
};

}  // namespace

FileStamp FileStamp::ofStat(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::optional<FileStamp> FileStamp::ofPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return ofStat(st);
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void ignoreFileSizeLimitSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

WriteFailure writeFailureOfError(int systemError) {
    return failureOf(systemError);
}

std::string writeFailureReason(int err) {
    std::string reason;
    switch (failureOf(err)) {
        case WriteFailure::DiskFull:
            reason = "the disk is full";
            break;
        case WriteFailure::ReadOnly:
            reason = "the disk is read-only";
            break;
        case WriteFailure::NotPermitted:
            reason = "you are not allowed to write in its folder";
            break;
        case WriteFailure::FolderMissing:
            reason = "its folder does not exist any more";
            break;
        case WriteFailure::TooLarge:
            reason = "the file would be larger than the system allows";
            break;
        default:
            return errnoText(err);
    }
    return reason + " (" + errnoText(err) + ")";
}

void removeStaleTemporariesIn(const std::string& folder, std::string_view suffix) {
    removeUnheldTemporaries(folder, [&](const std::string& name) {
        // ".<file name>.quillet-save-XXXXXX" of a file name ending in `suffix`.
        const std::size_t marker = name.rfind(kTempMarker);
        if (name.size() < 2 || name[0] != '.' || marker == std::string::npos) return false;
        const std::string target = name.substr(1, marker - 1);
        return target.size() > suffix.size() &&
               target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0 &&
               isTemporarySaveName(name, target);
    });
}

bool keepFileAs(const std::string& source, const std::string& target, std::uint64_t hash,
                std::string& error) {
    const std::filesystem::path to(target);
    const std::string folder = to.parent_path().string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char random[kTempRandomLength + 1];
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::uint64_t bits =
            (static_cast<std::uint64_t>(::getpid()) << 20) ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(attempt) << 40);
        for (std::size_t i = 0; i < kTempRandomLength; ++i) {
            random[i] = kLetters[bits % (sizeof kLetters - 1)];
            bits = bits / (sizeof kLetters - 1) + bits * 2654435761u;
        }
        random[kTempRandomLength] = '\0';
        const std::string temporary = folder + "/" + tempPrefix(to.filename().string()) + random;
        if (::link(source.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST) continue;
            break;  // another file system, or links refused: copy instead
        }
        // The bytes the link holds are the ones meant only if nobody wrote the file meanwhile.
        Bytes bytes;
        if (!readWholeFile(temporary, bytes, error) || contentHash(bytes) != hash) {
            ::unlink(temporary.c_str());
            if (error.empty()) error = "the file changed";
            return false;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    Bytes bytes;
    if (!readWholeFile(source, bytes, error)) return false;
    if (contentHash(bytes) != hash) {
        error = "the file changed";
        return false;
    }
    AtomicWriteOptions options;
    options.followLinks = false;
    options.privateFile = true;
    const AtomicWriteResult written = writeFileAtomically(target, bytes, options);
    if (!written) error = written.error;
    return written.ok();
}

bool isTemporarySaveName(const std::string& entryName, const std::string& fileName) {
    const std::string prefix = tempPrefix(fileName);
    if (entryName.size() != prefix.size() + kTempRandomLength) return false;
    if (entryName.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(entryName.begin() + static_cast<long>(prefix.size()), entryName.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

namespace {

// The part of an atomic write that puts the content into the temporary file, flushes it and
// checks what it holds: None, or the failure (with errno in `err`, or else a reason in `why`).
struct ContentSteps {
    std::function<WriteFailure(int fd, int& err, std::string& why, AtomicWriteResult& result)> writeAndCheck;
};

AtomicWriteResult writeAtomically(const std::string& path, const AtomicWriteOptions& options,
                                  const ContentSteps& steps) {
    AtomicWriteResult result;
    auto refuse = [&](WriteFailure failure, std::string why, int err = 0) {
        result.failure = failure;
        result.systemError = err;
        result.error = "cannot save " + quoted(path) + ": " + why;
        return result;
    };

    const std::string target = options.followLinks ? resolveTarget(path) : path;
    std::filesystem::path targetPath(target);
    std::string folder = targetPath.parent_path().string();
    if (folder.empty()) folder = ".";
    const std::string fileName = targetPath.filename().string();
    if (fileName.empty()) return refuse(WriteFailure::NotAFile, "not a file name");

    auto changedOnDisk = [&](const struct stat* now) {
        if (!options.expected) return false;
        if (!now) return false;  // gone: nothing newer is lost by writing it again
        return !(FileStamp::ofStat(*now) == *options.expected);
    };
    const char* changedText = "another program changed the file since it was opened";

    SaveLock lock;
    if (options.lockFile && !lock.acquire(target)) {
        return refuse(WriteFailure::Busy, "another program has been saving it for too long");
    }

    mode_t mode =
        options.privateFile ? static_cast<mode_t>(0600) : static_cast<mode_t>(0666) & ~currentUmask();
    struct stat st {};
    const bool exists =
        (options.followLinks ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0;
    if (exists && !options.followLinks && S_ISLNK(st.st_mode)) {
        if (!options.overwrite) return refuse(WriteFailure::Exists, "the file already exists");
        // The link itself is replaced by the rename; what it points at is never touched.
    } else if (exists) {
        if (!options.overwrite) return refuse(WriteFailure::Exists, "the file already exists");
        if (!S_ISREG(st.st_mode)) {
            return refuse(WriteFailure::NotAFile,
                          S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
        }
        if (changedOnDisk(&st)) return refuse(WriteFailure::ChangedOnDisk, changedText);
        if (!options.privateFile) mode = st.st_mode & 07777;
    }
    const bool replacesFile = exists && S_ISREG(st.st_mode);

    removeStaleTemporaries(folder, fileName);

    std::string tmpl = folder + "/" + tempPrefix(fileName) + "XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        return refuse(failureOf(err), writeFailureReason(err), err);
    }
    // Held until the rename, so that a concurrent save's clean-up leaves this file alone.
    flock(fd, LOCK_EX);
    const std::string tmpPath(tmpName.data());
    auto fail = [&](WriteFailure failure, std::string why, int err = 0) {
        ::unlink(tmpPath.c_str());
        if (fd >= 0) ::close(fd);
        return refuse(failure, std::move(why), err);
    };
    auto failErr = [&](int err) { return fail(failureOf(err), writeFailureReason(err), err); };

    int err = 0;
    if (fchmod(fd, mode) != 0) return failErr(errno);
    // The owner and group stay too where the system allows it (a save by root of a user's file).
    if (replacesFile && !options.privateFile && (st.st_uid != geteuid() || st.st_gid != getegid())) {
        if (fchown(fd, st.st_uid, st.st_gid) == 0) fchmod(fd, mode);
    }
    std::string why;
    const WriteFailure failed = steps.writeAndCheck(fd, err, why, result);
    if (failed != WriteFailure::None) {
        if (err) return failErr(err);
        return fail(failed, why);
    }
    struct stat written {};
    if (fstat(fd, &written) != 0) return failErr(errno);

    if (replacesFile && options.overwrite) {
        struct stat now {};
        const bool stillThere =
            (options.followLinks ? ::stat(target.c_str(), &now) : ::lstat(target.c_str(), &now)) == 0 &&
            S_ISREG(now.st_mode);
        if (changedOnDisk(stillThere ? &now : nullptr)) return fail(WriteFailure::ChangedOnDisk, changedText);
        if (stillThere && options.beforeReplace) {
            Bytes old;
            std::string readError;
            FileStamp oldStamp;
            if (readWholeFile(target, old, readError, &oldStamp)) options.beforeReplace(old, oldStamp);
        }
    }

    if (options.overwrite) {
        if (std::rename(tmpPath.c_str(), target.c_str()) != 0) return failErr(errno);
    } else {
        // link() refuses an existing target, also one created since the check above.
        if (::link(tmpPath.c_str(), target.c_str()) != 0) {
            int linkErr = errno;
            if (linkErr == EEXIST) return fail(WriteFailure::Exists, "the file already exists");
            return failErr(linkErr);
        }
        ::unlink(tmpPath.c_str());
    }
    ::close(fd);
    fd = -1;

    // The rename is durable only once the folder's entry is on disk.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    result.written = FileStamp::ofStat(written);
    return result;
}

}  // namespace

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const AtomicWriteOptions& options) {
    ContentSteps steps;
    steps.writeAndCheck = [&](int fd, int& err, std::string& why, AtomicWriteResult&) {
        if (!writeAll(fd, bytes, err)) return WriteFailure::Other;
        if (fsync(fd) != 0) {
            err = errno;
            return WriteFailure::Other;
        }
        // What the system holds for the file, not what we meant to write, is what gets checked:
        // it is read back and compared with the bytes meant, which are then what the check
        // looks at.
        bool same = false;
        if (!readBackEquals(fd, bytes, same, err)) {
            if (!err) err = errno;
            return WriteFailure::Other;
        }
        if (!same) {
            why = "what was written could not be read back unchanged";
            return WriteFailure::VerifyFailed;
        }
        if (options.verify || options.verifyInPasses) {
            std::string reason;
            const bool verified = options.verifyInPasses
                                      ? options.verifyInPasses(
                                            bytes, [](std::span<const std::uint8_t>) {}, reason)
                                      : options.verify(bytes, reason);
            if (!verified) {
                why = "the written file does not read back as a document (" + reason + ")";
                return WriteFailure::VerifyFailed;
            }
        }
        return WriteFailure::None;
    };
    return writeAtomically(path, options, steps);
}

AtomicWriteResult writeFileAtomically(const std::string& path,
                                      const std::function<bool(FileContent&)>& produce,
                                      const AtomicWriteOptions& options) {
    ContentSteps steps;
    steps.writeAndCheck = [&](int fd, int& err, std::string& why, AtomicWriteResult& result) {
        TemporaryFileContent content(fd);
        const bool produced = produce(content);
        if (!content.finish() || !produced) {
            err = content.error();
            why = "the document could not be written";
            return WriteFailure::Other;
        }
        const std::uint64_t size = content.size();
        // The flush runs beside the read-back: both see what the system holds for the file.
        int flushError = 0;
        std::thread flush([fd, &flushError] {
            if (fsync(fd) != 0) flushError = errno;
        });
        WriteFailure failure = WriteFailure::None;
        void* map =
            size ? ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0) : nullptr;
        struct stat st {};
        if (map == MAP_FAILED) {
            err = errno;
            failure = WriteFailure::Other;
        } else if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size) {
            why = "what was written could not be read back unchanged";
            failure = WriteFailure::VerifyFailed;
        } else {
            const std::span<const std::uint8_t> written(static_cast<const std::uint8_t*>(map),
                                                        static_cast<std::size_t>(size));
            // The checksum (read a piece at a time, holding none of the file) and the caller's
            // check (on the mapping, whose pages it lets go as it passes them), side by side.
            // Read on up to three threads, each a range of whole megabytes: the sums add up.
            static constexpr std::uint64_t kRange = 1u << 20;
            const std::uint64_t ranges = (size + kRange - 1) / kRange;
            const std::size_t readers = static_cast<std::size_t>(std::min<std::uint64_t>(ranges, 3));
            std::vector<std::uint64_t> sums(readers, 0);
            std::vector<int> readErrors(readers, 0);
            std::vector<std::thread> summing;
            summing.reserve(readers);
            for (std::size_t r = 0; r < readers; ++r) {
                const std::uint64_t from = ranges * r / readers * kRange;
                const std::uint64_t to = std::min(size, ranges * (r + 1) / readers * kRange);
                summing.emplace_back([&sums, &readErrors, r, fd, from, to] {
                    Checksum checksum(from / 8);
                    std::vector<std::uint8_t> piece(std::min<std::uint64_t>(to - from, kRange));
                    for (std::uint64_t at = from; at < to;) {
                        const ssize_t n =
                            ::pread(fd, piece.data(), std::min<std::uint64_t>(piece.size(), to - at),
                                    static_cast<off_t>(at));
                        if (n < 0 && errno == EINTR) continue;
                        if (n <= 0) {
                            readErrors[r] = n < 0 ? errno : EIO;
                            return;
                        }
                        checksum.add(std::span(piece).first(static_cast<std::size_t>(n)));
                        at += static_cast<std::uint64_t>(n);
                    }
                    sums[r] = checksum.value();
                });
            }
            const auto letGo = [map, size](std::span<const std::uint8_t> passed) {
                // Whole pages inside the range only; they come back from the page cache if read again.
                const auto begin = reinterpret_cast<std::uintptr_t>(passed.data());
                const auto base = reinterpret_cast<std::uintptr_t>(map);
                const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
                const std::uintptr_t from = (begin + page - 1) / page * page;
                const std::uintptr_t to = (begin + passed.size()) / page * page;
                if (from < to && from >= base && to <= base + size)
                    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
            };
            std::string reason;
            const bool verified = options.verifyInPasses ? options.verifyInPasses(written, letGo, reason)
                                  : options.verify       ? options.verify(written, reason)
                                                         : true;
            for (auto& t : summing) t.join();
            std::uint64_t sum = 0;
            int readError = 0;
            for (std::size_t r = 0; r < readers; ++r) {
                sum += sums[r];
                if (!readError) readError = readErrors[r];
            }
            if (readError) {
                err = readError;
                failure = WriteFailure::Other;
            } else if (sum != content.checksum()) {
                why = "what was written could not be read back unchanged";
                failure = WriteFailure::VerifyFailed;
            } else if (!verified) {
                why = "the written file does not read back as a document (" + reason + ")";
                failure = WriteFailure::VerifyFailed;
            }
            result.contentHash = content.hash();
        }
        flush.join();
        if (map && map != MAP_FAILED) ::munmap(map, static_cast<std::size_t>(size));
        if (failure == WriteFailure::None && flushError) {
            err = flushError;
            failure = WriteFailure::Other;
        }
        return failure;
    };
    return writeAtomically(path, options, steps);
}

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                         bool overwrite) {
    AtomicWriteOptions options;
    options.overwrite = overwrite;
    AtomicWriteResult r = writeFileAtomically(path, bytes, options);
    if (!r) error = r.error;
    return r.ok();
}

MappedFile::~MappedFile() {
    if (map_) ::munmap(map_, size_);
}

int openRegularFileForReading(const std::string& path, struct stat& st, std::string& error,
                              std::int64_t maxSize) {
    // O_NONBLOCK: opening a pipe with no writer, or a device, must not wait; only a regular file
    // is read, and then in blocking mode again.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        error = errnoText(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        ::close(fd);
        return -1;
    }
    if (st.st_size > maxSize) {
        error = "the file is larger than " + std::to_string(maxSize / (1024 * 1024)) + " MB";
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool MappedFile::open(const std::string& path, std::string& error) {
    struct stat st {};
    int fd = openRegularFileForReading(path, st, error);
    if (fd < 0) return false;
    if (st.st_size > 0) {
        // Every page at once, straight from the page cache: no copy and no fault per page.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                         fd, 0);
        if (p != MAP_FAILED) {
            ::close(fd);
            map_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            return true;
        }
    }
    int err = 0;
    const bool ok = readUpTo(fd, copy_, err, static_cast<std::size_t>(st.st_size));
    ::close(fd);
    if (!ok) error = errnoText(err);
    return ok;
}

std::span<const std::uint8_t> MappedFile::bytes() const {
    if (map_) return {static_cast<const std::uint8_t*>(map_), size_};
    return {copy_.data(), copy_.size()};
}

bool readWholeFile(const std::string& path, Bytes& out, std::string& error, FileStamp* stamp,
                   std::int64_t maxSize) {
    struct stat st {};
    int fd = openRegularFileForReading(path, st, error, maxSize);
    if (fd < 0) return false;
    int err = 0;
    if (!readUpTo(fd, out, err, static_cast<std::size_t>(st.st_size))) {
        error = errnoText(err);
        ::close(fd);
        return false;
    }
    ::close(fd);
    if (stamp) *stamp = FileStamp::ofStat(st);
    return true;
}

}  // namespace quillet
