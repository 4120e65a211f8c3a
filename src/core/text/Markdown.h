#pragma once

// Markdown in and out through cmark-gfm: CommonMark with the GitHub extensions people write
// (tables, strikethrough, task lists, autolinks).
//
// Reading maps the document onto styled text: headings as larger bold text, emphasis, code in a
// monospaced font, lists as the text system's lists, block quotes indented, links, tables as
// tab-separated rows, pictures through a loader (a picture it cannot give becomes its alt text).
// Front matter ("---" YAML at the top) is not text: its title, tags, category and dates are
// taken. Obsidian's own syntax is read too: wiki links ([[Note]], [[Note|shown]]) as links to
// the notes they name, embeds (![[picture.png]]) as the pictures, searched by name in the vault,
// callouts and GitHub's alerts (> [!note] Title) as quoted paragraphs under their title, #tags
// as the note's tags, and footnotes numbered after the text. Raw HTML goes through the HTML
// reader, so an <img> comes in as a picture through the same loader as ![]().
// What the styled text cannot say is kept beside it: raw HTML that shows something (in the
// paragraphs or the picture it gave), a callout's title line as written, a link's title, an
// alias that repeats a wiki link's title.
//
// Writing builds a cmark node tree from styled text and renders it, so every character that
// Markdown would read as markup is escaped; emphasis and links nest as long as they go on. What
// was kept of the source is written as it was while the text still holds what it gave (and raw
// HTML names its pictures where they are written). What Markdown cannot hold (colours, fonts, sizes
// other than headings, alignment) is dropped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/AttributedText.h"
#include "core/text/ImportedNote.h"

namespace quillet {

// The bytes of a picture the text refers to (its reference percent-decoded: "my%20pic.png" is
// asked for as "my pic.png"), or nothing with a reason (then its alt text stands).
using ResourceLoader = std::function<std::optional<Bytes>(std::string_view reference, std::string& why)>;

struct MarkdownReadOptions {
    ResourceLoader loadResource;  // a reference relative to the file
    // An embed's target as Obsidian resolves it: a path from the vault's top, else a file of that
    // name anywhere in the vault.
    ResourceLoader findInVault;
};

struct MarkdownReadResult {
    ImportedNote note;                  // title, tags, category and dates from the front matter
    std::vector<std::string> warnings;  // pictures that could not be embedded
    // Not empty: the file was not read (it would cost far more than its size), and why.
    std::string refusal;
};

// Every byte string is some Markdown (invalid UTF-8 is read as U+FFFD); only a file whose table
// rows would take the square of their width to read (tens of thousands of columns) is refused, and
// one whose brackets are left open by the thousand in a paragraph (which cmark-gfm reads in the
// square of their number) comes in as plain text, with a warning.
MarkdownReadResult readMarkdown(std::string_view markdown, const MarkdownReadOptions& options);
MarkdownReadResult readMarkdown(std::string_view markdown, const ResourceLoader& loadResource = {});

// The address of a link to the note of that title, until links name notes by their creation date.
std::string noteAddressForTitle(std::string_view title);

// The reference an exported picture is written under (a relative path); empty leaves it out.
using AttachmentNamer = std::function<std::string(const Attachment& attachment)>;

// What the front matter of an exported note says, so that reading it back gives the same note.
struct MarkdownFrontMatter {
    std::string title;
    std::string category;  // written as its tags and as its category
    std::optional<Date> created;
    std::optional<Date> modified;
};

// Markdown of the text; `title`, when not empty, is written as front matter.
std::string writeMarkdown(const AttributedText& text, std::string_view title = {},
                          const AttachmentNamer& nameAttachment = {});
std::string writeMarkdown(const AttributedText& text, const MarkdownFrontMatter& front,
                          const AttachmentNamer& nameAttachment = {});

}  // namespace quillet
