/*
 * Writes output to descriptors, devices, pipes and sockets, and reads standard input.
 * CheckedOutputBuffer and writeOutputFile both end in writeAllTo, which retries interrupted and
 * partial writes and hands a broken pipe to endByBrokenPipe. The buffer remembers its first error
 * until finish, whereas writeOutputFile returns an AtomicWriteResult at once. Before opening
 * anything, writeOutputFile asks descriptorNamedBy whether the path is one of the process's own
 * descriptors, and only then looks at the kind of file.
 */
#include "core/platform/StandardStreams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quillet {

namespace {

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Every byte, or false with `err` set; a reader gone from a pipe ends the process.
bool writeAllTo(int fd, const std::uint8_t* data, std::size_t size, int& err) {
    std::size_t done = 0;
    while (done < size) {
        // A pipe or socket may take only part of the data, so each pass goes on from what is
        // already written.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) endByBrokenPipe();
            err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// N of "/dev/fd/N", "/proc/self/fd/N" and the like; none for any other name.
std::optional<int> descriptorOfName(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(::getpid()) + "/fd/"};
    for (const auto& prefix : prefixes) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits keeps the number within int: 999999999 fits, while ten digits might
        // not. "/dev/fd/12" gives 12, and "/dev/fd/1x" gives none.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::atoi(digits.c_str());
    }
    return std::nullopt;
}

// Refusals decided here without a failed system call leave err at 0.
AtomicWriteResult failed(const std::string& path, WriteFailure failure, const std::string& why, int err = 0) {
    AtomicWriteResult r;
    r.failure = failure;
    r.systemError = err;
    r.error = "cannot write " + quoted(path) + ": " + why;
    return r;
}

AtomicWriteResult writeToDescriptor(const std::string& path, int fd, std::span<const std::uint8_t> bytes,
                                    bool closeAfter) {
    int err = 0;
    bool ok = writeAllTo(fd, bytes.data(), bytes.size(), err);
    // A close error counts only when the writes succeeded, so the first failure is the one
    // reported. EINTR from close is not taken as lost data, and close is not retried because the
    // descriptor may already be released.
    if (closeAfter && ::close(fd) != 0 && ok && errno != EINTR) {
        err = errno;
        ok = false;
    }
    if (!ok) return failed(path, writeFailureOfError(err), writeFailureReason(err), err);
    return {};
}

int connectToSocket(const std::string& path, int& err) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused rather
    // than cut short.
    if (path.size() >= sizeof address.sun_path) {
        err = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved before close, which may change errno.
        err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

[[noreturn]] void endByBrokenPipe() {
    ::signal(SIGPIPE, SIG_DFL);
    // A blocked SIGPIPE would only stay pending when raised, so it is unblocked after its default
    // action is restored. Should the process still go on, it exits with 128 + 13 = 141, the status
    // a shell shows for this signal.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);  // not reached
}

CheckedOutputBuffer::CheckedOutputBuffer(int descriptor) : descriptor_(descriptor) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

CheckedOutputBuffer::~CheckedOutputBuffer() {
    // Flushes but neither closes the descriptor nor reports an error; a caller that needs the
    // result calls finish first.
    flushBuffer();
}

void CheckedOutputBuffer::writeOut(const char* data, std::size_t size) {
    // After an error nothing more is written, so the output has no gap followed by later data.
    // After finish the descriptor number may belong to another file, so nothing may go there
    // either.
    if (error_ != 0 || finished_ || size == 0) return;
    int err = 0;
    if (!writeAllTo(descriptor_, reinterpret_cast<const std::uint8_t*>(data), size, err)) error_ = err;
}

bool CheckedOutputBuffer::flushBuffer() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    writeOut(pbase(), pending);
    // The buffer is emptied even when the write failed. overflow and xsputn rely on having the
    // full space again after a flush.
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type ch) {
    flushBuffer();
    // With eof there is no character to store, and the call amounts to a plain flush.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

std::streamsize CheckedOutputBuffer::xsputn(const char* s, std::streamsize n) {
    const auto size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
        return n;
    }
    // Buffered bytes go out first to keep the order. With 65000 of 65536 bytes used, a 1000-byte
    // string does not fit in the 536 left: the 65000 are written and the 1000 buffered. A string
    // of 65536 bytes or more skips the buffer.
    flushBuffer();
    if (size < sizeof buffer_) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
    } else {
        writeOut(s, size);
    }
    // The stream goes on as if written: the failure is said once, at the end.
    return n;
}

