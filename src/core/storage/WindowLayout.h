#pragma once

// The layout of the window showing a document, as the document stores it. The window hands it
// over whenever it changes; a save writes what the document holds and asks no window.

#include "core/value/Value.h"

namespace quillet {

struct WindowLayout {
    Rect windowFrame;
    Rect splitLeftFrame;   // the pane holding the note table
    Rect splitRightFrame;  // the pane holding the note editor
    // One entry per note-table column in display order: {name, size (32-bit real)} and
    // {name, hidden (boolean)}. Null stores an empty list.
    ListPtr columnSizes;
    ListPtr columnVisibilities;
};

}  // namespace quillet
