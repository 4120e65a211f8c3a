/*
 * Picks one of four sentences by which of the two filters are in force; the three filtered ones
 * have a separate wording for zero notes.
 */
#include "core/window/SearchBarText.h"

namespace quillet {

Message searchBarMessage(const std::optional<std::string>& category, const std::optional<std::string>& search,
                         std::size_t shown) {
    // A filter that is set but empty counts as absent, so the sentence never quotes an empty name.
    const bool byCategory = category && !category->empty();
    const bool bySearch = search && !search->empty();
    const auto count = static_cast<long long>(shown);
    if (byCategory && bySearch) {
        if (shown == 0)
            return translatable("SearchBar", "No notes in “%1” contain “%2”").arg(*category).arg(*search);
        return translatablePlural("SearchBar", "%n notes in “%1” containing “%2”",
                                  "One note in “%1” containing “%2”", count)
            .arg(*category)
            .arg(*search);
    }
    if (byCategory) {
        if (shown == 0) return translatable("SearchBar", "No notes in “%1”").arg(*category);
        return translatablePlural("SearchBar", "%n notes in “%1”", "One note in “%1”", count).arg(*category);
    }
    if (bySearch) {
        if (shown == 0) return translatable("SearchBar", "No notes contain “%1”").arg(*search);
        return translatablePlural("SearchBar", "%n notes containing “%1”", "One note containing “%1”", count)
            .arg(*search);
    }
    // No filter is in force. Zero has no wording of its own here, so an empty table goes through
    // the same plural pair as other counts.
    return translatablePlural("SearchBar", "%n notes", "One note", count);
}

}  // namespace quillet
