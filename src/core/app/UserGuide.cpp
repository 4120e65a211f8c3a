#include "core/app/UserGuide.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/platform/DataFolders.h"
#include "core/storage/AppSupport.h"

namespace quillet {

namespace {

std::vector<std::string> entriesOf(int dirFd) {
    std::vector<std::string> names;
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
    if (depth > 64) return;
    int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return;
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

void installUserGuide(const std::optional<std::string>& resourceGuide, const std::string& folder,
                      const std::string& finalPath) {
    struct stat st {};
    if (::stat(finalPath.c_str(), &st) == 0) return;
    if (::lstat(folder.c_str(), &st) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return;
    const std::vector<std::string> listed = entriesOf(dirFd);
    const std::string name = std::filesystem::path(finalPath).filename().string();
    if (resourceGuide) copyInto(*resourceGuide, dirFd, name);
    for (const auto& entry : listed) {
        if (entry != kUserGuideSparedEntry) removeEntry(dirFd, entry);
    }
    ::close(dirFd);
}

// --- The delegate's support, about and guide commands ------------------------------------------

void AppControllerBase::visitUs() {
    AppSupport::visitUs(workspace());
}

void AppControllerBase::visitOrvane() {
    AppSupport::visitOrvane(workspace());
}

void AppControllerBase::visitAppUrl() {
    AppSupport::visitAppUrl(workspace());
}

void AppControllerBase::visitOrvaneTwitter() {
    AppSupport::visitOrvaneTwitter(workspace());
}

void AppControllerBase::emailUs() {
    AppSupport::emailUs(workspace());
}

void AppControllerBase::emailOrvane() {
    AppSupport::emailUs(workspace());
}

AboutBoxContent AppControllerBase::aboutBoxContent() const {
    AboutBoxContent c;
    c.title = "About " + appName();
    c.appName = appName();
    c.releaseString = releaseString();
    c.buildNumber = buildNumber_;
    c.statement = getAppStantment();
    c.legalNotice = "Copyright \u00a9 2026 The Quillet authors.";
    c.hasUserGuide = hasUserGuide();
    return c;
}

std::string AppControllerBase::getUserGuideDirPath() const {
    const std::string base = supportFolder_.empty() ? quilletDataFolder() : supportFolder_;
    return base + "/" + getUserGuideName();
}

std::string AppControllerBase::getUserGuideFinalPath() const {
    return getUserGuideDirPath() + "/" + getUserGuideNameWithThisRelNum() + ".pdf";
}

std::optional<std::string> AppControllerBase::pathForResource(const std::string& name,
                                                              const std::string& type) const {
    if (resourceFolder_.empty() || name.empty()) return std::nullopt;
    const std::string path = resourceFolder_ + "/" + name + "." + type;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return path;
}

void AppControllerBase::openUserGuide() {
    installUserGuide(pathForResource(getUserGuideName(), "pdf"), getUserGuideDirPath(),
                     getUserGuideFinalPath());
    workspace().openFile(getUserGuideFinalPath());
}

std::string AppController::getUserGuideName() const {
    return "Quillet 4 User Guide";
}

std::string AppController::getUserGuideNameWithThisRelNum() const {
    return "Quillet User Guide " + releaseString();
}

}  // namespace quillet
