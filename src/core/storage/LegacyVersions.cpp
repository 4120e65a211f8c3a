/*
 * Answers by table lookup how a file of a given release number has to be read, and supplies two
 * readers for old data. The lookup touches no file; it returns a row of choices for the caller to
 * act on. The readers decode a frame kept as four integers and the plain characters of archived
 * rich text.
 */
#include "core/storage/LegacyVersions.h"

#include <string>

#include "core/format/KeyedArchive.h"

namespace quillet {

// The braces fill the row by position: layout, allMadeEditable, datesReset, categories, link.
// Reordering the struct's fields would silently swap the two booleans.
LegacyVersionRow legacyVersionRow(std::uint64_t appversion) {
    using L = LegacyVersionRow::Layout;
    using C = LegacyVersionRow::Categories;
    using K = LegacyVersionRow::Link;
    switch (appversion) {
        case 1300:
        case 2000:
            return {L::None, false, true, C::AncientAdjustment, K::ByName};
        case 2100:
            return {L::WindowFrame, true, true, C::AncientAdjustment, K::ByName};
        case 2200:
        case 2300:
            return {L::WindowFrame, true, true, C::ColourConversion, K::ByIdentifier};
        case 2400:
        case 2410:
        case 2500:
        case 2510:
        case 20600:
            return {L::WindowFrame, false, true, C::ColourConversion, K::ByIdentifier};
        case 20700:
            return {L::WindowAndLeftPane, false, true, C::ColourConversion, K::ByIdentifier};
        case 20701:
        case 20800:
        case 20801:
        case 20802:
        case 20900:
            return {L::WindowAndBothPanes, false, true, C::ColourConversion, K::ByIdentifier};
        case 21000:
        case 21100:
        case 21200:
        case 30000:
            return {L::WindowAndBothPanes, false, false, C::ColourConversion, K::ByIdentifier};
        case 30100:
        case 30101:
        case 30200:
        case 30201:
        case 30202:
        case 30300:
            return {L::PlatformDictionary, false, false, C::ColourConversion, K::ByIdentifier};
        case 40000:
            return {L::PlatformDictionary, false, false, C::AsStored, K::ByIdentifier};
        // Numbers are matched exactly, not by range, so 20650 or 40001 lands here and not in a
        // neighbouring row.
        default:
            return {L::None, false, false, C::Fallback, K::ByName};
    }
}

Rect legacyRect(const Record& root, std::string_view prefix) {
    auto component = [&](std::string_view suffix) {
        std::string k(prefix);
        k += suffix;
        // intValue semantics: the low 32 bits of the integer, as a signed number.
        auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(root.intForKey(k)));
        // Going through 32 bits restores negative coordinates stored unsigned: 4294967196 becomes
        // -100.
        return static_cast<double>(static_cast<std::int32_t>(low));
    };
    return Rect{component("X"), component("Y"), component("Width"), component("Height")};
}

// None means the value wasn't data or didn't decode; an archive of empty text still gives a
// string.
Value UnarchiveDataToText::transformedValue(const Value& value) const {
    auto bytes = value.asData();
    if (!bytes) return {};
    auto text = plainTextOfArchivedAttributedString(*bytes);
    if (!text) return {};
    return Value::string(std::move(*text));
}

}  // namespace quillet
