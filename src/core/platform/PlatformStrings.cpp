/*
 * Makes strings that depend on the platform: text shortened to a width, and digit strings from the
 * clock's local time. Trimming goes to StringUtils with a callback that measures each candidate
 * text, so the cutting rule stays there and the font stays here. The other two identifiers both
 * start from uniqueTimeString, which alone repeats within one second.
 */
#include "core/platform/PlatformStrings.h"

#include <array>
#include <cstdio>

#include "core/platform/Clock.h"
#include "core/platform/TextMeasurer.h"
#include "core/util/StringUtils.h"

namespace quillet {

std::string PlatformStrings::trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                      const FontDescription& attributes) {
    return trimStringToFitPixelLengthWithAttributes(s, width, attributes, TextMeasurer::shared());
}

std::string PlatformStrings::trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                      const FontDescription& attributes,
                                                                      const TextMeasurer& measurer) {
    return StringUtils::trimStringToFitWidth(
        s, width, [&](const std::string& text) { return measurer.widthOfString(text, attributes); });
}

std::string PlatformStrings::uniqueTimeString() {
    const Clock& clock = Clock::current();
    DateComponents c = clock.localComponents(clock.now());
    std::array<char, 64> buf{};
    // 5 March 2024, 09:07:02 gives "20240305090702"; the zero padding keeps the fields after the
    // year at fixed places.
    std::snprintf(buf.data(), buf.size(), "%lli%02i%02i%02i%02i%02i", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute, c.second);
    return buf.data();
}

std::string PlatformStrings::uniqueTimeRandString() {
    std::array<char, 32> buf{};
    // Five is a minimum width: 42 becomes "00042", while larger numbers keep all their digits.
    std::snprintf(buf.data(), buf.size(), "%05li",
                  static_cast<long>(getRandomNumberFromTo(1, 32000000000000LL)));
    return uniqueTimeString() + buf.data();
}

std::string PlatformStrings::uniqueTimeSerialString() {
    // Read the time once: a second call could fall in the next second, and the serial would then
    // belong to another prefix.
    std::string t = uniqueTimeString();
    return t + StringUtils::getNewSerialForTimeString(t);
}

}  // namespace quillet
