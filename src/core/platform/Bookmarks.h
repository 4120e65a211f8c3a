#pragma once

// Bookmarks: data that finds a file again after it was moved or renamed. Resolving answers the
// file's current path, or none when the file is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "value/Value.h"

namespace quillet {

// Resolution with security scope, as the stored start-up bookmark asks for.
inline constexpr std::uint64_t kBookmarkResolutionWithSecurityScope = 0x400;

class BookmarkResolver {
  public:
    virtual ~BookmarkResolver() = default;
    virtual std::optional<std::string> resolveBookmarkData(const Bytes& bookmark,
                                                           std::uint64_t options) const = 0;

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

}  // namespace quillet
