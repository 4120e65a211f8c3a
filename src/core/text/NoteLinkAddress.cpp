/*
 * Turns the address of a note link into the creation time and title that name a note, or into
 * nothing when the address is malformed. parseNoteLink cuts off the prefix and any '#' part,
 * splits the query into pairs and decodes their values, and a failure in a helper ends the whole
 * parse. isNoteLink looks at the scheme alone, so it can accept an address that parseNoteLink
 * refuses.
 */
#include "core/text/NoteLinkAddress.h"

#include <cstdio>

#include "core/util/CivilDate.h"
#include "core/util/PercentEncoding.h"

namespace quillet {

namespace {

// A value of the address's query: '+' stands for a space, and a '%' without two hexadecimal
// digits makes the address no note link.
std::optional<std::string> queryValueDecoded(std::string_view s) {
    std::string spaced(s);
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        // Pluses must be replaced before the percent decoding: "a+b%2Bc" becomes "a b+c", the
        // encoded plus staying a plus.
        if (spaced[i] == '+')
            spaced[i] = ' ';
        else if (spaced[i] == '%' && (i + 2 >= spaced.size() || hexDigitValue(spaced[i + 1]) < 0 ||
                                      hexDigitValue(spaced[i + 2]) < 0))
            return std::nullopt;
    }
    return percentDecoded(spaced);
}

// "2024-03-07T10:00:00.123Z" (the milliseconds may be left out) as milliseconds since 1970.
std::optional<std::int64_t> parseIsoUtc(std::string_view s) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    const std::string text(s);
    if (std::sscanf(text.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // %n fills consumed only once all six numbers are read, so the count must be checked before
    // this.
    std::string_view rest = s.substr(static_cast<std::size_t>(consumed));
    int millis = 0;
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        int digits = 0;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            // Digits past the third are dropped, not rounded: ".1239" gives 123.
            if (digits < 3) millis = millis * 10 + (rest.front() - '0');
            ++digits;
            rest.remove_prefix(1);
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction up: ".5" gives 5, then 50, then 500.
        for (; digits < 3; ++digits) millis *= 10;
    }
    if (rest != "Z") return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day);
    // One day and 1.5 seconds after the start of 1970 give 86400000 + 1000 + 500.
    return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + millis;
}

}  // namespace

std::optional<NoteLinkTarget> parseNoteLink(std::string_view address) {
    if (!address.starts_with(kNoteLinkPrefix)) return std::nullopt;
    std::string_view query = address.substr(kNoteLinkPrefix.size());
    // A heading named after '#' (an imported wiki link's) leads to the note all the same.
    query = query.substr(0, query.find('#'));
    NoteLinkTarget target;
    bool hasDate = false;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::optional<std::string> value = queryValueDecoded(pair.substr(eq + 1));
        if (!value) return std::nullopt;
        // Names other than these two are ignored, and a name given twice keeps its last value.
        const std::string_view name = pair.substr(0, eq);
        if (name == "created") {
            const std::optional<std::int64_t> ms = parseIsoUtc(*value);
            if (!ms) return std::nullopt;
            target.createdMilliseconds = *ms;
            hasDate = true;
        } else if (name == "title") {
            target.title = *value;
        }
    }
    // A link needs a date or a title with text in it; "title=" alone names nothing.
    if (!hasDate && target.title.empty()) return std::nullopt;
    if (!hasDate) target.createdMilliseconds.reset();
    return target;
}

bool isNoteLink(std::string_view address) {
    return address.starts_with(std::string(kNoteLinkScheme) + ":");
}

}  // namespace quillet
