#pragma once

// What each older release of the file format holds and how it is turned into the current model.

#include <cstdint>
#include <string_view>

#include "core/value/Value.h"

namespace quillet {

struct LegacyVersionRow {
    enum class Layout {
        None,
        WindowFrame,         // windowRec* keys
        WindowAndLeftPane,   // windowRec* and theLeftViewRect* keys
        WindowAndBothPanes,  // windowRec*, theLeftViewRect* and theRightViewRect* keys
        PlatformDictionary,  // OSXPlatformDictionary
    };
    enum class Categories {
        AsStored,
        ColourConversion,   // archived colour objects become colour maps
        AncientAdjustment,  // default colours, identifiers 1..n
        Fallback,           // the file's categories are not read at all
    };
    enum class Link { ByIdentifier, ByName };

    Layout layout = Layout::None;
    bool allMadeEditable = false;
    bool datesReset = false;
    Categories categories = Categories::AsStored;
    Link link = Link::ByIdentifier;
};

// The row for a release number up to 40000 (exact values; anything unlisted takes the fallback).
LegacyVersionRow legacyVersionRow(std::uint64_t appversion);

// A frame stored as four integer keys `<prefix>X`, `<prefix>Y`, `<prefix>Width`, `<prefix>Height`
// of the root map, each read as a 32-bit signed integer (a missing key reads 0).
Rect legacyRect(const Record& root, std::string_view prefix);

// The value transformer that shows archived rich text as its plain characters.
class UnarchiveDataToText {
  public:
    static constexpr std::string_view transformedValueClass() { return "NSString"; }
    static constexpr bool allowsReverseTransformation() { return false; }
    // Data holding an archived attributed string -> a string of its characters; anything that is
    // not such data gives none.
    Value transformedValue(const Value& value) const;
};

}  // namespace quillet
