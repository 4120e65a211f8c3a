#include "core/platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "core/platform/DataFolders.h"
#include "core/util/PercentEncoding.h"

namespace quillet {

namespace fs = std::filesystem;

TrashPlaces TrashPlaces::fromEnvironment() {
    TrashPlaces places;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        places.dataHome = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        places.dataHome = std::string(home) + "/.local/share";
    }
    return places;
}

namespace {

std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string localDeletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::optional<dev_t> deviceOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_dev;
}

// A trash folder with files/ and info/, each the user's alone.
bool prepareTrash(const std::string& trash, std::string& error) {
    return makePrivateFolder(trash + "/files", error) && makePrivateFolder(trash + "/info", error);
}

// The mount point of the file system holding `path`: the highest folder above it on the same device.
std::string topDirectoryOf(const fs::path& path, dev_t device) {
    fs::path top = path.parent_path();
    while (top.has_relative_path()) {
        const fs::path up = top.parent_path();
        auto upDevice = deviceOf(up.string());
        if (!upDevice || *upDevice != device) break;
        top = up;
    }
    return top.string();
}

// The trash of the file system whose top folder is `top`, made when needed; empty when there is
// none this user may use.
std::string volumeTrash(const std::string& top, std::string& error) {
    const std::string uid = std::to_string(::geteuid());
    // A shared .Trash made by the administrator counts only as a real folder with the sticky bit.
    struct stat st {};
    const std::string shared = top + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = shared + "/" + uid;
        std::string why;
        if (prepareTrash(own, why)) return own;
    }
    const std::string own = top + "/.Trash-" + uid;
    if (prepareTrash(own, error)) return own;
    return {};
}

}  // namespace

bool moveToTrash(const std::string& path, std::string& error, TrashedFile* trashed,
                 const TrashPlaces& places) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    struct stat st {};
    if (ec || ::lstat(absolute.c_str(), &st) != 0) {
        error = reason("cannot find " + path);
        return false;
    }
    const dev_t device = st.st_dev;

    std::string trash;
    std::string infoPathValue = absolute.string();
    std::optional<dev_t> homeDevice;
    if (!places.dataHome.empty() && createMissingFolders(places.dataHome, error))
        homeDevice = deviceOf(places.dataHome);
    if (homeDevice && *homeDevice == device) {
        trash = places.dataHome + "/Trash";
        if (!prepareTrash(trash, error)) return false;
    } else {
        const std::string top = topDirectoryOf(absolute, device);
        trash = volumeTrash(top, error);
        if (trash.empty()) {
            error = "no trash can take " + path + (error.empty() ? "" : " (" + error + ")");
            return false;
        }
        // In a file system's own trash the path is given from its top folder.
        const fs::path relative = absolute.lexically_relative(top);
        if (!relative.empty() && *relative.begin() != "..") infoPathValue = relative.string();
    }

    // Claim a name: its info file is made first, exclusively, so that two programs trashing files
    // of the same name at once never take the same one.
    const std::string name = absolute.filename().string();
    const fs::path stem = fs::path(name).stem();
    const std::string extension = fs::path(name).extension().string();
    const std::string info = "[Trash Info]\nPath=" + percentEncoded(infoPathValue, percentsafe::kPath) +
                             "\nDeletionDate=" + localDeletionDate() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : stem.string() + "." + std::to_string(n) + extension;
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const std::string target = trash + "/files/" + candidate;
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = reason("cannot write " + infoPath);
            return false;
        }
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0) {  // a file left without its info
            ::close(fd);
            ::unlink(infoPath.c_str());
            continue;
        }
        const bool written =
            ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size()) && ::fsync(fd) == 0;
        const int writeErrno = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            errno = writeErrno;
            error = reason("cannot write " + infoPath);
            return false;
        }
        if (::rename(absolute.c_str(), target.c_str()) != 0) {
            error = reason("cannot move " + path + " to the trash");
            ::unlink(infoPath.c_str());
            return false;
        }
        if (trashed) *trashed = {target, infoPath};
        return true;
    }
    error = "the trash holds too many files named " + name;
    return false;
}

}  // namespace quillet
