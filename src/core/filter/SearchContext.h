#pragma once

// The line of a note's text where a search found it, to show beside the note in a list of
// results.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// The first line of `text` that contains the search text (matched as the note search matches:
// folded, see foldForSearch), blanks at its ends trimmed, as UTF-8. A line longer than
// `maxCharacters` is cut to a stretch around the match, "…" marking each cut. Empty when no
// single line holds the search text (the title matched, or the match spans lines).
std::string searchContext(std::u16string_view text, std::string_view searchText,
                          std::size_t maxCharacters = 100);

}  // namespace quillet
