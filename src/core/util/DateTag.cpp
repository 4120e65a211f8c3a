/*
 * Expands a date-tag template by copying it and replacing one kind of tag after another in the
 * copy. The inserted values are plain numbers, so no pass can create a tag for a later one.
 */
#include "core/util/DateTag.h"

#include <array>
#include <cstdio>

namespace quillet {

namespace {

void replaceAll(std::string& text, std::string_view tag, const std::string& with) {
    std::size_t pos = 0;
    while ((pos = text.find(tag, pos)) != std::string::npos) {
        text.replace(pos, tag.size(), with);
        // Continues behind the inserted text, so the loop ends even if `with` contains the tag.
        pos += with.size();
    }
}

// `fmt` must hold exactly one conversion for a long long, such as "%02lli"; int fields are widened
// by the call.
std::string format(const char* fmt, long long v) {
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), fmt, v);
    return buf.data();
}

}  // namespace

std::string expandDateTagTemplate(std::string_view tmpl, const DateComponents& c) {
    std::string text(tmpl);
    // The remainder of a signed division, as C computes it.
    replaceAll(text, "<yy>", format("%02lli", static_cast<long long>(c.year % 100)));
    replaceAll(text, "<YY>", format("%lli", static_cast<long long>(c.year)));
    replaceAll(text, "<mm>", format("%02lli", c.month));
    replaceAll(text, "<dd>", format("%02lli", c.day));
    replaceAll(text, "<hh>", format("%02lli", c.hour));
    replaceAll(text, "<ii>", format("%02lli", c.minute));
    replaceAll(text, "<ss>", format("%02lli", c.second));
    return text;
}

}  // namespace quillet
