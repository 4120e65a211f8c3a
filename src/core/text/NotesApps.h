#pragma once

// The documents of the notes applications Linux users have: CherryTree (.ctd, its XML form;
// the SQLite form .ctb is read in storage/ and uses the node text reader here) and Gnote and
// Tomboy (one .note XML file per note). All XML goes through the safe reader (text/SafeXml.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ImportedNote.h"
#include "core/text/SafeXml.h"

namespace quillet {

struct NotesReadResult {
    std::vector<ImportedNote> notes;
    std::vector<std::string> warnings;
};

// --- CherryTree ----------------------------------------------------------------------------------

// An object anchored in a node's text: a picture (or an embedded file), a table, a code box, or
// an anchor (a link target, which shows nothing but takes its place in the offsets).
struct CherryTreeObject {
    enum class Kind { Image, Table, CodeBox, Anchor };
    Kind kind = Kind::Image;
    std::size_t offset = 0;             // in characters of the node's text, each earlier object counting one
    std::shared_ptr<const Bytes> data;  // Image
    std::string fileName;               // Image: the embedded file's name, empty for a picture
    std::vector<std::vector<std::string>> rows;  // Table, header first
    std::string code;                            // CodeBox
    std::string syntax;                          // CodeBox: its language as CherryTree names it
};

// The deepest nesting of nodes read, as deep as an XML document may nest.
inline constexpr std::size_t kMaxCherryTreeDepth = kMaxXmlDepth - 2;

// A node's title: its path below the top ("Parent / Child"), shortened from the start
// ("… / Child") to kMaxCherryTreeTitleBytes, so that a deep tree costs no more than a flat one.
inline constexpr std::size_t kMaxCherryTreeTitleBytes = 1000;
std::string cherryTreePathTitle(std::string_view parentPath, std::string_view name);

// A node's tags as CherryTree keeps them (separated by blanks or commas).
std::vector<std::string> cherryTreeTags(std::string_view tags);

// The cells of a <table> element as CherryTree writes it (header row last), header first.
std::vector<std::vector<std::string>> cherryTreeTableRows(const XmlNode& table);

// The styled text of a node: the <rich_text> children of `node` with `objects` (sorted or not)
// put at their offsets. `plainSyntax`: the node is not rich text but plain text or code in that
// syntax ("plain-text" is prose, anything else code in a monospaced font).
AttributedText cherryTreeNodeText(const XmlNode& node, std::vector<CherryTreeObject> objects,
                                  std::string_view plainSyntax = {});

// Every node of a .ctd document, depth first, titled with its path ("Parent / Child").
std::optional<NotesReadResult> readCherryTreeXml(std::string_view document, std::string* error = nullptr);

// " / "-joined path titles.
inline constexpr std::string_view kCherryTreePathSeparator = " / ";

// --- Evernote ------------------------------------------------------------------------------------

// An Evernote export (.enex): each note with its title, its ENML text (read as HTML), its pictures
// and files (matched to the <en-media> that name them by their MD5 hash), its dates; its first
// tag is its category and the others end its text.
std::optional<NotesReadResult> readEvernoteExport(std::string_view document, std::string* error = nullptr);

// Evernote's dates: "20230501T100000Z".
std::optional<Date> parseEvernoteDate(std::string_view s);

// --- Gnote and Tomboy ----------------------------------------------------------------------------

// One .note file. A template note gives no note (and no error): `isTemplate` says so.
struct GnoteReadResult {
    std::optional<ImportedNote> note;
    bool isTemplate = false;
};
std::optional<GnoteReadResult> readGnoteNote(std::string_view document, std::string* error = nullptr);

}  // namespace quillet

namespace quillet {

// --- Joplin --------------------------------------------------------------------------------------

// The files of a tar archive (a Joplin JEX export): regular files by their path, nothing with a
// reason when the archive is damaged.
std::optional<std::vector<std::pair<std::string, std::string>>> readTarArchive(std::string_view tar,
                                                                               std::string* error = nullptr);

// A Joplin export, RAW (a folder) or JEX (the same files in a tar archive): `files` are its files
// by their path inside it ("<id>.md" for each item, "resources/<id>.<ext>" for each file). Each
// note comes with its Markdown text, its pictures and files, its dates, its notebook's path as its
// category ("Work / Projects") and its tags; links between its notes become links to notes.
std::optional<NotesReadResult> readJoplinExport(const std::vector<std::pair<std::string, std::string>>& files,
                                                std::string* error = nullptr);

// Whether a Markdown file is an item of a Joplin RAW export (it ends in Joplin's metadata).
bool isJoplinItem(std::string_view markdown);

// --- Simplenote ----------------------------------------------------------------------------------

// Simplenote's export (notes.json): its active notes, titled with their first line, Markdown or
// plain text as each says, with their dates; the first tag is the category, the others end the text.
std::optional<NotesReadResult> readSimplenoteExport(std::string_view json, std::string* error = nullptr);

}  // namespace quillet
