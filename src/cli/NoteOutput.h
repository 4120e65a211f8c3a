#pragma once

// How the commands show a note: one tab-separated line, or a JSON object, both beginning with
// the note's address.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/model/NoteAddress.h"
#include "core/storage/Records.h"

namespace quillet::cli {

using Json = nlohmann::ordered_json;

// "2024-03-07T10:00:00.000Z" (UTC, milliseconds); none for no date or one too far out to print.
std::optional<std::string> dateText(const Value& v);

// index, id, title, category, creation date, modification date, editable or locked; fields
// escaped with lineField. No line break.
std::string noteLine(const NoteAddresses& addresses, std::size_t index, const Record& note);

// {"index", "id", "name", "category", "creationDate", "modificationDate", "isEditable"}.
Json noteSummaryJson(const NoteAddresses& addresses, std::size_t index, const Record& note);

// The dump of JSON: invalid UTF-8 in a hostile file is replaced, never a reason to fail half-way.
std::string jsonText(const Json& j);

}  // namespace quillet::cli

namespace quillet {
class DocumentSession;
}

namespace quillet::cli {

// Writes the note at `index` of the document read from `file` in the format (rtf, rtfd, txt,
// html, md) to `out` ("-": standard output; rtfd is a folder and never goes there). Markdown
// to a file keeps its pictures in "<name> files" beside it; to standard output it leaves them
// out and says so. Throws Failure.
void writeNoteOrFail(DocumentSession& doc, std::size_t index, const std::string& format,
                     const std::string& out, const std::string& file);

}  // namespace quillet::cli
