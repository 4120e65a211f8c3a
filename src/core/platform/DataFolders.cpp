#include "core/platform/DataFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quillet {

std::string quilletDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillet";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/quillet";
    return {};
}

std::string quilletStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillet";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/state/quillet";
    return {};
}

bool moveLegacyFolder(const std::string& from, const std::string& to, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (from.empty() || to.empty() || !fs::is_directory(fs::symlink_status(from, ec))) return true;
    if (!makePrivateFolder(to, error)) return false;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = fs::path(to) / entry.path().filename();
        if (fs::exists(fs::symlink_status(target, ec))) {
            // Both builds wrote here: the entry in use wins; the older one stays where it was.
            if (fs::is_directory(entry.symlink_status(ec)) &&
                fs::is_directory(fs::symlink_status(target, ec)) &&
                !moveLegacyFolder(entry.path().string(), target.string(), error))
                return false;
            continue;
        }
        // The state folder is on the same file system in any usual set-up; else copy, then remove.
        fs::rename(entry.path(), target, ec);
        if (ec) {
            ec.clear();
            fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
            if (!ec) fs::remove_all(entry.path(), ec);
        }
        if (ec) {
            error = "cannot move \"" + entry.path().string() + "\" to \"" + target.string() +
                    "\": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot read \"" + from + "\": " + ec.message();
        return false;
    }
    fs::remove(from, ec);  // only when empty
    return true;
}

std::uint64_t stableHash(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string resolvedDocumentPath(const std::string& documentPath) {
    std::error_code ec;
    std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(documentPath, ec), ec);
    if (ec) p = std::filesystem::path(documentPath).lexically_normal();
    return p.string();
}

std::string documentKeyForPath(const std::string& documentPath) {
    const std::filesystem::path p(resolvedDocumentPath(documentPath));
    std::string name;
    for (char c : p.filename().string()) {
        if (name.size() >= 40) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    // A name of dots only would read as "." or "..".
    if (name.find_first_not_of('.') == std::string::npos) name = "document";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stableHash(p.string())));
    return name + "-" + hash;
}

bool createMissingFolders(const std::string& folder, std::string& error) {
    // Each missing level is made here rather than by create_directories, which would give the
    // umask's permissions to the parents; mkdir's 0700 is only ever narrowed by the umask.
    std::filesystem::path path(folder);
    std::filesystem::path current;
    for (const auto& part : path) {
        current /= part;
        if (current == current.root_path() || part.empty()) continue;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create \"" + current.string() + "\": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool makePrivateFolder(const std::string& folder, std::string& error) {
    if (!createMissingFolders(folder, error)) return false;
    // The folder itself, never a link planted in its place, and only one of the user's own.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = "\"" + folder + "\" is not a folder of this user";
        return false;
    }
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make \"" + folder + "\" private: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace quillet
