#pragma once

// One note from bytes a script hands over (a file of its choosing, standard input): plain
// text, Markdown, HTML or RTF, and the changes a script makes to notes it names (title,
// category, lock) or takes out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Records.h"
#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"
#include "core/text/RtfReader.h"

namespace quillet {

class DocumentSession;

enum class NoteInputFormat { Text, Markdown, Html, Rtf };

// The format a file name says (.txt .text, .md .markdown, .html .htm, .rtf .rtfd); none for
// any other name.
std::optional<NoteInputFormat> noteInputFormatForName(std::string_view fileName);
// The format of bytes nobody named one for: RTF or flattened RTFD by their signature, else
// plain text (Markdown and HTML read as text show what was written).
NoteInputFormat guessNoteInputFormat(ByteView bytes);

struct NoteInput {
    ImportedNote note;                  // the title from front matter or <title>, when there is one
    std::vector<std::string> warnings;  // pictures that could not be embedded
};
// Reads the bytes as the format says. Never fails: undecodable text is read as U+FFFD, RTF as
// far as it goes. Pictures of Markdown and HTML come through `loadResource` (none: their alt
// text stands, with a warning).
NoteInput readNoteInput(ByteView bytes, NoteInputFormat format, const ResourceLoader& loadResource = {});

// Changes to a note a script asks for; what is not set stays.
struct NoteChange {
    std::optional<std::string> title;
    std::optional<std::string> category;  // by name, created when the document has none of it
    std::optional<bool> editable;
};
// Applies the change as the window does (a new title stamps the modification date; the note is
// filed under the category with the counts following) and marks the document edited when
// anything changed. A locked note keeps its title unless the same change unlocks it: false,
// with `why`, and nothing changed.
bool changeNote(DocumentSession& doc, const RecordPtr& note, const NoteChange& change, std::string& why);

// Takes the notes out of the document as the window's Delete does (their categories' counts
// follow), each undoable.
void removeNotes(DocumentSession& doc, const RecordArray& notes);

}  // namespace quillet
