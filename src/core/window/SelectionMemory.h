#pragma once

// A window's note selection as it is remembered for its document between openings, and the
// selection a window opens with.

#include <vector>

#include "core/model/ArrayController.h"
#include "core/storage/RememberedSelections.h"

namespace quillet {

// The selected notes of `list`, each by its place in the document's note list and its
// creation date, in table order.
std::vector<RememberedNote> notesToRemember(const ArrayController& list);

// Selects the remembered notes that are still in `list`'s document and shown; when none is, the
// first note shown. Nothing when the list shows no note.
void selectRememberedNotes(ArrayController& list, const std::vector<RememberedNote>& notes);

}  // namespace quillet
