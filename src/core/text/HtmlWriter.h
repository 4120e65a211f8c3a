#pragma once

// Standalone HTML export of styled text: one file, images inline as data: URIs, other
// attachments as downloadable data: links.

#include <functional>
#include <string>
#include <string_view>

#include "core/text/AttributedText.h"

namespace quillet {

// A complete UTF-8 HTML document. Text is escaped; links keep only safe schemes (http, https,
// mailto, ftp, tel, news and relative references), others are left as plain text.
// Where a link goes in the page: the address to write, or empty to keep it as it is.
using LinkRewriter = std::function<std::string(std::string_view url)>;

std::string writeHtml(const AttributedText& text, std::string_view title = {},
                      const LinkRewriter& rewrite = {});

// Text escaped for HTML element content and quoted attribute values.
std::string escapedHtml(std::string_view text);

// The MIME type of attachment bytes from their signature (image types browsers show), or
// "application/octet-stream".
std::string mimeTypeOf(const Bytes& data, std::string_view fileName);

}  // namespace quillet
