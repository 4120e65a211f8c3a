/*
 * Finds the first line that holds a search text and cuts a long one to a window around the hit.
 * The search text is folded once; each line is then trimmed, folded and tested in turn. Positions
 * in the folded UTF-8 do not index the UTF-16 line, so the hit is located by testing beginnings of
 * the line itself.
 */
#include "core/filter/SearchContext.h"

#include "core/filter/NoteSearch.h"
#include "core/text/AttributedText.h"

namespace quillet {

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u00A0';
}

// Never between the halves of a surrogate pair.
std::size_t characterBoundary(std::u16string_view s, std::size_t at) {
    while (at > 0 && at < s.size() && s[at] >= 0xDC00 && s[at] <= 0xDFFF) --at;
    return at;
}

}  // namespace

std::string searchContext(std::u16string_view text, std::string_view searchText, std::size_t maxCharacters) {
    const std::string needle = foldForSearch(searchText);
    if (needle.empty()) return {};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        std::u16string_view line = text.substr(start, end - start);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        if (containsFolded(foldForSearch(line), needle)) {
            if (line.size() <= maxCharacters) return toUtf8(line);
            // The shortest beginning of the line that holds the match ends where the match does.
            std::size_t low = 0, high = line.size();
            // Relies on a beginning that holds the match still holding it when lengthened; the
            // full length has already passed.
            while (low < high) {
                const std::size_t mid = (low + high) / 2;
                if (containsFolded(foldForSearch(line.substr(0, mid)), needle)) {
                    high = mid;
                } else {
                    low = mid + 1;
                }
            }
            const std::size_t matchEnd = low;
            const std::size_t before = maxCharacters / 3;
            // With a limit of 100, a match ending at 150 gives 83 to 183: 67 units up to the
            // match's end, 33 after it.
            std::size_t from = matchEnd > maxCharacters - before ? matchEnd - (maxCharacters - before) : 0;
            from = characterBoundary(line, from);
            const std::size_t to = characterBoundary(line, std::min(line.size(), from + maxCharacters));
            std::string out = from > 0 ? "\u2026" : "";
            out += toUtf8(line.substr(from, to - from));
            if (to < line.size()) out += "\u2026";
            return out;
        }
        // After the last line this is past text.size(), which ends the loop.
        start = end + 1;
    }
    return {};
}

}  // namespace quillet
