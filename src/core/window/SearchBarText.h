#pragma once

// What the search-information bar above the note table tells the user: the notes the filter in
// force shows and how many, as a sentence of the catalog ("3 notes in “Work” containing “d”").
// The filter's own description (NoteFilter::usedFilterDisplay) stays as it is for the code that
// reads it.

#include <cstddef>
#include <optional>
#include <string>

#include "core/util/Message.h"

namespace quillet {

// `category` and `search` as the filter holds them (none or empty: not in force); `shown` the
// notes the table shows.
Message searchBarMessage(const std::optional<std::string>& category, const std::optional<std::string>& search,
                         std::size_t shown);

}  // namespace quillet
