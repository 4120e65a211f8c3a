/*
 * Turns an XML text in memory into a tree of XmlNode values and offers lookups on that tree. A
 * single-use Parser checks the encoding, skips the prolog, reads the root element with everything
 * in it, then accepts nothing but comments, processing instructions and blanks. Its methods share
 * one cursor, pos_, and one failure reason, why_; each returns false to stop the parse, and run
 * turns that into the caller's message. Elements are read in a loop over a stack of open nodes, so
 * nesting in the input does not deepen the call stack.
 */
#include "core/text/SafeXml.h"

#include <charconv>
#include <unordered_set>

#include "core/text/ImportedNote.h"

namespace quillet {

// The pointer refers into this node, so it lasts only as long as the node and its attribute list
// stay unchanged. In a parsed tree the first match is the sole one, since startTag refuses
// repeated names.
const std::string* XmlNode::attribute(std::string_view n) const {
    for (const auto& [k, v] : attributes) {
        if (k == n) return &v;
    }
    return nullptr;
}

// Looks at direct children only, not deeper ones, and passes over text nodes even if their name
// would match.
const XmlNode* XmlNode::child(std::string_view n) const {
    for (const auto& c : children) {
        if (c.isElement(n)) return &c;
    }
    return nullptr;
}

namespace {

// Recurses once per level; for a parsed tree the depth limit in startTag keeps that shallow.
void appendInnerText(const XmlNode& node, std::string& out) {
    if (node.kind == XmlNode::Kind::Text) {
        out += node.text;
        return;
    }
    for (const auto& c : node.children) appendInnerText(c, out);
}

// Expects a valid code point: reference has already refused surrogates and values above 0x10FFFF.
// For example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes from 0x80 up count as name characters, so a name with multi-byte UTF-8 letters is read
// whole. The cast matters because char may be signed, which would make those bytes compare as
// negative.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Parser {
  public:
    explicit Parser(std::string_view s) : s_(s) {}

    // The encoding is checked first because the later steps work on bytes and copy slices of them
    // straight into the tree. An encoding named in the XML declaration is not consulted, as the
    // declaration is skipped like any processing instruction.
    std::optional<XmlNode> run(std::string* error) {
        if (!importtext::isValidUtf8(s_)) return fail(error, "the file is not valid UTF-8");
        // Steps over a UTF-8 byte order mark, which would otherwise stand where the prolog or the
        // root's '<' is expected.
        if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        if (!prolog()) return fail(error, why_);
        if (pos_ >= s_.size() || s_[pos_] != '<') return fail(error, "no root element");
        XmlNode root;
        if (!element(root)) return fail(error, why_);
        // Only comments, processing instructions and blanks may follow.
        while (true) {
            skipBlanks();
            if (pos_ >= s_.size()) break;
            // misc returns false both for an unterminated comment, with a reason set, and for
            // other content, with none; the empty why_ tells the two apart.
            if (!misc()) return fail(error, why_.empty() ? "content after the root element" : why_);
        }
        return root;
    }

  private:
    std::optional<XmlNode> fail(std::string* error, const std::string& why) {
        if (error) *error = "not well-formed XML: " + why;
        return std::nullopt;
    }

    // Keeps the first reason only, so a later failure met while unwinding cannot hide the cause.
    // The byte given is the cursor at the time of the call, which may already be past the faulty
    // text. Returning false lets callers fail in one statement.
    bool bad(std::string why) {
        if (why_.empty()) why_ = std::move(why) + " (at byte " + std::to_string(pos_) + ")";
        return false;
    }

    void skipBlanks() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    }

    bool at(std::string_view t) const { return s_.substr(pos_).starts_with(t); }

    // Leaves the cursor just after the end mark, or unmoved when the mark is missing.
    bool skipPast(std::string_view end, const char* what) {
        std::size_t e = s_.find(end, pos_);
        if (e == std::string_view::npos) return bad(std::string("unterminated ") + what);
        pos_ = e + end.size();
        return true;
    }

    // A comment, a processing instruction; false (without a reason) when neither is here.
    bool misc() {
        if (at("<!--")) return skipPast("-->", "comment");
        if (at("<?")) return skipPast("?>", "processing instruction");
        return false;
    }

