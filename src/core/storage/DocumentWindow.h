#pragma once

// What a document needs from its window. The desktop window implements it; a document without a
// window (the command-line tool, the tests) has none.

#include "core/value/Value.h"

namespace quillet {

class DocumentWindow {
  public:
    virtual ~DocumentWindow() = default;

    // The layout written with the document.
    virtual Rect windowFrame() const = 0;
    virtual Rect splitLeftFrame() const = 0;   // the pane holding the note table
    virtual Rect splitRightFrame() const = 0;  // the pane holding the note editor
    // One entry per note-table column in display order: {name, size (32-bit real)} and
    // {name, hidden (boolean)}.
    virtual ListPtr getColumnSize() const = 0;
    virtual ListPtr getColumnVisibility() const = 0;

    // Scrolls the category table so that its last row is visible.
    virtual void scrollCategoryViewToBottom() = 0;
    // Scrolls the note table so that its last row is visible.
    virtual void scrollListViewToBottom() {}
};

}  // namespace quillet
