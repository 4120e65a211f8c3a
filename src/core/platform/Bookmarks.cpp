#include "platform/Bookmarks.h"

#include <filesystem>
#include <string_view>

namespace quillet {

namespace {

constexpr std::string_view kMagic = "quillet-bookmark:";

std::shared_ptr<const BookmarkResolver>& slot() {
    static std::shared_ptr<const BookmarkResolver> r;
    return r;
}

}  // namespace

const BookmarkResolver& BookmarkResolver::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<HeadlessBookmarkResolver>();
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
    if (bookmark.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bookmark.begin()))
        return std::nullopt;
    std::string path(bookmark.begin() + static_cast<long>(kMagic.size()), bookmark.end());
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    return path;
}

}  // namespace quillet
