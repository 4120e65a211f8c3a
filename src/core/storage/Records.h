#pragma once

// The model's records: a note, a category and a colour are plain key/value maps with fixed keys.
// Run-time links (a note's `categoryPtr`, a category's `records`) are never written to a file.

#include <string_view>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

using NoteRecord = Record;
using CategoryRecord = Record;
using ColorDict = Record;

// The document's note and category lists, in stored order (the same type the list controllers use).
using RecordArray = std::vector<RecordPtr>;

namespace key {
// NoteRecord
inline constexpr std::string_view name = "name";
inline constexpr std::string_view dataBody = "dataBody";
inline constexpr std::string_view creationDate = "creationDate";
inline constexpr std::string_view modificationDate = "modificationDate";
inline constexpr std::string_view isEditable = "isEditable";
inline constexpr std::string_view usageCount = "usageCount";
inline constexpr std::string_view categoryPtr = "categoryPtr";  // strong reference, run time only
// Shared by notes (the stored link) and categories (the identifier).
inline constexpr std::string_view cat_uniqueID = "cat_uniqueID";
// Shared by categories (the name) and notes of the oldest files (the stored link by name).
inline constexpr std::string_view cat_category = "cat_category";

// CategoryRecord
inline constexpr std::string_view cat_backColor = "cat_backColor";
inline constexpr std::string_view cat_textColor = "cat_textColor";
inline constexpr std::string_view cat_howManyUsingThis = "cat_howManyUsingThis";
inline constexpr std::string_view records = "records";  // weak references to notes, run time only

// ColorDict
inline constexpr std::string_view r = "r";
inline constexpr std::string_view g = "g";
inline constexpr std::string_view b = "b";
inline constexpr std::string_view a = "a";

// The window layout stored with a document (OSXPlatformDictionary)
inline constexpr std::string_view windowFrame = "windowFrame";
inline constexpr std::string_view splitLeftFrame = "splitLeftFrame";
inline constexpr std::string_view splitRightFrame = "splitRightFrame";
inline constexpr std::string_view columnSizes = "columnSizes";
inline constexpr std::string_view columnVisibilities = "columnVisibilities";
inline constexpr std::string_view latestOrderedColumn = "latestOrderedColumn";
inline constexpr std::string_view latestOrderedColumnAscending = "latestOrderedColumnAscending";
}  // namespace key

}  // namespace quillet
