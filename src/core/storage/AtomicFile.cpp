/*
 * Replaces files by way of a temporary neighbour and reads whole files, either mapped or copied. A
 * write resolves links, checks the target, fills and flushes the temporary file, and only then
 * gives it the final name, so the order of those steps is what protects the old contents.
 * MappedFile tries a mapping first and falls back to readWholeFile, and its bytes() hides which of
 * the two supplied the data. Failures come back as false with a text built from errno.
 */
#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quillet {

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Follows symbolic links so that the file they point at is replaced, not the link.
std::string resolveTarget(const std::string& path) {
    std::string current = path;
    // The limit on hops ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 32; ++hops) {
        struct stat st {};
        // A path that does not exist also ends the walk, so a link to a missing file yields the
        // name of that missing file.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buf(PATH_MAX + 1);
        ssize_t n = readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return current;
        // readlink adds no terminating NUL, so the length has to come from n.
        std::filesystem::path target(std::string(buf.data(), static_cast<std::size_t>(n)));
        // A relative link counts from the folder of the link, not the working directory: /a/b
        // pointing at c/d means /a/c/d.
        if (target.is_relative()) target = std::filesystem::path(current).parent_path() / target;
        current = target.string();
    }
    return current;
}

mode_t currentUmask() {
    // The mask can be read only by setting it, so a zero goes in and the old value is put straight
    // back.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// write may take fewer bytes than offered, so the loop goes on from done until nothing is left. An
// interrupted call is repeated, and err is set only when false is returned.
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

}  // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                         bool overwrite) {
    const std::string target = resolveTarget(path);
    std::filesystem::path targetPath(target);
    std::string folder = targetPath.parent_path().string();
    if (folder.empty()) folder = ".";
    const std::string fileName = targetPath.filename().string();
    if (fileName.empty()) {
        error = "cannot save " + quoted(path) + ": not a file name";
        return false;
    }

    // A new file gets the usual permissions, for example 0666 with a mask of 022 gives 0644. The
    // mask is applied by hand because fchmod ignores it.
    mode_t mode = static_cast<mode_t>(0666) & ~currentUmask();
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (!overwrite) {
            error = "cannot save " + quoted(path) + ": the file already exists";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = "cannot save " + quoted(path) + ": " +
                    (S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
            return false;
        }
        mode = st.st_mode & 07777;
    }

    // The temporary file shares the target's folder because rename and link do not work across
    // file systems.
    std::string tmpl = folder + "/." + fileName + ".XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in NUL.
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot save " + quoted(path) + ": " + errnoText(errno);
        return false;
    }
    const std::string tmpPath(tmpName.data());
    // Takes the error number by value, so close and unlink cannot overwrite errno before the
    // message is built. It sees fd by reference and skips the close once fd is -1.
    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmpPath.c_str());
        error = "cannot save " + quoted(path) + ": " + errnoText(err);
        return false;
    };

    int err = 0;
    // mkostemp creates the file with access for its owner only, so the wanted mode has to be set
    // explicitly.
    if (fchmod(fd, mode) != 0) return fail(errno);
    if (!writeAll(fd, bytes, err)) return fail(err);
    // The data must reach the disk before the name changes, or a crash could leave the new name on
    // incomplete contents.
    if (fsync(fd) != 0) return fail(errno);
    int closeResult = ::close(fd);
    // Cleared before the result is checked, so that fail does not close the same descriptor again.
    fd = -1;
    if (closeResult != 0) return fail(errno);
    if (overwrite) {
        if (std::rename(tmpPath.c_str(), target.c_str()) != 0) return fail(errno);
    } else {
        // link() refuses an existing target, also one created since the check above.
        if (::link(tmpPath.c_str(), target.c_str()) != 0) {
            int linkErr = errno;
            if (linkErr == EEXIST) {
                ::unlink(tmpPath.c_str());
                error = "cannot save " + quoted(path) + ": the file already exists";
                return false;
            }
            return fail(linkErr);
        }
        ::unlink(tmpPath.c_str());
    }

    // The rename is durable only once the folder's entry is on disk.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file already has its name by now, so trouble with flushing the folder does not turn
    // the result into a failure.
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Ends the life of the spans handed out by bytes(), so they must not outlive this object.
MappedFile::~MappedFile() {
    if (map_) ::munmap(map_, size_);
}

bool MappedFile::open(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return false;
    }
    struct stat st {};
    // An empty file cannot be mapped, since mmap rejects a length of zero; it takes the reading
    // path and gives an empty span.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // Every page at once, straight from the page cache: no copy and no fault per page.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                         fd, 0);
        if (p != MAP_FAILED) {
            ::close(fd);
            // The mapping stays valid after its descriptor is closed, so only the address and
            // length are kept.
            map_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            return true;
        }
    }
    ::close(fd);
    return readWholeFile(path, copy_, error);
}

std::span<const std::uint8_t> MappedFile::bytes() const {
    if (map_) return {static_cast<const std::uint8_t*>(map_), size_};
    return {copy_.data(), copy_.size()};
}

bool readWholeFile(const std::string& path, Bytes& out, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = errnoText(errno);
        ::close(fd);
        return false;
    }
    // Opening a folder for reading succeeds on its own, so it is turned away here with a clearer
    // reason.
    if (S_ISDIR(st.st_mode)) {
        error = "it is a folder";
        ::close(fd);
        return false;
    }
    // Read straight into place: a file of known size in one piece, growing only if it grew.
    out.clear();
    std::size_t size = 0;
    // The extra byte leaves room for the read that finds the end: a file of 100 bytes gets 101,
    // reads 100, then reads 0 without growing the buffer.
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        // There must be room before each read, because a read of length zero returns 0 and would
        // pass for the end of the file. With no known size the buffer starts at 65536 bytes and
        // then doubles.
        if (size == out.size()) out.resize(std::max<std::size_t>(65536, out.size() * 2));
        ssize_t n = ::read(fd, out.data() + size, out.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errnoText(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    // Cuts off the unused tail, so out holds exactly the bytes that were read.
    out.resize(size);
    ::close(fd);
    return true;
}

}  // namespace quillet
