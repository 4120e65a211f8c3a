#pragma once

// A small XML reader for the documents of other notes applications (CherryTree, Gnote, Tomboy).
// It builds the whole tree and refuses what such documents never hold and what would make a
// reader unsafe: a document type with its own declarations (so no entity is ever expanded beyond
// the five predefined ones and character references, and "billion laughs" costs nothing),
// invalid UTF-8, nesting deeper than kMaxXmlDepth, more than kMaxXmlAttributes attributes on an
// element or kMaxXmlNodes nodes in all (so that the tree stays within a bounded memory), and
// malformed markup. Reading takes time in proportion to the document's length.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet {

inline constexpr int kMaxXmlDepth = 256;
inline constexpr std::size_t kMaxXmlAttributes = 1024;
inline constexpr std::size_t kMaxXmlNodes = 4'000'000;

struct XmlNode {
    enum class Kind { Element, Text };
    Kind kind = Kind::Element;
    std::string name;  // elements: the qualified name as written ("size:large")
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // text nodes: the characters, references resolved
    std::vector<XmlNode> children;

    bool isElement(std::string_view n) const { return kind == Kind::Element && name == n; }
    // The attribute's value, or null.
    const std::string* attribute(std::string_view n) const;
    // The first child element of that name, or null.
    const XmlNode* child(std::string_view n) const;
    // The characters of every text node below, in order.
    std::string innerText() const;
};

// The root element of the document, or nothing with a reason.
std::optional<XmlNode> parseXml(std::string_view document, std::string* error = nullptr);

}  // namespace quillet
