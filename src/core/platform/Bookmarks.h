#pragma once

// Bookmarks: data that finds a file again after it was moved or renamed. Resolving answers the
// file's current path, or none when the file is gone.
//
// On Linux a bookmark holds the file's absolute path with its device, inode, size and
// modification time. It resolves to the stored path while something of the same kind is there
// (a save that replaced the file keeps the bookmark good). When the path is empty, the folder
// tree around the stored folder is searched (bounded) for the file with the same device and
// inode: found there, the bookmark resolves to the new place and is reported stale. "Access"
// to a bookmarked file is the permission to read and write it (read for a read-only bookmark).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/value/Value.h"

namespace quillet {

// The bookmark options, as stored with the start-up document.
inline constexpr std::uint64_t kBookmarkCreationWithSecurityScope = 0x800;
inline constexpr std::uint64_t kBookmarkCreationSecurityScopeAllowOnlyReadAccess = 0x1000;
inline constexpr std::uint64_t kBookmarkResolutionWithSecurityScope = 0x400;

class BookmarkResolver {
  public:
    virtual ~BookmarkResolver() = default;
    virtual std::optional<std::string> resolveBookmarkData(const Bytes& bookmark,
                                                           std::uint64_t options) const = 0;

    // The process's resolver: LWBookmark's unless set (null goes back to it).
    static const BookmarkResolver& shared();
    static void setShared(std::shared_ptr<const BookmarkResolver> resolver);
};

// Bookmark data that holds the file's path; it resolves while a file exists at that path.
class HeadlessBookmarkResolver : public BookmarkResolver {
  public:
    static Bytes bookmarkDataForPath(const std::string& path);
    std::optional<std::string> resolveBookmarkData(const Bytes& bookmark,
                                                   std::uint64_t options) const override;
};

// The bookmarks of files (see the top of this file). Document-scoped bookmarks store the path
// relative to the document's folder and resolve against the document's folder of the moment.
class Bookmark {
  public:
    // Bookmark data for the file or folder at `path`; none when it does not exist.
    static std::optional<Bytes> bookmarkForURL_RO(const std::string& path);
    static std::optional<Bytes> bookmarkForURL_RW(const std::string& path);
    static std::optional<Bytes> docBookmarkForURL_RO(const std::string& path, const std::string& docUrl);
    static std::optional<Bytes> docBookmarkForURL_RW(const std::string& path, const std::string& docUrl);
    // The file's path now, or none when the data is no bookmark or the file cannot be found.
    // `isStale` is set to false first, then to true when the file was found at another place.
    static std::optional<std::string> urlForBookmark(const Bytes& bookmark, bool& isStale);
    static std::optional<std::string> urlForDocBookmark(const Bytes& bookmark, const std::string& docUrl,
                                                        bool& isStale);

    // Whether the bookmarked file at `path` may be used: read and write permission for a
    // read-write bookmark, read permission for a read-only one.
    static bool startAccessingSecurityScopedResource(const std::string& path, bool readOnly = false);
    static void stopAccessingSecurityScopedResource(const std::string& path);

    // The most entries looked at when searching for a moved file, and how deep below the
    // search's top folder.
    static constexpr std::size_t kSearchEntryLimit = 20000;
    static constexpr int kSearchDepthLimit = 8;
};

// Resolves Bookmark data (the shared resolver by default).
class FileBookmarkResolver : public BookmarkResolver {
  public:
    std::optional<std::string> resolveBookmarkData(const Bytes& bookmark,
                                                   std::uint64_t options) const override;
};

}  // namespace quillet
