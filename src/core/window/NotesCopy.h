#pragma once

// Several selected notes as one text for the clipboard: each note's title on a line of its own
// in bold, then its text, in the order the table shows them, a blank line between notes.

#include "core/storage/Records.h"
#include "core/text/AttributedText.h"

namespace quillet {

AttributedText textOfNotes(const RecordArray& notes);

}  // namespace quillet
