/*
 * Turns a wanted family name and size into a font that can be used. preferredFont goes through
 * closestInstalledFamily, which keeps an installed name or maps a known one to a kind and asks
 * genericFamily for it, then through fontWithFamily, which checks that the result is installed;
 * when that fails, the user font is the answer. Managers supply the family list and the user font,
 * and one of them is shared by the whole process.
 */
#include "core/platform/Fonts.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// A function-local static is built on first use, so the slot is ready even for a caller running
// during static initialization.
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

std::string FontManager::genericFamily(GenericFamily) const {
    return userFontOfSize(12).family;
}

// Names are compared exactly, case included. With the headless manager's default families, "Menlo"
// is not installed, maps to Monospace, and genericFamily, not overridden there, gives "DejaVu
// Sans".
std::string FontManager::closestInstalledFamily(std::string_view family) const {
    if (hasFamily(family)) return std::string(family);
    // The families macOS documents name most, by the kind of font each is.
    struct Kind {
        std::string_view family;
        GenericFamily kind;
    };
    static constexpr Kind kKinds[] = {
        {"Lucida Grande", GenericFamily::Interface},
        {".AppleSystemUIFont", GenericFamily::Interface},
        {"San Francisco", GenericFamily::Interface},
        {"SF Pro", GenericFamily::Interface},
        {"SF Pro Text", GenericFamily::Interface},
        {"System Font", GenericFamily::Interface},
        {"Helvetica", GenericFamily::SansSerif},
        {"Helvetica Neue", GenericFamily::SansSerif},
        {"Arial", GenericFamily::SansSerif},
        {"Geneva", GenericFamily::SansSerif},
        {"Verdana", GenericFamily::SansSerif},
        {"Avenir", GenericFamily::SansSerif},
        {"Avenir Next", GenericFamily::SansSerif},
        {"Optima", GenericFamily::SansSerif},
        {"Gill Sans", GenericFamily::SansSerif},
        {"Futura", GenericFamily::SansSerif},
        {"Times", GenericFamily::Serif},
        {"Times New Roman", GenericFamily::Serif},
        {"Georgia", GenericFamily::Serif},
        {"Palatino", GenericFamily::Serif},
        {"Baskerville", GenericFamily::Serif},
        {"Hoefler Text", GenericFamily::Serif},
        {"Didot", GenericFamily::Serif},
        {"Cochin", GenericFamily::Serif},
        {"Monaco", GenericFamily::Monospace},
        {"Menlo", GenericFamily::Monospace},
        {"Courier", GenericFamily::Monospace},
        {"Courier New", GenericFamily::Monospace},
        {"SF Mono", GenericFamily::Monospace},
        {"Andale Mono", GenericFamily::Monospace},
    };
    // Stays Interface for a name the table lacks.
    GenericFamily kind = GenericFamily::Interface;
    for (const Kind& k : kKinds)
        if (k.family == family) kind = k.kind;
    return genericFamily(kind);
}

FontDescription FontManager::preferredFont(const std::optional<std::string>& family, double size) const {
    // Written as !(size > 0) so that NaN, for which every comparison is false, also becomes 12;
    // isfinite then catches infinity.
    if (!(size > 0) || !std::isfinite(size)) size = 12;
    if (family && !family->empty()) {
        // Can still be empty: genericFamily may name a family that availableFontFamilies does not
        // list.
        if (auto font = fontWithFamily(closestInstalledFamily(*family), size)) return *font;
    }
    return userFontOfSize(size);
}

std::optional<FontDescription> FontManager::fontWithFamily(std::string_view family, double size) const {
    if (!(size > 0) || !std::isfinite(size) || !hasFamily(family)) return std::nullopt;
    return FontDescription{std::string(family), size, false, false};
}

// The reference stays valid only while the slot or another owner holds the manager, so don't keep
// it across setShared.
const FontManager& FontManager::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<HeadlessFontManager>();
    return *s;
}

// After a null manager is set, the next shared() makes a new headless one.
void FontManager::setShared(std::shared_ptr<const FontManager> manager) {
    slot() = std::move(manager);
}

HeadlessFontManager::HeadlessFontManager()
    : families_{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans", "Lucida Grande"} {}

FontDescription HeadlessFontManager::convertToBold(const FontDescription& font) const {
    FontDescription f = font;
    // An unlisted family gets the trait even when it is not among the installed ones.
    if (!listed(familiesWithoutBold, font.family)) f.bold = true;
    return f;
}

FontDescription HeadlessFontManager::convertToItalic(const FontDescription& font) const {
    FontDescription f = font;
    if (!listed(familiesWithoutItalic, font.family)) f.italic = true;
    return f;
}

FontDescription HeadlessFontManager::userFontOfSize(double size) const {
    return FontDescription{userFontFamily, size > 0 && std::isfinite(size) ? size : 12.0, false, false};
}

}  // namespace quillet
