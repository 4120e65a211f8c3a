/*
 * Handles what the user does in the note table: dropping files, resizing columns, selecting rows
 * and clicking headers, and supplies what the category and lock cells draw. Dropped text and
 * rich-text files become notes one at a time, while folders and other importable files are
 * gathered and imported together after the loop. Header clicks reorder the list first and then
 * tell the sort order which direction resulted. The callbacks are optional and are tested before
 * each call.
 */
#include "core/window/NoteTableController.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/app/AppDefaults.h"
#include "core/model/DocumentSession.h"
#include "core/model/NoteImport.h"
#include "core/platform/Alert.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/ColorConversion.h"
#include "core/storage/Records.h"
#include "core/window/ImportSession.h"

namespace quillet {

namespace {

// Changes A to Z only and leaves other bytes alone, so the result does not depend on the locale
// and UTF-8 sequences stay whole.
std::string asciiLower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Expects an extension already in lower case and without its dot; "TXT" or ".txt" would not match.
bool isHandledExtension(const std::string& lowered) {
    return lowered == "txt" || lowered == "text" || lowered == "rtf" || lowered == "rtfd";
}

}  // namespace

NoteTableController::NoteTableController(DocumentSession& document) : document_(document) {}

// --- Paths ---------------------------------------------------------------------------------------

std::string NoteTableController::standardizedPath(const std::string& path) {
    // Works on the text of the path alone and does not resolve symbolic links. Only "~" and
    // "~/..." are expanded; "~name" stays as it is, and so does the tilde when HOME is unset or
    // empty.
    std::string expanded = path;
    if (!expanded.empty() && expanded[0] == '~' && (expanded.size() == 1 || expanded[1] == '/')) {
        if (const char* home = std::getenv("HOME"); home && *home) expanded = home + expanded.substr(1);
    }
    // "/a/./b/../c/" becomes "/a/c". The trailing slash has to go because a path that ends in one
    // has an empty file name, and "Notes.rtfd/" would then seem to have no extension. The root "/"
    // keeps its slash.
    std::string normal = std::filesystem::path(expanded).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal.empty() ? path : normal;
}

std::string NoteTableController::pathExtension(const std::string& path) {
    const std::filesystem::path p(path);
    std::string ext = p.filename().extension().string();
    // substr drops the dot: "a.tar.gz" gives "gz". ".profile" counts as a name without an
    // extension, and "name." gives an empty one too.
    return ext.empty() ? std::string() : ext.substr(1);
}

// --- Drops ---------------------------------------------------------------------------------------

DragOperation NoteTableController::tableViewValidateDropProposedRowProposedDropOperation(const TableDrop&,
                                                                                         long) const {
    // Each drop is accepted at this stage, whatever it holds; the files are sorted out only once
    // they are dropped.
    return DragOperation::Copy;
}

// Returns true even when files were refused, since those are reported by their own alerts and do
// not stop the rest of the drop.
bool NoteTableController::tableViewAcceptDropRowDropOperation(const TableDrop& drop, long) {
    // The table's own rows come first; dropping them changes nothing.
    if (drop.hasRows || !drop.filePaths) return true;
    std::vector<std::string> imports;
    for (const std::string& dropped : *drop.filePaths) {
        const std::string path = standardizedPath(dropped);
        const std::string extension = pathExtension(path);
        // Tested before the folder check below, because an .rtfd document is itself a folder and
        // would otherwise be imported as a folder of files.
        if (isHandledExtension(asciiLower(extension))) {
            importDroppedFile(path);
            continue;
        }
        std::error_code ec;
        // The error_code overload returns false instead of throwing when the path cannot be
        // examined, so one bad path does not end the loop.
        if (std::filesystem::is_directory(path, ec) || isImportableFile(path)) {
            imports.push_back(path);
            continue;
        }
        AlertRequest alert;
        alert.style = AlertStyle::Warning;
        alert.buttons = {QUILLET_TEXT("Alert", "OK")};
        // The two cases differ in text because the second one names the extension, spelled as it
        // was dropped and not in lower case.
        if (extension.empty()) {
            alert.setMessage(translatable("Alert", "Files without an extension can't be handled"));
            alert.setInformative(
                translatable("Alert",
                             "The Dropped file has not an extension specifying the kind of data inside\n"
                             "Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb "
                             ".note and folders"));
        } else {
            alert.setMessage(translatable("Alert", "This kind of files can't be handled"));
            alert.setInformative(translatable("Alert",
                                              "The Dropped file has extension: %1\n"
                                              "Handled files are: .txt .text .rtf .rtfd .md .markdown .html "
                                              ".htm .ctd .ctb .note and folders")
                                     .arg(extension));
        }
        // The loop goes on without waiting for the sheet.
        document_.alerts().beginSheet(alert, document_.window(), [](AlertAnswer) {});
    }
    if (!imports.empty()) {
        // A callback, when set, takes over the whole batch and importNow is not called. The list
        // is moved into it, so imports must not be used afterwards.
        if (importPaths) {
            importPaths(std::move(imports));
        } else {
            ImportSession::importNow(document_,
                                     std::vector<std::filesystem::path>(imports.begin(), imports.end()));
        }
    }
    return true;
}

void NoteTableController::importDroppedFile(const std::string& path) {
    // Only a regular file or a package folder is read: a dropped name can also be a device, a
    // pipe or a folder that only looks like a document, and reading those could block or read
    // without end. Such a drop gives a note without a body, as an unreadable file does.
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows symbolic links, so a link is judged by its target. A path that no longer
    // exists is neither a regular file nor a folder and falls to the branch without a body.
    const fs::file_status status = fs::status(path, ec);
    const bool readable = !ec && (fs::is_regular_file(status) ||
                                  (fs::is_directory(status) && asciiLower(pathExtension(path)) == "rtfd"));
    if (readable) {
        document_.noteCommands().addNoteFromFile(path);
    } else {
        // The title is the file name with its extension, such as "scan.txt", so the user can still
        // see which file was meant.
        document_.noteCommands().addNewNoteWithTitleAtIndex(nullptr, fs::path(path).filename().string(), -1);
    }
}

// --- Cells ---------------------------------------------------------------------------------------

std::optional<CategoryCellLabel> NoteTableController::categoryCellLabel(std::size_t row, double columnWidth,
                                                                        double rowHeight) const {
    const ArrangedObjects& rows = document_.noteList.arrangedObjects();
    // A row beyond the arranged notes gives no label, so a table that asks with an outdated row
    // count is answered without reading past the end.
    if (row >= rows.size()) return std::nullopt;
    // The sides are cut to whole numbers before the test: a column 2.9 wide leaves 0.9, which
    // becomes 0 and gives no label, while a width of 3 leaves 1.
    const double w = std::trunc(columnWidth - 2);
    const double h = std::trunc(rowHeight - 2);
    // Both sides, not just their product: two negative sides would ask for an image of negative
    // size.
    if (!(w > 0 && h > 0)) return std::nullopt;

    CategoryCellLabel label;
    // A note without a category shows an empty label in all-zero colours.
    static const Record kNoColor;
    // Held in a local so that the category lives while its fields are read. back and fore are raw
    // pointers that outlast c, so the category must go on holding its colour records until
    // colorFromDict has read them.
    RecordPtr category = rows[row]->get(key::categoryPtr).asRecord();
    const Record* back = &kNoColor;
    const Record* fore = &kNoColor;
    if (category) {
        label.text = category->stringForKey(key::cat_category).value_or("");
        // Each colour falls back on its own: a category with only a background still takes its
        // text colour from the empty record.
        if (auto c = category->get(key::cat_backColor).asRecord()) back = c.get();
        if (auto c = category->get(key::cat_textColor).asRecord()) fore = c.get();
        label.background = ColorConversion::colorFromDict(*back);
        label.foreground = ColorConversion::colorFromDict(*fore);
    } else {
        label.background = ColorConversion::colorFromDict(kNoColor);
        label.foreground = ColorConversion::colorFromDict(kNoColor);
    }
    const UserDefaults& defaults = document_.userDefaults();
    label.fontFamily = defaults.stringForKey(prefs::kTableFontFamily).value_or("");
    label.fontSize = defaults.doubleForKey(prefs::kTableFontSize);
    // The image sides keep their fraction and the drawing sides are whole numbers: a column of
    // 100.5 and a row of 20 give an image of 98.5 by 18 and a drawing area of 100 by 18.
    label.imageWidth = columnWidth - 2;
    label.imageHeight = rowHeight - 2;
    label.drawWidth = static_cast<std::int32_t>(std::trunc(columnWidth));
    label.drawHeight = static_cast<std::int32_t>(h);
    return label;
}

std::string_view NoteTableController::editableCellImageName(std::size_t row) const {
    const ArrangedObjects& rows = document_.noteList.arrangedObjects();
    // The range is tested first, so a row beyond the list shows the image for a locked note.
    const bool editable = row < rows.size() && rows[row]->boolForKey(key::isEditable);
    return editable ? kEditableYesImage : kEditableNoImage;
}

// --- Table events --------------------------------------------------------------------------------

void NoteTableController::tableViewColumnDidResize() {
    if (columnsResized) columnsResized();
    // Marks the document as changed whether or not a callback is set, so a new column width counts
    // as an edit to be saved.
    document_.document().updateChangeCount(ChangeType::Done);
}

void NoteTableController::tableViewSelectionDidChange() {
    // The category view is told before the note change is announced; both calls finish before this
    // method returns.
    if (categoryViewNeedsDisplay) categoryViewNeedsDisplay();
    if (selectedNoteChanged) selectedNoteChanged();
}

// A first click on a column sorts by its prototype and the next one reverses it: with an ascending
// prototype, the clicks give ascending, descending, ascending. Clicking another column starts
// again from that column's prototype.
void NoteTableController::tableViewDidClickTableColumn(std::string_view identifier) {
    NoteSortOrder& order = document_.noteSortOrder;
    const std::optional<SortDescriptor> prototype = order.sortDescriptorPrototype(identifier);
    // A column without a prototype answers false, as a missing one does.
    bool ascending = false;
    if (prototype) {
        // The table orders itself first: by the prototype, or reversed when it already is.
        ArrayController& list = document_.noteList;
        std::vector<SortDescriptor> current = list.sortDescriptors();
        SortDescriptor next = *prototype;
        // Only the leading descriptor is compared. Copying it and flipping its direction keeps its
        // other settings, and continues from the order now shown, not from the prototype.
        if (!current.empty() && current.front().key == prototype->key) {
            next = current.front();
            next.ascending = !next.ascending;
        }
        // Replaces the whole list of descriptors with one, so earlier sort keys do not linger as
        // secondary ones.
        list.setSortDescriptors({next});
        // The direction remembered is the one the table now shows: the prototype's own would
        // turn a reversed order back at the next opening.
        ascending = next.ascending;
    }
    // Called for a column without a prototype too: the list keeps its order, but the identifier is
    // still passed on, with false.
    order.selectedTableColumnWithIdentifierAscending(std::string(identifier), ascending);
}

}  // namespace quillet
