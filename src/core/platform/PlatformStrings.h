#pragma once

// String helpers that ask the platform: identifiers from the clock's current time, and text
// shortened with ".." to fit a width as the text measurer draws it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/Fonts.h"

namespace quillet {

class TextMeasurer;

class PlatformStrings {
  public:
    // s when it fits `width` points drawn in `attributes`; else s shortened from the end and
    // followed by "..", stopping at the first length that fits or at one character.
    static std::string trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                const FontDescription& attributes);
    static std::string trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                const FontDescription& attributes,
                                                                const TextMeasurer& measurer);

    // The current local date and time as digits: year (unpadded), then month, day, hour, minute
    // and second with two digits each.
    static std::string uniqueTimeString();
    // uniqueTimeString followed by a random number of at least five digits.
    static std::string uniqueTimeRandString();
    // uniqueTimeString followed by its serial (StringUtils::getNewSerialForTimeString).
    static std::string uniqueTimeSerialString();
};

}  // namespace quillet
