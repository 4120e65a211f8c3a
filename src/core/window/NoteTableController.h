#pragma once

// The note table's delegate: files dropped on the table become notes, the category and lock
// cells get what they draw, and column clicks, column resizes and selection changes reach the
// document. The desktop table turns what it receives (drops, clicks) into these calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/Color.h"

namespace quillet {

class DocumentSession;

// What a drag offers the note table, in the table's order of preference: rows of the table
// itself, then file paths (the desktop side turns file URLs into local paths).
struct TableDrop {
    bool hasRows = false;
    std::optional<std::vector<std::string>> filePaths;
};

enum class DragOperation { None, Copy };

// What a category cell shows: a rounded label of the category's name in its colours.
struct CategoryCellLabel {
    std::string text;
    Color background;
    Color foreground;
    std::string fontFamily;  // the tableFontFamily preference
    double fontSize = 0;     // the tableFontSize preference
    // The image made for the cell, and the size the label is drawn at in it.
    double imageWidth = 0;
    double imageHeight = 0;
    std::int32_t drawWidth = 0;
    std::int32_t drawHeight = 0;
};

class NoteTableController {
  public:
    static constexpr std::string_view kQuilletTableViewDataType = "QuilletTableViewDataType";
    static constexpr std::string_view kEditableYesImage = "editableYes";
    static constexpr std::string_view kEditableNoImage = "editableNo";

    explicit NoteTableController(DocumentSession& document);

    // Sent after the selection of the table changed (the category label is redrawn first).
    std::function<void()> categoryViewNeedsDisplay;
    std::function<void()> selectedNoteChanged;

    // Every drop is offered as a copy, wherever it is proposed.
    DragOperation tableViewValidateDropProposedRowProposedDropOperation(const TableDrop& drop,
                                                                        long proposedRow) const;
    // Files with the extension txt, text, rtf or rtfd (any case) become notes titled with their
    // file names, in drop order; any other file gets an alert sheet and no note. Always true.
    bool tableViewAcceptDropRowDropOperation(const TableDrop& drop, long row);

    // The label of the category cell in `row`; none when the cell is too small for an image
    // (its image is then left as it was).
    std::optional<CategoryCellLabel> categoryCellLabel(std::size_t row, double columnWidth,
                                                       double rowHeight) const;
    // The image resource of the lock cell in `row`.
    std::string_view editableCellImageName(std::size_t row) const;

    // A column was resized: an edit.
    void tableViewColumnDidResize();
    void tableViewSelectionDidChange();
    // A header was clicked: the table orders itself by the column (a second click on the same
    // column reverses the direction), then the document remembers the column with its
    // prototype's direction.
    void tableViewDidClickTableColumn(std::string_view identifier);

    // The path as the drop handling reads it: "~" expanded, "." and ".." resolved, no trailing
    // separator.
    static std::string standardizedPath(const std::string& path);
    // The extension as written in the last component ("" when there is none).
    static std::string pathExtension(const std::string& path);

    // Runs the import of dropped folders and of the formats other notes programs write (the
    // window shows its progress); unset, they are imported at once.
    std::function<void(std::vector<std::string> paths)> importPaths;

  private:
    void importDroppedFile(const std::string& path);

    DocumentSession& document_;
};

}  // namespace quillet
