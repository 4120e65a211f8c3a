#pragma once

// Reading an HTML file (a saved web page, an exported note) into styled text, safely: scripts,
// styles and embedded objects are dropped, nothing is fetched, and pictures come only from
// data: URIs or through the caller's loader (which decides what may be read).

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

HtmlReadResult readHtml(std::string_view html, const ResourceLoader& loadResource = {});

}  // namespace quillet
