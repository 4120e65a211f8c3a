/*
 * Keeps one process-wide font manager, built as a headless one on first use unless another was
 * installed. Lookups check a family against the manager's list, and conversions return a changed
 * copy of the font.
 */
#include "core/platform/Fonts.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

std::shared_ptr<const FontManager>& slot() {
    static std::shared_ptr<const FontManager> m;
    return m;
}

bool listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool FontManager::hasFamily(std::string_view family) const {
    return listed(availableFontFamilies(), family);
}

std::optional<FontDescription> FontManager::fontWithFamily(std::string_view family, double size) const {
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
    if (!(size > 0) || !std::isfinite(size) || !hasFamily(family)) return std::nullopt;
    return FontDescription{std::string(family), size, false, false};
}

// After setShared(nullptr) the next call builds a fresh headless manager. The reference is good
// only while that manager lives, so don't keep it across setShared.
const FontManager& FontManager::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<HeadlessFontManager>();
    return *s;
}

void FontManager::setShared(std::shared_ptr<const FontManager> manager) {
    slot() = std::move(manager);
}

HeadlessFontManager::HeadlessFontManager()
    : families_{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans", "Lucida Grande"} {}

FontDescription HeadlessFontManager::convertToBold(const FontDescription& font) const {
    FontDescription f = font;
    // Only this trait is touched: an italic font stays italic, so the two conversions can be
    // chained.
    if (!listed(familiesWithoutBold, font.family)) f.bold = true;
    return f;
}

FontDescription HeadlessFontManager::convertToItalic(const FontDescription& font) const {
    FontDescription f = font;
    if (!listed(familiesWithoutItalic, font.family)) f.italic = true;
    return f;
}

FontDescription HeadlessFontManager::userFontOfSize(double size) const {
    // Zero, negative, NaN and infinite sizes become 12.
    return FontDescription{userFontFamily, size > 0 && std::isfinite(size) ? size : 12.0, false, false};
}

}  // namespace quillet
