/*
 * Turns a file path into bookmark bytes and bookmark bytes back into a path. make() records the
 * path together with the file's identity in a binary property list. parse() checks such data and
 * reads it back, and resolve() tries the recorded path first, then lets Search walk nearby folders
 * for the same inode. The Bookmark functions are thin entries to make() and resolve(), with or
 * without a document's folder as the base. BookmarkResolver keeps one process-wide resolver in
 * slot(), which is filled on first use.
 */
#include "core/platform/Bookmarks.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/format/BinaryPlist.h"

namespace quillet {

namespace {

// Plain prefix of the headless format; the other marker is a value inside a property list, so
// neither resolver accepts the other's data.
constexpr std::string_view kMagic = "quillet-bookmark:";
constexpr std::string_view kFileBookmarkMarker = "quillet-file-bookmark";

// A function-local static is built at the first call, so other static initialisers can use it
// whatever their order.
std::shared_ptr<const BookmarkResolver>& slot() {
    static std::shared_ptr<const BookmarkResolver> r;
    return r;
}

// The fields of a bookmark after parse(). Apart from the path, a missing field keeps a neutral
// value (false, 0 or no generation) and does not make the bookmark invalid.
struct Stored {
    std::string path;  // absolute, or relative to the document's folder
    bool relative = false;
    bool readOnly = false;
    bool isDirectory = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, mtime = 0;
    std::int64_t birth = 0;  // 0: the file system does not tell
    std::optional<std::uint32_t> generation;
};

// Nanoseconds in one integer, so times compare exactly: 2 s and 5 ns give 2000000005.
std::int64_t mtimeOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The file's creation time where the file system keeps one: an inode number freed by a deleted
// file and given to a new one comes with a new creation time.
std::int64_t birthOf(int dirFd, const char* path) {
    struct statx sx {};
    // statx can succeed without knowing the creation time, so the returned mask decides, not the
    // result alone.
    if (::statx(dirFd, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return 0;
    return static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
}

// The inode's generation where the file system keeps one (ext4, btrfs, XFS): it changes when an
// inode number is given to a new file.
std::optional<std::uint32_t> generationOf(int dirFd, const char* path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOFOLLOW makes it
    // fail on a symbolic link. A file the user may not read has no known generation.
    int fd = ::openat(dirFd, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    unsigned long generation = 0;  // the kernel writes 32 bits
    const bool known = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    ::close(fd);
    if (!known) return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

std::string folderOf(const std::string& docUrl) {
    return std::filesystem::path(docUrl).parent_path().string();
}

// A non-null docUrl makes the bookmark document-scoped. The file must exist, because its identity
// is taken from stat() now; nothing is returned otherwise.
std::optional<Bytes> make(const std::string& path, bool readOnly, const std::string* docUrl) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) return std::nullopt;
    struct stat st {};
    if (::stat(abs.c_str(), &st) != 0) return std::nullopt;

    std::string storedPath = abs.string();
    if (docUrl) {
        std::filesystem::path base = std::filesystem::absolute(folderOf(*docUrl), ec).lexically_normal();
        if (ec) return std::nullopt;
        // Both sides are absolute and normalised, since the comparison is purely textual:
        // "/home/u/pics/a.png" against "/home/u/docs" gives "../pics/a.png".
        storedPath = abs.lexically_relative(base).string();
        if (storedPath.empty()) return std::nullopt;
    }
    plist::Plist p;
    std::vector<plist::Ref> pairs;
    // Appends key and value side by side, as addDict() is given one flat list of alternating keys
    // and values.
    auto add = [&](std::string_view key, plist::Ref value) {
        pairs.push_back(p.addString(key));
        pairs.push_back(value);
    };
    add("bookmark", p.addString(kFileBookmarkMarker));
    add("version", p.addInt(1));
    add("path", p.addString(storedPath));
    add("relative", p.addBool(docUrl != nullptr));
    add("name", p.addString(abs.filename().string()));
    add("isDirectory", p.addBool(S_ISDIR(st.st_mode)));
    add("readOnly", p.addBool(readOnly));
    add("device", p.addInt(static_cast<std::int64_t>(st.st_dev)));
    add("inode", p.addInt(static_cast<std::int64_t>(st.st_ino)));
    add("size", p.addInt(static_cast<std::int64_t>(st.st_size)));
    add("mtime", p.addInt(mtimeOf(st)));
    add("birth", p.addInt(birthOf(AT_FDCWD, abs.c_str())));
    // The key is left out when the generation is unknown, so that parse() can tell "unknown" from
    // a generation of 0.
    if (auto generation = generationOf(AT_FDCWD, abs.c_str())) add("generation", p.addInt(*generation));
    p.setTop(p.addDict(pairs));
    return plist::writeBinaryPlist(p);
}

// Accepts a dictionary that has the marker and a non-empty path. Other data gives nothing, so
// callers need not check the bytes first.
std::optional<Stored> parse(const Bytes& bookmark) {
    plist::Plist p;
    std::string error;
    if (!plist::isBinaryPlist(bookmark) || !plist::readBinaryPlist(bookmark, p, error)) return std::nullopt;
    const plist::Ref top = p.top();
    if (p.type(top) != plist::Type::Dict) return std::nullopt;
    // A value of the wrong type counts as missing, so the typed reads below never meet another
    // type.
    auto get = [&](std::string_view key, plist::Type type) {
        plist::Ref r = p.find(top, key);
        return r != plist::kNoRef && p.type(r) == type ? r : plist::kNoRef;
    };
    plist::Ref marker = get("bookmark", plist::Type::String);
    plist::Ref path = get("path", plist::Type::String);
    if (marker == plist::kNoRef || !p.isString(marker, kFileBookmarkMarker) || path == plist::kNoRef) {
        return std::nullopt;
    }
    auto integer = [&](std::string_view key) {
        plist::Ref r = get(key, plist::Type::Int);
        return r == plist::kNoRef ? 0 : p.integer(r);
    };
    auto flag = [&](std::string_view key) {
        plist::Ref r = get(key, plist::Type::Bool);
        return r != plist::kNoRef && p.boolean(r);
    };
    Stored s;
    s.path = std::string(p.string(path));
    s.relative = flag("relative");
    s.readOnly = flag("readOnly");
    s.isDirectory = flag("isDirectory");
    s.device = static_cast<std::uint64_t>(integer("device"));
    s.inode = static_cast<std::uint64_t>(integer("inode"));
    s.size = integer("size");
    s.mtime = integer("mtime");
    s.birth = integer("birth");
    if (get("generation", plist::Type::Int) != plist::kNoRef)
        s.generation = static_cast<std::uint32_t>(integer("generation"));
    if (s.path.empty()) return std::nullopt;
    return s;
}

// Looks below `top` for the bookmarked file: same device, inode, generation and creation time
// (where the file system keeps them), and the same
// name or the same size and time (an inode number alone may have been given to another file
// since). Symbolic
// links are not followed and other file systems not entered.
struct Search {
    // Held by reference: the Stored must outlive the search.
    const Stored& wanted;
    std::string wantedName;
    // Counts entries over the whole walk, not per folder, so it bounds the total work of one
    // search.
    std::size_t visited = 0;
    std::optional<std::string> found;

    // Rejects a candidate only when both sides know a value and the values differ. With a stored
    // birth of 0, or a file system that reports none now, the creation time has no say.
    bool sameBirth(int dirFd, const std::string& name) const {
        if (wanted.generation) {
            auto generation = generationOf(dirFd, name.c_str());
            if (generation && *generation != *wanted.generation) return false;
        }
        if (wanted.birth == 0) return true;
        const std::int64_t birth = birthOf(dirFd, name.c_str());
        return birth == 0 || birth == wanted.birth;
    }

    void walk(const std::string& folder, int depth) {
        // The top folder has depth 0, so with a limit of 8 folders down to eight levels below it
        // are still listed.
        if (found || depth > Bookmark::kSearchDepthLimit) return;
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        // On success the DIR owns fd and closedir() closes it; only the failure path closes it by
        // hand. fd stays usable for fstatat() and sameBirth() until then.
        DIR* dir = fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // Subfolders are walked after this folder is closed, so the recursion holds one directory
        // open at a time, and a match here wins over one deeper down.
        std::vector<std::string> subfolders;
        while (struct dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // With a limit of 20000 the 20001st entry ends the loop, and the count left above the
            // limit stops the callers' loops too.
            if (++visited > Bookmark::kSearchEntryLimit) break;
            struct stat st {};
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // Inode numbers are unique only within a device. Skipping here also keeps mount points
            // out of subfolders.
            if (static_cast<std::uint64_t>(st.st_dev) != wanted.device) continue;
            const std::string path = folder + "/" + name;
            // The cheap comparisons come first, as sameBirth() may open the file. A file renamed
            // from a.txt to b.txt still matches if size and time are unchanged; one that was moved
            // and then edited matches by its name.
            if (static_cast<std::uint64_t>(st.st_ino) == wanted.inode &&
                (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && S_ISDIR(st.st_mode) == wanted.isDirectory &&
                (name == wantedName || (st.st_size == wanted.size && mtimeOf(st) == wanted.mtime)) &&
                sameBirth(fd, name)) {
                found = path;
                break;
            }
            if (S_ISDIR(st.st_mode)) subfolders.push_back(path);
        }
        closedir(dir);
        // readdir() gives no fixed order; sorting makes the walk, and what it reaches before the
        // limit, repeatable.
        std::sort(subfolders.begin(), subfolders.end());
        for (const auto& sub : subfolders) {
            if (found || visited > Bookmark::kSearchEntryLimit) return;
            walk(sub, depth + 1);
        }
    }
};

// docUrl must be given exactly when the bookmark was made with one, as a relative path has no
// meaning without its base. isStale turns true only for a file found by the search.
std::optional<std::string> resolve(const Bytes& bookmark, const std::string* docUrl, bool& isStale) {
    isStale = false;
    auto stored = parse(bookmark);
    if (!stored || stored->relative != (docUrl != nullptr)) return std::nullopt;
    std::filesystem::path path(stored->path);
    if (docUrl) {
        std::error_code ec;
        // Uses the document's folder of now: "../pics/a.png" with a document in "/mnt/x/docs"
        // becomes "/mnt/x/pics/a.png", so a document and its files can move together.
        path = (std::filesystem::absolute(folderOf(*docUrl), ec) / path).lexically_normal();
    }
    struct stat st {};
    // Compares the kind only, not the inode, because saving by replacement gives the file a new
    // inode.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == stored->isDirectory) return path.string();

    // Moved: search from the nearest folder that still exists, then from the one above it.
    std::filesystem::path top = path.parent_path();
    while (!top.empty() && top != top.root_path() && ::stat(top.c_str(), &st) != 0) top = top.parent_path();
    // If "/home/u/a/b/f.txt" is gone along with its folder b, the tops are "/home/u/a" and then
    // "/home/u". The near folder goes first because a match there is likelier and cheaper to find.
    std::vector<std::filesystem::path> tops = {top};
    if (top.has_parent_path() && top.parent_path() != top.root_path() && top.parent_path() != top) {
        tops.push_back(top.parent_path());
    }
    for (const auto& from : tops) {
        // The root is never searched; a bookmark whose nearest existing folder is the root simply
        // does not resolve.
        if (from.empty() || from == from.root_path()) continue;
        // Each top gets a new Search and so a full entry allowance, though the second walk passes
        // through the first top again.
        Search search{*stored, path.filename().string(), 0, std::nullopt};
        search.walk(from.string(), 0);
        if (search.found) {
            isStale = true;
            return std::filesystem::path(*search.found).lexically_normal().string();
        }
    }
    return std::nullopt;
}

}  // namespace

// An empty slot gets the default resolver, which is how setShared(null) restores it. The reference
// is good until the next setShared(), unless the caller also owns the resolver.
const BookmarkResolver& BookmarkResolver::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<FileBookmarkResolver>();
    return *s;
}

void BookmarkResolver::setShared(std::shared_ptr<const BookmarkResolver> resolver) {
    slot() = std::move(resolver);
}

Bytes HeadlessBookmarkResolver::bookmarkDataForPath(const std::string& path) {
    Bytes b(kMagic.begin(), kMagic.end());
    b.insert(b.end(), path.begin(), path.end());
    return b;
}

std::optional<std::string> HeadlessBookmarkResolver::resolveBookmarkData(const Bytes& bookmark,
                                                                         std::uint64_t /*options*/) const {
    // The size test must come first: std::equal would otherwise read past the end of short data.
    if (bookmark.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bookmark.begin()))
        return std::nullopt;
    std::string path(bookmark.begin() + static_cast<long>(kMagic.size()), bookmark.end());
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as not there.
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    return path;
}

// Without a document the absolute path is stored, so the data resolves through urlForBookmark()
// and not through urlForDocBookmark().
std::optional<Bytes> Bookmark::bookmarkForURL_RO(const std::string& path) {
    return make(path, true, nullptr);
}

std::optional<Bytes> Bookmark::bookmarkForURL_RW(const std::string& path) {
    return make(path, false, nullptr);
}

// Stores the path relative to docUrl's folder; urlForDocBookmark() is the call that reads it back.
std::optional<Bytes> Bookmark::docBookmarkForURL_RO(const std::string& path, const std::string& docUrl) {
    return make(path, true, &docUrl);
}

std::optional<Bytes> Bookmark::docBookmarkForURL_RW(const std::string& path, const std::string& docUrl) {
    return make(path, false, &docUrl);
}

std::optional<std::string> Bookmark::urlForBookmark(const Bytes& bookmark, bool& isStale) {
    return resolve(bookmark, nullptr, isStale);
}

std::optional<std::string> Bookmark::urlForDocBookmark(const Bytes& bookmark, const std::string& docUrl,
                                                       bool& isStale) {
    return resolve(bookmark, &docUrl, isStale);
}

// access() tests against the process's real user, and the answer holds for this moment only:
// opening the file may still fail.
bool Bookmark::startAccessingSecurityScopedResource(const std::string& path, bool readOnly) {
    if (path.empty()) return false;
    return ::access(path.c_str(), readOnly ? R_OK : (R_OK | W_OK)) == 0;
}

void Bookmark::stopAccessingSecurityScopedResource(const std::string&) {
    // Permissions are checked, not granted: there is nothing to give back.
}

// The interface has no way to report staleness, so the flag is dropped. Document-scoped data gives
// nothing here, as no document is passed.
std::optional<std::string> FileBookmarkResolver::resolveBookmarkData(const Bytes& bookmark,
                                                                     std::uint64_t /*options*/) const {
    bool stale = false;
    return Bookmark::urlForBookmark(bookmark, stale);
}

}  // namespace quillet
