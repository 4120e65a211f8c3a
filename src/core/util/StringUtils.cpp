/*
 * Helpers for random numbers, unique names and trimming text. The unique names build on each
 * other: a time string, then the same with a random number or a serial behind it. Functions that
 * must not split a character walk the text through characters(), while the ones that strip ASCII
 * characters work on bytes. The current random source and the serial memory are process-wide, so
 * one caller's use changes what the next one gets.
 */
#include "core/util/StringUtils.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "core/platform/Clock.h"
#include "core/platform/TextMeasurer.h"

namespace quillet {

namespace {

class StdlibRandomSource : public RandomSource {
  public:
    std::int64_t next() override {
        // Seeds once, at the first draw. The seed is the time in whole seconds, so seeding at each
        // draw would repeat the same number within a second.
        if (!seeded_) {
            ::srandom(static_cast<unsigned>(std::time(nullptr)));
            seeded_ = true;
        }
        return static_cast<std::int64_t>(::random());
    }

  private:
    bool seeded_ = false;
};

std::shared_ptr<RandomSource>& randomSlot() {
    // Built at first use, so it is ready even when called during static initialization.
    static std::shared_ptr<RandomSource> s;
    return s;
}

// Byte ranges of the code points of s; a malformed byte counts as one character of its own.
struct CharRange {
    std::size_t begin, end;
    UChar32 cp;  // negative for a malformed byte
};

std::vector<CharRange> characters(std::string_view s) {
    std::vector<CharRange> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    // U8_NEXT works with 32-bit indexes, so bytes past INT32_MAX are not listed.
    const auto length = static_cast<std::int32_t>(s.size() > INT32_MAX ? INT32_MAX : s.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, length, c);
        out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(i), c});
    }
    return out;
}

bool isWhiteSpace(UChar32 c) {
    // The tab is a control character for ICU and needs its own test. Line breaks are not space
    // separators and do not count as white space here.
    return c == 0x09 || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}

// Compares single bytes, so `ch` must be ASCII to leave UTF-8 sequences whole. A string made only
// of `ch` gives an empty result.
std::string trimChar(std::string_view s, char ch) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ch) ++b;
    while (e > b && s[e - 1] == ch) --e;
    return std::string(s.substr(b, e - b));
}

std::string formatLong(const char* fmt, long v) {
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), fmt, v);
    return buf.data();
}

// The class-wide memory of getNewSerialForTimeString.
struct SerialMemory {
    std::string lastTime;
    std::int64_t serial = 0;
};

SerialMemory& serialMemory() {
    static SerialMemory m;
    return m;
}

}  // namespace

// The slot owns the source, so do not keep the reference across setCurrent, which may release it.
RandomSource& RandomSource::current() {
    auto& s = randomSlot();
    if (!s) s = std::make_shared<StdlibRandomSource>();
    return *s;
}

// A null source brings the default back, since current() creates one whenever the slot is empty.
void RandomSource::setCurrent(std::shared_ptr<RandomSource> source) {
    randomSlot() = std::move(source);
}

std::int64_t getRandomNumberFromTo(std::int64_t from, std::int64_t to) {
    // Drawn before the range is checked, so even an empty range uses up one number of the
    // sequence.
    std::int64_t r = RandomSource::current().next();
    if (to < from) return from;
    // The span to - from + 1 in unsigned arithmetic: it wraps to 0 only for the full 64-bit range.
    std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1;
    // Maps a negative draw to a non-negative one without overflow: -1 becomes 0, and the smallest
    // 64-bit value becomes the largest. With from 5, to 9 and a draw of 13, the span is 5, the
    // offset 3 and the result 8.
    std::uint64_t offset = static_cast<std::uint64_t>(r < 0 ? -(r + 1) : r);
    // A span of 0 stands for the full range, where a remainder would divide by zero and the offset
    // can be used as it is.
    if (span != 0) offset %= span;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + offset);
}

std::string StringUtils::createUUIDString() {
    static std::random_device device;
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < b.size(); i += 4) {
        std::uint32_t w = device();
        for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(w >> (8 * k));
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0F]);
    }
    return out;
}

std::string StringUtils::uniqueUUIDString() {
    return createUUIDString();
}

