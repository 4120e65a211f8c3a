#pragma once

// Reading an HTML file (a saved web page, an exported note) into styled text, safely: scripts,
// styles and embedded objects are dropped, nothing is fetched, and pictures come only from
// data: URIs or through the caller's loader (which decides what may be read).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"

namespace quillet {

struct HtmlReadResult {
    ImportedNote note;                  // titled with the page's <title> when it has one
    std::vector<std::string> warnings;  // pictures that could not be embedded
};

struct HtmlReadOptions {
    ResourceLoader loadResource;
    // Evernote's <en-media hash="…">: the file of that MD5 hash, or nothing.
    std::function<std::optional<Attachment>(std::string_view hash)> media;
};

// Headings, lists (with their start numbers; Evernote's checklists as checklists), tables and
// code blocks come in as structure; <en-todo> (Evernote's check box) starts a checklist item and
// Evernote's links to notes ("evernote:///view/…") become links to the notes of their text.
HtmlReadResult readHtml(std::string_view html, const HtmlReadOptions& options);
HtmlReadResult readHtml(std::string_view html, const ResourceLoader& loadResource = {});

}  // namespace quillet
