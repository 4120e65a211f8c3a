#pragma once

// String helpers without knowledge of notes: identifiers from UUIDs or the current time,
// trimming of spaces, quotes and line breaks, filtering to allowed characters, and shortening
// with ".." to fit a width. Strings are UTF-8; a character is one code point, so a character
// outside the Basic Multilingual Plane (two UTF-16 units) is never cut in half.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/Fonts.h"

namespace quillet {

class TextMeasurer;

// Where getRandomNumberFromTo takes its numbers: values in 0 .. 2^31 - 1.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual std::int64_t next() = 0;

    // The process's source: the C library's random(), seeded with the current time in seconds
    // on first use, unless another source was installed (tests).
    static RandomSource& current();
    static void setCurrent(std::shared_ptr<RandomSource> source);
};

// A pseudo-random integer in from..to (to >= from; a reversed range answers from).
std::int64_t getRandomNumberFromTo(std::int64_t from, std::int64_t to);

class StringUtils {
  public:
    // A new random UUID in its standard upper-case text form (8-4-4-4-12 hexadecimal digits).
    static std::string createUUIDString();
    static std::string uniqueUUIDString();

    // The characters of s that occur in allowed, in their order.
    static std::string trimStringAcceptingOnlyChars(std::string_view s, std::string_view allowed);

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
    // 0 for a time string not seen just before, then 1, 2, ... while the same one repeats.
    static std::string getNewSerialForTimeString(const std::string& timeString);
    // uniqueTimeString followed by its serial.
    static std::string uniqueTimeSerialString();

    // s without leading white space (space, tab and the other space separators); none when
    // nothing else is left.
    static std::optional<std::string> removeInitialSpaces(std::string_view s);
    // s without spaces (U+0020 only) at either end.
    static std::string trimLateralSpace(std::string_view s);
    static std::string removeLateralSpace(std::string_view s) { return trimLateralSpace(s); }
    // False for none and for a string of spaces only.
    static bool spaceTrimmedNotEmpy(const std::optional<std::string>& s);
    // s without double quotes at either end.
    static std::string trimLateralQuote(std::string_view s);
    // s without line feeds and carriage returns.
    static std::string stripNewLines(std::string_view s);
};

}  // namespace quillet