// Keeps the characters of `s` that occur in `allowed`, wherever they stand, not just at the ends.
// They are compared byte for byte, so a composed and a decomposed accent are different.
std::string StringUtils::trimStringAcceptingOnlyChars(std::string_view s, std::string_view allowed) {
    std::vector<std::string_view> set;
    for (const auto& c : characters(allowed)) set.push_back(allowed.substr(c.begin, c.end - c.begin));
    std::string out;
    for (const auto& c : characters(s)) {
        std::string_view ch = s.substr(c.begin, c.end - c.begin);
        for (auto a : set) {
            if (a == ch) {
                out.append(ch);
                break;
            }
        }
    }
    return out;
}

std::string StringUtils::trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                  const FontDescription& attributes) {
    return trimStringToFitPixelLengthWithAttributes(s, width, attributes, TextMeasurer::shared());
}

std::string StringUtils::trimStringToFitPixelLengthWithAttributes(std::string_view s, std::int32_t width,
                                                                  const FontDescription& attributes,
                                                                  const TextMeasurer& measurer) {
    const double p = width;
    std::string m(s);
    // A string that fits is returned without dots; the loop below runs only for one that is too
    // wide.
    if (p >= measurer.widthOfString(m, attributes)) return m;
    auto chars = characters(m);
    while (true) {
        if (measurer.widthOfString(m + "..", attributes) <= p) break;
        // One character left (a surrogate pair counts as one): keep it.
        if (chars.size() < 2) break;
        // Cutting at the last character's first byte keeps the UTF-8 whole, and the earlier ranges
        // stay valid because only the tail goes. "abcd" is tried as "abcd..", "abc..", "ab.." and
        // "a.."; the last is returned even when it is wider than `width`.
        m.resize(chars.back().begin);
        chars.pop_back();
    }
    return m + "..";
}

// Local time down to the second: 10:05:09 on 7 March 2024 gives "20240307100509". Two calls within
// one second give the same string, which is why the variants below add something to it.
std::string StringUtils::uniqueTimeString() {
    const Clock& clock = Clock::current();
    DateComponents c = clock.localComponents(clock.now());
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%lli%02i%02i%02i%02i%02i", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute, c.second);
    return buf.data();
}

std::string StringUtils::uniqueTimeRandString() {
    // Five digits is the least, not the most: 42 becomes "00042", and longer numbers are kept
    // whole.
    return uniqueTimeString() +
           formatLong("%05li", static_cast<long>(getRandomNumberFromTo(1, 32000000000000LL)));
}

// Counts repeats of the same string: the first call with a new one gives "0", the next "1". Only
// the last string is remembered, so a different one in between starts the count again.
std::string StringUtils::getNewSerialForTimeString(const std::string& timeString) {
    SerialMemory& mem = serialMemory();
    if (timeString == mem.lastTime) {
        ++mem.serial;
    } else {
        mem.serial = 0;
    }
    mem.lastTime = timeString;
    return formatLong("%li", static_cast<long>(mem.serial));
}

std::string StringUtils::uniqueTimeSerialString() {
    // The time is read once, so the serial counts for the very string it is appended to.
    std::string t = uniqueTimeString();
    return t + getNewSerialForTimeString(t);
}

// None when nothing but white space is found, and for an empty string too. Tabs and Unicode spaces
// are skipped here, unlike in trimLateralSpace, which strips only ' '.
std::optional<std::string> StringUtils::removeInitialSpaces(std::string_view s) {
    for (const auto& c : characters(s)) {
        if (!isWhiteSpace(c.cp)) return std::string(s.substr(c.begin));
    }
    return std::nullopt;
}

std::string StringUtils::trimLateralSpace(std::string_view s) {
    return trimChar(s, ' ');
}

// False for no string, an empty one or one of plain spaces; a lone tab counts as content.
bool StringUtils::spaceTrimmedNotEmpy(const std::optional<std::string>& s) {
    return s && !trimLateralSpace(*s).empty();
}

// Strips every quote at either end, paired or not, and leaves those inside the text.
std::string StringUtils::trimLateralQuote(std::string_view s) {
    return trimChar(s, '"');
}

std::string StringUtils::stripNewLines(std::string_view s) {
    // Removing LF CR pairs, then LFs, then CRs leaves exactly the other characters.
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (ch != '\n' && ch != '\r') out.push_back(ch);
    return out;
}

}  // namespace quillet