int CheckedOutputBuffer::sync() {
    flushBuffer();
    // Reports success even after a failed write, so a flush does not put the stream in a bad
    // state; error() and finish() carry the failure.
    return 0;
}

int CheckedOutputBuffer::finish() {
    // A second call repeats the first result and must not close again, since the number may have
    // been reused.
    if (finished_) return error_;
    flushBuffer();
    // Set after the flush, because writeOut drops everything once it is true.
    finished_ = true;
    // A file system may tell of a failed write only when the file is closed (NFS, a full quota).
    // A standard output that was never open loses nothing when nothing was written to it.
    if (::close(descriptor_) != 0 && error_ == 0 && errno != EINTR && errno != EBADF) error_ = errno;
    return error_;
}

std::optional<int> descriptorNamedBy(const std::string& path) {
    namespace fs = std::filesystem;
    std::string current = fs::path(path).lexically_normal().string();
    // Names are compared before each link is followed: /proc/self/fd/1 is itself a link, and
    // resolving it would lead to the file behind it and lose the descriptor. The limit of 32 hops
    // ends link cycles.
    for (int hops = 0; hops < 32; ++hops) {
        if (auto fd = descriptorOfName(current)) {
            // A well-formed name counts only while that descriptor is open.
            if (::fcntl(*fd, F_GETFD) == -1) return std::nullopt;
            return fd;
        }
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return std::nullopt;
        fs::path target(std::string(buf.data(), static_cast<std::size_t>(n)));
        // A relative target starts from the link's own folder: /tmp/out pointing to
        // "../dev/stdout" becomes /dev/stdout.
        if (target.is_relative()) target = fs::path(current).parent_path() / target;
        current = target.lexically_normal().string();
    }
    return std::nullopt;
}

bool readStandardInput(Bytes& out, std::string& error, std::int64_t maxSize) {
    out.clear();
    const auto limit = static_cast<std::size_t>(maxSize);
    std::vector<std::uint8_t> chunk(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            out.clear();
            return false;
        }
        if (n == 0) return true;
        // Checked before appending, so out never grows past the limit; input of exactly maxSize
        // bytes is accepted.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            out.clear();
            error = "standard input holds more than " + std::to_string(maxSize / (1024 * 1024)) + " MB";
            return false;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
}

bool isStreamOutput(const std::string& path) {
    if (descriptorNamedBy(path)) return true;
    struct stat st {};
    // stat follows links, so a link to a device counts as the device. Folders and block devices
    // answer false.
    return ::stat(path.c_str(), &st) == 0 &&
           (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

AtomicWriteResult writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options) {
    // This comes before stat, which would show a redirected /dev/stdout as a regular file and lead
    // to its replacement. The descriptor is left open because it was not opened here, and
    // options.overwrite has no say over it.
    if (auto fd = descriptorNamedBy(path)) return writeToDescriptor(path, *fd, bytes, false);
    struct stat st {};
    // Any failure of stat, not just a missing name, takes the atomic route.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return writeFileAtomically(path, bytes, options);
    if (S_ISDIR(st.st_mode)) return failed(path, WriteFailure::NotAFile, "it is a folder");
    // Without overwrite, an existing device, FIFO or socket is refused just as a taken file name
    // would be.
    if (!options.overwrite) return failed(path, WriteFailure::Exists, "the file already exists");
    int err = 0;
    int fd = -1;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        // Appended to, never truncated; a FIFO waits for its reader as a shell's redirection does.
        do {
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) err = errno;
    } else if (S_ISSOCK(st.st_mode)) {
        fd = connectToSocket(path, err);
    } else {
        return failed(path, WriteFailure::NotAFile, "not a regular file, a device, a pipe or a socket");
    }
    // Both the open and the socket branch leave fd negative with the reason in err, so one check
    // serves them.
    if (fd < 0) return failed(path, writeFailureOfError(err), writeFailureReason(err), err);
    return writeToDescriptor(path, fd, bytes, true);
}

}  // namespace quillet