    // Stops at the first thing that is neither blank, comment, processing instruction nor document
    // type, and still returns true at the end of the input; run then reports the missing root.
    bool prolog() {
        while (true) {
            skipBlanks();
            if (at("<!--") || at("<?")) {
                if (!misc()) return false;
                continue;
            }
            if (at("<!DOCTYPE")) {
                // A document type may only name its DTD; declarations of its own (entities above
                // all) are refused, so nothing is ever expanded.
                std::size_t e = s_.find_first_of("[>", pos_);
                if (e == std::string_view::npos) return bad("unterminated document type");
                if (s_[e] == '[')
                    return bad("the document type declares entities of its own, which are not read");
                pos_ = e + 1;
                continue;
            }
            return true;
        }
    }

    bool name(std::string& out) {
        std::size_t b = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        if (pos_ == b) return bad("a name was expected");
        out.assign(s_.substr(b, pos_ - b));
        return true;
    }

    // An attribute value up to its closing quote, references resolved.
    bool characters(char quote, std::string& out) {
        // The closing 0 makes this a C string, as find_first_of expects here.
        const char stops[] = {'<', '&', quote, 0};
        while (pos_ < s_.size() && s_[pos_] != quote) {
            std::size_t next = s_.find_first_of(stops, pos_);
            if (next == std::string_view::npos) next = s_.size();
            out.append(s_.substr(pos_, next - pos_));
            pos_ = next;
            if (pos_ >= s_.size() || s_[pos_] == quote) break;
            if (s_[pos_] == '<') return bad("'<' in an attribute value");
            if (!reference(out)) return false;
        }
        // Also reached when the input ends before the quote; startTag checks for that and reports
        // it.
        return true;
    }

    bool reference(std::string& out) {
        std::size_t semi = s_.find(';', pos_);
        // The limit refuses a stray '&' whose next ';' is far off. The longest plain code point,
        // "&#x10FFFF;", has its ';' 9 bytes after the '&', well within 12.
        if (semi == std::string_view::npos || semi - pos_ > 12) return bad("an unterminated reference");
        std::string_view ref = s_.substr(pos_ + 1, semi - pos_ - 1);
        pos_ = semi + 1;
        if (ref == "lt") return out += '<', true;
        if (ref == "gt") return out += '>', true;
        if (ref == "amp") return out += '&', true;
        if (ref == "quot") return out += '"', true;
        if (ref == "apos") return out += '\'', true;
        if (ref.starts_with('#')) {
            std::uint32_t cp = 0;
            const bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
            std::string_view digits = ref.substr(hex ? 2 : 1);
            // "&#x41;" leaves the digits "41", read in base 16 as 65, 'A'. Checking p against the
            // end refuses trailing junk such as "4g", and ec catches numbers too large for 32
            // bits.
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || cp == 0 ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return bad("an invalid character reference");
            appendUtf8(out, cp);
            return true;
        }
        return bad("the entity \"&" + std::string(ref) + ";\" is not one XML predefines");
    }

    // An element and everything in it, without recursion (depth is bounded all the same).
    bool element(XmlNode& root) {
        // Holds the open elements, innermost last. The pointers stay valid because only the
        // innermost element gains children: a growing vector moves its closed children, never a
        // node on the stack.
        std::vector<XmlNode*> stack;
        if (!startTag(root, stack)) return false;
        while (!stack.empty()) {
            // textInto cannot return a failure itself, so the node cap shows up here on the next
            // turn. Text is added only while an element is open, so that turn always comes.
            if (!why_.empty()) return false;  // a cap was reached while adding text
            if (pos_ >= s_.size()) return bad("the element <" + stack.back()->name + "> is not closed");
            if (s_[pos_] != '<' && s_[pos_] != '&') {
                std::size_t next = s_.find_first_of("<&", pos_);
                if (next == std::string_view::npos) next = s_.size();
                textInto(*stack.back()).append(s_.substr(pos_, next - pos_));
                pos_ = next;
                continue;
            }
            if (s_[pos_] == '&') {
                if (!reference(textInto(*stack.back()))) return false;
                continue;
            }
            if (at("<!--")) {
                if (!skipPast("-->", "comment")) return false;
                continue;
            }
            if (at("<?")) {
                if (!skipPast("?>", "processing instruction")) return false;
                continue;
            }
            if (at("<![CDATA[")) {
                std::size_t b = pos_ + 9;
                std::size_t e = s_.find("]]>", b);
                if (e == std::string_view::npos) return bad("unterminated CDATA section");
                // Copied as it stands: '&' and '<' are plain characters inside CDATA, so no
                // reference is resolved.
                textInto(*stack.back()).append(s_.substr(b, e - b));
                pos_ = e + 3;
                continue;
            }
            // Has to follow the comment and CDATA tests, whose marks also begin with "<!".
            if (at("<!")) return bad("a declaration inside an element");
            if (at("</")) {
                pos_ += 2;
                std::string n;
                if (!name(n)) return false;
                skipBlanks();
                if (pos_ >= s_.size() || s_[pos_] != '>') return bad("'>' expected");
                ++pos_;
                if (n != stack.back()->name) return bad("</" + n + "> closes <" + stack.back()->name + ">");
                stack.pop_back();
                continue;
            }
            // Counted before the node is created, so the tree never grows past the cap.
            if (!countNode()) return false;
            XmlNode& child = stack.back()->children.emplace_back();
            if (!startTag(child, stack)) return false;
        }
        return true;
    }

