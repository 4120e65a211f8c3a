#pragma once

// What an importer makes of one note of another application or one file: its title, styled
// text, dates and where it belongs. The document turns these into note records; nothing here
// knows about documents.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/AttributedText.h"
#include "core/value/Value.h"

namespace quillet {

struct ImportedNote {
    std::string title;
    AttributedText text;
    std::optional<Date> created;
    std::optional<Date> modified;
    // The category the source names (a folder, a notebook); empty: none.
    std::string category;
    // Other names the source gives the note (front matter tags, CherryTree tags); the first that
    // matches a category of the document files the note when `category` is empty.
    std::vector<std::string> tags;
};

// The largest file an importer reads; bigger ones are refused before they are read.
inline constexpr std::size_t kMaxImportFileSize = 64u * 1024 * 1024;

// Building blocks the readers share.
namespace importtext {

// The body text attributes (the default font at its size).
CharAttributes body();
// Monospaced text (code).
CharAttributes monospaced();
// Whether text in these attributes reads as code (a monospaced family).
bool isMonospaced(const CharAttributes& a);
// Heading of level 1 (largest) to 6: bold, larger.
CharAttributes heading(int level);
// The heading level text in these attributes stands for (0: none), the inverse of heading().
int headingLevel(const CharAttributes& a);

// The characters of list-item paragraphs as the text system keeps them: "\t•\t", "\t3.\t".
std::u16string listMarker(bool ordered, int number);
// The paragraph attributes of a list item (list 1-based, level from 0; `start`: the level's first
// number) and of a quoted paragraph.
ParagraphAttributes listParagraph(int list, int level, bool ordered, int start = 1);
// A checklist item: "\t☐\t" or "\t☑\t" its marker, the list's format "{box}".
ParagraphAttributes checklistParagraph(int list, int level, bool checked);
std::u16string checklistMarker(bool checked);
// The paragraph attributes of the cell (table 1-based, row and column from 0) of a table.
ParagraphAttributes cellParagraph(int table, int row, int column);
ParagraphAttributes quoteParagraph(int depth);
inline constexpr double kIndentStep = 36;

// Standard base64 (whitespace skipped); nothing for other characters or a bad length.
std::optional<Bytes> decodeBase64(std::string_view s);
// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view s);
// Seconds since 1970 as a Date (seconds since 2001).
Date dateFromUnixSeconds(double seconds);
// ISO 8601 ("2023-05-01T10:00:00.1234567+02:00", "Z" or no zone: UTC); nothing when malformed.
std::optional<Date> parseIsoDate(std::string_view s);
// Trims ASCII blanks.
std::string_view trimmed(std::string_view s);

}  // namespace importtext
}  // namespace quillet

namespace quillet::importtext {

// Appends text whose newlines end paragraphs: each paragraph ended here gets `paragraph`.
void appendLines(AttributedText& out, std::u16string_view s, const CharAttributes& attributes,
                 const ParagraphAttributes& paragraph);
// The text without its last character when that is the newline ending the last paragraph: a
// note ends with its last line, not after it.
AttributedText withoutFinalNewline(AttributedText text);
// Whether the next character starts a paragraph.
bool atParagraphStart(const AttributedText& text);

}  // namespace quillet::importtext
