#pragma once

// Markdown in and out through cmark-gfm: CommonMark with the GitHub extensions people write
// (tables, strikethrough, task lists, autolinks).
//
// Reading maps the document onto styled text: headings as larger bold text, emphasis, code in a
// monospaced font, lists as the text system's lists, block quotes indented, links, tables as
// tab-separated rows, pictures through a loader (a picture it cannot give becomes its alt text).
// Front matter ("---" YAML at the top) is not text: its title and tags are taken.
//
// Writing builds a cmark node tree from styled text and renders it, so every character that
// Markdown would read as markup is escaped. What Markdown cannot hold (colours, fonts, sizes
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

struct MarkdownReadResult {
    ImportedNote note;                  // title and tags from the front matter, when it has them
    std::vector<std::string> warnings;  // pictures that could not be embedded
};

// Never fails: every byte string is some Markdown. Invalid UTF-8 is read as U+FFFD.
MarkdownReadResult readMarkdown(std::string_view markdown, const ResourceLoader& loadResource = {});

// The reference an exported picture is written under (a relative path); empty leaves it out.
using AttachmentNamer = std::function<std::string(const Attachment& attachment)>;

// Markdown of the text; `title`, when not empty, is written as front matter.
std::string writeMarkdown(const AttributedText& text, std::string_view title = {},
                          const AttachmentNamer& nameAttachment = {});

}  // namespace quillet