    bool countNode() {
        if (++nodes_ <= kMaxXmlNodes) return true;
        return bad("more than " + std::to_string(kMaxXmlNodes) +
                   " elements and texts, more than a notes document holds");
    }

    // Text goes on in the last child when that is already a text node, so "a&amp;b<!--x-->c"
    // becomes one node, "a&bc". Past the cap it hands out discard_, a scratch string outside the
    // tree, so that callers still have something to append to.
    std::string& textInto(XmlNode& parent) {
        if (parent.children.empty() || parent.children.back().kind != XmlNode::Kind::Text) {
            if (!countNode()) return discard_;
            XmlNode& t = parent.children.emplace_back();
            t.kind = XmlNode::Kind::Text;
        }
        return parent.children.back().text;
    }

    // Reads "<name attr='v' ...>" or "/>" into node; an open element goes on the stack.
    bool startTag(XmlNode& node, std::vector<XmlNode*>& stack) {
        ++pos_;  // '<'
        if (!name(node.name)) return false;
        // Names seen, once an element has more than a handful: each new one is checked in
        // constant time, where comparing with every earlier one would cost the square.
        std::unordered_set<std::string> seen;  // copies: the attributes' strings move as they grow
        while (true) {
            // Remembers where the last token ended: if skipBlanks does not move, two attributes
            // touch, as in a='1'b='2', and the tag is refused.
            const std::size_t before = pos_;
            skipBlanks();
            if (pos_ >= s_.size()) return bad("unterminated tag <" + node.name + ">");
            if (s_[pos_] == '>') {
                ++pos_;
                // The stack holds the ancestors only, so 256 open elements are accepted and a
                // 257th is refused. An element closed by "/>" is never pushed and is not checked.
                if (static_cast<int>(stack.size()) >= kMaxXmlDepth) return bad("elements nested too deeply");
                stack.push_back(&node);
                return true;
            }
            if (at("/>")) {
                pos_ += 2;
                return true;
            }
            if (pos_ == before) return bad("a blank was expected in <" + node.name + ">");
            std::string k, v;
            if (!name(k)) return false;
            skipBlanks();
            if (pos_ >= s_.size() || s_[pos_] != '=') return bad("'=' expected after " + k);
            ++pos_;
            skipBlanks();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
                return bad("a quoted value expected");
            const char quote = s_[pos_++];
            if (!characters(quote, v)) return false;
            if (pos_ >= s_.size()) return bad("unterminated attribute value");
            ++pos_;
            if (node.attributes.size() >= kMaxXmlAttributes)
                return bad("the element <" + node.name + "> has more than " +
                           std::to_string(kMaxXmlAttributes) + " attributes");
            bool twice = false;
            if (node.attributes.size() < kAttributesCheckedOneByOne) {
                twice = node.attribute(k) != nullptr;
            } else {
                // Runs once, at the 17th attribute: the 16 names found so far are copied in, and
                // from then on each accepted name is added below.
                if (seen.empty()) {
                    for (const auto& a : node.attributes) seen.insert(a.first);
                }
                twice = seen.contains(k);
            }
            if (twice) return bad("the attribute " + k + " is given twice");
            node.attributes.emplace_back(std::move(k), std::move(v));
            if (!seen.empty()) seen.insert(node.attributes.back().first);
        }
    }

    static constexpr std::size_t kAttributesCheckedOneByOne = 16;
    std::string_view s_;
    std::size_t pos_ = 0;
    // Starts at 1 because run creates the root without calling countNode.
    std::size_t nodes_ = 1;  // the root
    std::string why_;
    std::string discard_;
};

}  // namespace

std::string XmlNode::innerText() const {
    std::string out;
    appendInnerText(*this, out);
    return out;
}

// The nodes hold their own copies of names and text, so the document need only live until this
// returns. `error` is written on failure only and may be null.
std::optional<XmlNode> parseXml(std::string_view document, std::string* error) {
    return Parser(document).run(error);
}

}  // namespace quillet
