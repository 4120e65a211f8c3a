#pragma once

// Links between notes. A note is named by its creation date, which no edit changes and which a
// copy of the document keeps, in an address of the form
// "quillet:note?created=2024-03-07T10:00:00.123Z&title=Book%20ideas" (UTC, to the millisecond;
// the title only tells notes created in the same millisecond apart, and what the note was
// called). Typing "[[" in a note offers the titles of the document's notes; the link it makes
// has such an address.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Records.h"
#include "core/text/NoteLinkAddress.h"

namespace quillet {

// The address of a link to `note`; empty for a note without a creation date.
std::string noteLinkAddress(const Record& note);

// The note `address` names among `notes`: the one created in that millisecond (of several,
// the one with the link's title, else the first); for an address without a date, the first
// note with its title, ignoring case. Null when none is.
RecordPtr noteForLink(const RecordArray& notes, std::string_view address);

// The notes whose title begins with `typed`, then those that hold it elsewhere, ignoring
// case, each group in the order of `notes`; at most `limit`. Notes without a title are left out.
std::vector<RecordPtr> notesForTitleCompletion(const RecordArray& notes, std::string_view typed,
                                               std::size_t limit);
// The first note titled `title`, ignoring case; null when none is.
RecordPtr noteTitled(const RecordArray& notes, std::string_view title);

}  // namespace quillet
