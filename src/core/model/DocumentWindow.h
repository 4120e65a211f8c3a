#pragma once

// What the note list session asks of the window showing it. The desktop window's logic
// implements it; a session without a window (the command-line tool, the tests) has none.

namespace quillet {

class DocumentWindow {
  public:
    virtual ~DocumentWindow() = default;

    // Scrolls the category table so that its last row is visible.
    virtual void scrollCategoryViewToBottom() = 0;
    // Scrolls the note table so that its last row is visible.
    virtual void scrollListViewToBottom() {}
};

}  // namespace quillet
