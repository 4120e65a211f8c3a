#pragma once

// The note table's columns as the document stores them (widths and visibility), and the three
// column switches: the toolbar's segmented control and the menu toggles.

#include <functional>
#include <memory>
#include <string_view>

#include "core/value/Value.h"
#include "core/window/WindowViews.h"

namespace quillet {

class MainQueue;
class NoteListDocument;

namespace column {
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kCategory = "category";
inline constexpr std::string_view kCreationDate = "creationDate";
inline constexpr std::string_view kModificationDate = "modificationDate";
inline constexpr std::string_view kEditable = "editable";
}  // namespace column

// Segments of the column switch, and the column each one shows.
inline constexpr int kEditableSegment = 0;
inline constexpr int kCreationDateSegment = 1;
inline constexpr int kModificationDateSegment = 2;

class DocumentTableColumns {
  public:
    DocumentTableColumns(TableColumns& table, SegmentedControl& control, MainQueue& mainQueue,
                         NoteListDocument& document);
    ~DocumentTableColumns();
    DocumentTableColumns(const DocumentTableColumns&) = delete;
    DocumentTableColumns& operator=(const DocumentTableColumns&) = delete;

    // One {name, size} entry per column in display order, the width as a 32-bit real.
    ListPtr getColumnSize() const;
    // One {name, hidden} entry per column in display order, hidden as a boolean.
    ListPtr getColumnVisibility() const;
    // Stored entries are matched by name; entries naming no column are skipped, column order
    // stays. A value that is not a list applies nothing.
    void applyColumnSize(const Value& columnSizes);
    // Also selects the segment of the editable and date columns when they are shown.
    void applyColumnVisibility(const Value& columnVisibilities);

    // The segmented control was clicked: every switchable column follows its segment; an edit.
    void columnVisibilityClicked();
    // Menu commands: the segment flips at once, its column follows after the current event.
    // Not an edit.
    void toggleEditableVisibility();
    void toggleDataCreationVisibility();
    void toggleDataModificationVisibility();
    // Menu state of the toggles: on exactly when the segment is selected.
    bool isEditableVisibilityOn() const;
    bool isDataCreationVisibilityOn() const;
    bool isDataModificationVisibilityOn() const;

    // A column was shown or hidden.
    std::function<void()> columnsChanged;

  private:
    void toggleSegment(int segment, std::string_view identifier);

    TableColumns& table_;
    SegmentedControl& control_;
    MainQueue& mainQueue_;
    NoteListDocument& document_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
