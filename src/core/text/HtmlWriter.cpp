/*
 * Turns styled text into one self-contained HTML page, with styles inline and attachments embedded
 * as base64 data URIs. writeHtml walks the text paragraph by paragraph: a StructureWriter first
 * closes and opens the tables, lists or code block around it, then the paragraph's own tag is
 * written, then paragraphContent writes its styled runs as spans. All of them append to the same
 * output string, so the order of the calls is the order of the markup. A run index is carried from
 * one paragraph to the next and moves forward only. The structure must be finished before the body
 * is closed.
 */
#include "core/text/HtmlWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quillet {
namespace {

// Quotes are escaped along with the angle brackets and ampersand, so the same function serves for
// element text and for attribute values in either kind of quote.
void escapeInto(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // The cast to unsigned matters: where char is signed, the bytes of multi-byte UTF-8
            // characters are negative and would count as control characters. Line feeds are
            // dropped here too, so the line breaks of the markup are appended directly.
            default:
                // Control characters other than tab have no place in HTML text.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
                out += c;
        }
    }
}

}  // namespace

std::string escapedHtml(std::string_view text) {
    std::string out;
    escapeInto(out, text);
    return out;
}

namespace {

// Each three bytes become four characters of six bits; a shorter tail is padded with '=' to a full
// group of four. Empty data gives an empty string.
std::string base64(const Bytes& data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, because the unsigned subtraction would wrap
    // around for fewer than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16 |
                          static_cast<std::uint32_t>(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left: its 8 bits fill two characters, the second padded with zero bits. The byte
    // 0x4D gives the indexes 19 and 16, so "TQ==".
    if (i + 1 == data.size()) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16 | static_cast<std::uint32_t>(data[i + 1])
                                                                          << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Decides whether a link gets an <a> at all: relative addresses and the listed schemes do, an
// empty address or another scheme does not. paragraphContent still writes the text of a refused
// link.
bool safeUrl(std::string_view url) {
    if (url.empty()) return false;
    std::size_t colon = url.find(':');
    // A colon after the first '/', '?' or '#' belongs to the path, query or fragment and starts no
    // scheme: in "a/b:c" the slash at 1 comes before the colon at 3, so the address is relative.
    std::size_t stop = url.find_first_of("/?#");
    if (colon == std::string_view::npos || (stop != std::string_view::npos && stop < colon))
        return true;  // relative
    std::string scheme;
    // Schemes ignore case, so ASCII capitals are lowered before the comparison: "HTTP" matches
    // "http".
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const char* ok : {"http", "https", "mailto", "ftp", "tel", "news"}) {
        if (scheme == ok) return true;
    }
    return false;
}

// Four significant digits without trailing zeros: 12.0 becomes "12" and 0.333333 becomes "0.3333".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// Components are clamped to 0..1 before scaling, so out-of-range values still give valid CSS. Red,
// green and blue become 0..255 (0.5 gives 128), while alpha stays a fraction, as rgba() expects.
std::string cssColor(const Color& c) {
    auto comp = [](double v) { return std::to_string(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return "rgba(" + comp(c.r) + "," + comp(c.g) + "," + comp(c.b) + "," + number(std::clamp(c.a, 0.0, 1.0)) +
           ")";
}

// Keeps just ASCII letters, digits, spaces, '-' and '_', since charStyle puts the name between
// single quotes inside a double-quoted attribute without escaping it. The result can be empty, and
// then no font-family is written.
std::string cssFontFamily(const CharAttributes& a) {
    std::string name = a.fontFamily.empty() ? fontFamilyFromPostScriptName(a.fontName) : a.fontFamily;
    std::string clean;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '-' || c == '_')
            clean += c;
    }
    return clean;
}

std::string charStyle(const CharAttributes& a) {
    std::string s;
    std::string family = cssFontFamily(a);
    if (!family.empty()) s += "font-family:'" + family + "';";
    s += "font-size:" + number(a.fontSize) + "pt;";
    if (a.bold) s += "font-weight:bold;";
    if (a.italic) s += "font-style:italic;";
    // Underline and strikethrough share one CSS property, so they are gathered into a single
    // value; each word brings a leading space and substr(1) removes the first.
    std::string deco;
    if (a.underline != UnderlineStyle::None) deco += " underline";
    if (a.strikethrough) deco += " line-through";
    if (!deco.empty()) s += "text-decoration:" + deco.substr(1) + ";";
    // The style and colour must follow text-decoration, because that shorthand resets both of
    // them.
    if (a.underline == UnderlineStyle::Double) s += "text-decoration-style:double;";
    if (a.underlineColor && a.underline != UnderlineStyle::None)
        s += "text-decoration-color:" + cssColor(*a.underlineColor) + ";";
    if (a.foreground) s += "color:" + cssColor(*a.foreground) + ";";
    if (a.background) s += "background-color:" + cssColor(*a.background) + ";";
    // An explicit baseline offset takes precedence over the plain super or sub position.
    if (a.baselineOffset != 0)
        s += "vertical-align:" + number(a.baselineOffset) + "pt;";
    else if (a.superscript > 0)
        s += "vertical-align:super;";
    else if (a.superscript < 0)
        s += "vertical-align:sub;";
    // Overrides the font-size written above, as the later declaration in a style wins: 12pt text
    // is shown at 9pt.
    if (a.superscript != 0) s += "font-size:" + number(a.fontSize * 0.75) + "pt;";
    if (a.hidden) s += "display:none;";
    return s;
}

// Zero indents and spacings are left out, and natural alignment writes nothing, so a plain
// paragraph gives an empty string and writeHtml omits the style attribute.
std::string paragraphStyle(const ParagraphAttributes& p) {
    std::string s;
    switch (p.alignment) {
        case TextAlignment::Left:
            s += "text-align:left;";
            break;
        case TextAlignment::Center:
            s += "text-align:center;";
            break;
        case TextAlignment::Right:
            s += "text-align:right;";
            break;
        case TextAlignment::Justified:
            s += "text-align:justify;";
            break;
        case TextAlignment::Natural:
            break;
    }
    // text-indent counts from the margin, so the first line is written as a difference: a head
    // indent of 36 with a first line at 18 gives margin-left:36pt and text-indent:-18pt, a hanging
    // indent.
    if (p.headIndent != 0) s += "margin-left:" + number(p.headIndent) + "pt;";
    if (p.firstLineHeadIndent != p.headIndent)
        s += "text-indent:" + number(p.firstLineHeadIndent - p.headIndent) + "pt;";
    if (p.tailIndent > 0) s += "margin-right:" + number(p.tailIndent) + "pt;";
    if (p.spacingBefore != 0) s += "margin-top:" + number(p.spacingBefore) + "pt;";
    if (p.spacingAfter != 0) s += "margin-bottom:" + number(p.spacingAfter) + "pt;";
    // A multiple is written without a unit, which CSS scales by the font size; it takes precedence
    // over the minimum height in points.
    if (p.lineHeightMultiple > 0)
        s += "line-height:" + number(p.lineHeightMultiple) + ";";
    else if (p.minimumLineHeight > 0)
        s += "line-height:" + number(p.minimumLineHeight) + "pt;";
    return s;
}

// Three outcomes: without data just the file name in brackets, for an image type an <img>, for
// other data a download link. In the last two the whole content goes into the page as base64, so
// no separate file is needed.
void attachmentHtml(std::string& out, const Attachment& a) {
    if (!a.data) {
        out += "[";
        escapeInto(out, a.fileName);
        out += "]";
        return;
    }
    std::string mime = mimeTypeOf(*a.data, a.fileName);
    if (mime.starts_with("image/")) {
        out += "<img src=\"data:" + mime + ";base64," + base64(*a.data) + "\" alt=\"";
        escapeInto(out, a.fileName);
        out += "\"";
        // Width and height are written together or not at all, which leaves the browser to use the
        // picture's own size when either is unknown.
        if (a.width > 0 && a.height > 0) {
            out += " width=\"" + number(a.width) + "\" height=\"" + number(a.height) + "\"";
        }
        out += ">";
        return;
    }
    out += "<a download=\"";
    escapeInto(out, a.fileName);
    out += "\" href=\"data:" + mime + ";base64," + base64(*a.data) + "\">";
    escapeInto(out, a.fileName.empty() ? std::string("attachment") : a.fileName);
    out += "</a>";
}

}  // namespace

// Judges by the leading bytes alone; the file name plays no part in the result. Unrecognised data
// becomes application/octet-stream, which attachmentHtml turns into a download link.
std::string mimeTypeOf(const Bytes& d, std::string_view fileName) {
    auto starts = [&](std::initializer_list<std::uint8_t> sig) {
        // The size is compared first, so data shorter than the signature, even empty data, is not
        // read past its end.
        return d.size() >= sig.size() && std::equal(sig.begin(), sig.end(), d.begin());
    };
    if (starts({0x89, 'P', 'N', 'G'})) return "image/png";
    if (starts({0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (starts({'G', 'I', 'F', '8'})) return "image/gif";
    if (starts({'I', 'I', '*', 0}) || starts({'M', 'M', 0, '*'})) return "image/tiff";
    // RIFF is a container for several formats, so the kind at offset 8 must match too; its 4 bytes
    // need at least 12 bytes of data.
    if (d.size() >= 12 && starts({'R', 'I', 'F', 'F'}) && std::memcmp(d.data() + 8, "WEBP", 4) == 0)
        return "image/webp";
    if (starts({'%', 'P', 'D', 'F'})) return "application/pdf";
    (void)fileName;
    return "application/octet-stream";
}

namespace {

// The characters of one paragraph, from `from` to `end`, as styled spans.
void paragraphContent(std::string& out, const AttributedText& text, const LinkRewriter& rewrite,
                      std::size_t from, std::size_t end, std::size_t& ri) {
    // ri belongs to the caller and is never moved back, so paragraphs must come in text order. It
    // stays on a run that goes on past this paragraph, since the next one needs it again.
    const std::u16string& s = text.text();
    const auto& runs = text.characterRuns();
    std::size_t pos = from;
    while (pos < end) {
        while (ri < runs.size() && runs[ri].start + runs[ri].length <= pos) ++ri;
        if (ri >= runs.size()) break;
        const CharAttributes& a = runs[ri].attributes;
        // A run may cross a paragraph's end. It is cut there and its span is opened anew in the
        // next paragraph, which keeps the tags properly nested.
        std::size_t segEnd = std::min(end, runs[ri].start + runs[ri].length);
        std::string href = a.link;
        // The rewriter may replace the address, and an empty answer keeps the original. The scheme
        // check comes afterwards, so it applies to the address that is actually written.
        if (rewrite && !href.empty()) {
            if (std::string changed = rewrite(href); !changed.empty()) href = std::move(changed);
        }
        bool link = safeUrl(href);
        if (link) {
            out += "<a href=\"";
            escapeInto(out, href);
            if (!a.linkTitle.empty()) {
                out += "\" title=\"";
                escapeInto(out, a.linkTitle);
            }
            out += "\">";
        }
        out += "<span style=\"" + charStyle(a) + "\">";
        // chunk marks the first character not yet written. Plain text is gathered and converted to
        // UTF-8 in one piece, broken off just where a line separator or an attachment needs markup
        // of its own.
        std::size_t chunk = pos;
        auto flush = [&](std::size_t upto) {
            if (upto > chunk) escapeInto(out, toUtf8(std::u16string_view(s).substr(chunk, upto - chunk)));
        };
        for (std::size_t k = pos; k < segEnd; ++k) {
            char16_t c = s[k];
            if (c == u'\u2028') {
                flush(k);
                out += "<br>";
                chunk = k + 1;
            } else if (c == kAttachmentCharacter) {
                // Without an attachment at this position the character stays in the pending chunk
                // and is written as ordinary text.
                if (const Attachment* att = text.attachmentAt(k)) {
                    flush(k);
                    attachmentHtml(out, *att);
                    chunk = k + 1;
                }
            }
        }
        flush(segEnd);
        out += "</span>";
        if (link) out += "</a>";
        pos = segEnd;
    }
}

// Where an item's text begins after the marker the model keeps before it ("\t3.\t").
std::size_t afterMarker(const std::u16string& s, std::size_t from, std::size_t end) {
    // Text that does not begin with a tab has no marker. For "\t3.\t" the closing tab is at offset
    // 3 and the result is from + 4. If no second tab comes within 17 characters, nothing is
    // skipped and the text is kept whole.
    if (from >= end || s[from] != u'\t') return from;
    for (std::size_t k = from + 1; k < end && k <= from + 17; ++k)
        if (s[k] == u'\t') return k + 1;
    return from;
}

std::string cellStyle(const TableCell& c) {
    std::string style;
    const auto border = [&](const char* side, const CellBorder& b) {
        if (b.width <= 0) return;
        style += std::string("border-") + side + ":" + number(b.width) + "pt solid " +
                 (b.color ? cssColor(*b.color) : std::string("black")) + ";";
    };
    border("left", c.left);
    border("top", c.top);
    border("right", c.right);
    border("bottom", c.bottom);
    // CSS reads four padding values as top, right, bottom, left.
    if (c.padding != Edges{})
        style += "padding:" + number(c.padding.top) + "pt " + number(c.padding.right) + "pt " +
                 number(c.padding.bottom) + "pt " + number(c.padding.left) + "pt;";
    if (c.background) style += "background-color:" + cssColor(*c.background) + ";";
    if (c.verticalAlignment == VerticalAlignment::Middle) style += "vertical-align:middle;";
    if (c.verticalAlignment == VerticalAlignment::Bottom) style += "vertical-align:bottom;";
    if (c.width > 0) style += "width:" + number(c.width) + (c.widthInPercent ? "%;" : "pt;");
    return style;
}

// The list tag of a marker format, with its kind and start: <ul>, <ol type="a" start="4">.
std::string listOpening(const ListItem& item) {
    const ListMarkerFormat f = parseListMarkerFormat(item.markerFormat);
    // Check box lists hide the bullet, because enterList writes an input element in its place.
    if (!isOrderedListMarker(f.style)) {
        if (f.style == ListMarkerStyle::Circle) return "<ul style=\"list-style-type:circle\">";
        if (f.style == ListMarkerStyle::Square) return "<ul style=\"list-style-type:square\">";
        if (f.style == ListMarkerStyle::CheckBox) return "<ul style=\"list-style-type:none\">";
        return "<ul>";
    }
    std::string tag = "<ol";
    if (f.style == ListMarkerStyle::LowerAlpha) tag += " type=\"a\"";
    if (f.style == ListMarkerStyle::UpperAlpha) tag += " type=\"A\"";
    if (f.style == ListMarkerStyle::LowerRoman) tag += " type=\"i\"";
    if (f.style == ListMarkerStyle::UpperRoman) tag += " type=\"I\"";
    // HTML numbering begins at 1 by itself, so the attribute is needed only for another start.
    if (item.start != 1) tag += " start=\"" + std::to_string(item.start) + "\"";
    return tag + ">";
}

// Tables, lists and code blocks open around the paragraphs as the text goes: each kind keeps
// what is open so that the next paragraph closes only what it leaves.
class StructureWriter {
  public:
    explicit StructureWriter(std::string& out) : out_(out) {}

    // Call once for each paragraph, in order and before its own tag is written. Cells are settled
    // first, since lists and code blocks live inside them. A list item takes precedence over the
    // code block flag.
    void paragraph(const ParagraphAttributes& p) {
        enterCells(p.cells);
        // A list, a code block, or neither, within the innermost cell.
        if (p.listItem.list > 0) {
            endCode();
            enterList(p.listItem);
        } else {
            endLists();
            if (p.codeBlock) {
                if (!inCode_) {
                    out_ += "<pre><code";
                    if (!p.codeLanguage.empty()) {
                        out_ += " class=\"language-";
                        escapeInto(out_, p.codeLanguage);
                        out_ += "\"";
                    }
                    out_ += ">";
                    inCode_ = true;
                } else {
                    // The block is already open, so this separates two code lines; writeHtml adds
                    // no line break of its own for code. The language class comes from the
                    // paragraph that opened the block.
                    out_ += "\n";
                }
            } else {
                endCode();
            }
        }
    }

    bool inCode() const { return inCode_; }

    // Closes what is still open, from the inside out. It is to be called after the last
    // paragraph's content.
    void finish() {
        endCode();
        endLists();
        while (!tables_.empty()) closeTable();
    }

  private:
    struct OpenTable {
        int id = 0;
        int row = 0;
        int column = 0;
    };

    // Compares the open cells with the wanted ones from the outermost inwards; same ends as the
    // number of levels that agree in table, row and column. Deeper levels are closed, changed or
    // opened.
    void enterCells(const std::vector<TableCell>& cells) {
        std::size_t same = 0;
        while (same < tables_.size() && same < cells.size() && tables_[same].id == cells[same].table &&
               tables_[same].row == cells[same].row && tables_[same].column == cells[same].column)
            ++same;
        // Still in the same cell, so an open list or code block may go on.
        if (same == tables_.size() && same == cells.size()) return;
        endCode();
        endLists();
        // The first differing level is the same table at another cell, so that table stays open
        // and only tables nested in it are closed. From table 1 at row 0, column 0 to row 0,
        // column 1, this writes </td> and a new <td>; a move to row 1 also ends the row.
        const bool otherCell =
            same < tables_.size() && same < cells.size() && tables_[same].id == cells[same].table;
        while (tables_.size() > (otherCell ? same + 1 : same)) closeTable();
        if (otherCell) {
            OpenTable& t = tables_[same];
            out_ += "</td>";
            if (t.row != cells[same].row) out_ += "</tr>\n<tr>";
            openCell(cells[same]);
            t.row = cells[same].row;
            t.column = cells[same].column;
            ++same;
        }
        // Each remaining level is a new table, opened inside the cell of the level before it.
        for (std::size_t d = same; d < cells.size(); ++d) {
            out_ += "<table style=\"border-collapse:collapse\">\n<tr>";
            openCell(cells[d]);
            tables_.push_back(OpenTable{cells[d].table, cells[d].row, cells[d].column});
        }
    }

    void openCell(const TableCell& c) {
        out_ += "<td";
        if (c.rowSpan > 1) out_ += " rowspan=\"" + std::to_string(c.rowSpan) + "\"";
        if (c.columnSpan > 1) out_ += " colspan=\"" + std::to_string(c.columnSpan) + "\"";
        const std::string style = cellStyle(c);
        if (!style.empty()) out_ += " style=\"" + style + "\"";
        out_ += ">";
        // Lists and code inside a cell begin afresh.
        listDepthAtCell_.push_back(lists_.size());
    }

    void closeTable() {
        endCode();
        endLists();
        out_ += "</td></tr>\n</table>\n";
        tables_.pop_back();
        if (!listDepthAtCell_.empty()) listDepthAtCell_.pop_back();
    }

    void enterList(const ListItem& item) {
        // Close what this item is not in: another list, deeper levels, a level of another look.
        const std::size_t floor = listDepthAtCell_.empty() ? 0 : listDepthAtCell_.back();
        // After this loop the innermost open list is either this item's own level, a shallower
        // level of the same list, or none above the floor.
        while (lists_.size() > floor &&
               (lists_.back().list != item.list || lists_.back().level > item.level ||
                (lists_.back().level == item.level && lists_.back().markerFormat != item.markerFormat)))
            closeList();
        // Same level: the previous item ends and the next begins in the same list. A return from
        // level 1 to level 0 first closes the inner list above, then comes here.
        if (lists_.size() > floor && lists_.back().level == item.level) {
            out_ += "</li>\n";
        } else {
            // A deeper level opens inside the item before it, which stays open.
            out_ += listOpening(item) + "\n";
            lists_.push_back(item);
        }
        out_ += "<li>";
        if (parseListMarkerFormat(item.markerFormat).style == ListMarkerStyle::CheckBox)
            out_ += item.checked ? "<input type=\"checkbox\" disabled checked> "
                                 : "<input type=\"checkbox\" disabled> ";
    }

    void closeList() {
        out_ += "</li>\n";
        // The closing tag is chosen from the format stored when the list was opened, so it matches
        // what listOpening wrote.
        out_ += isOrderedListMarker(parseListMarkerFormat(lists_.back().markerFormat).style) ? "</ol>\n"
                                                                                             : "</ul>\n";
        lists_.pop_back();
    }

    void endLists() {
        const std::size_t floor = listDepthAtCell_.empty() ? 0 : listDepthAtCell_.back();
        while (lists_.size() > floor) closeList();
    }

    void endCode() {
        // Makes the call harmless when no block is open, so callers need not check.
        if (!inCode_) return;
        out_ += "</code></pre>\n";
        inCode_ = false;
    }

    std::string& out_;
    std::vector<OpenTable> tables_;
    std::vector<ListItem> lists_;
    std::vector<std::size_t> listDepthAtCell_;
    bool inCode_ = false;
};

}  // namespace

std::string writeHtml(const AttributedText& text, std::string_view title, const LinkRewriter& rewrite) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    escapeInto(out, title);
    // The zero margin leaves paragraph spacing to the inline styles, and pre-wrap keeps tabs and
    // repeated spaces, which HTML would otherwise collapse.
    out += "</title>\n<style>p{margin:0;white-space:pre-wrap}td p,li p{margin:0}</style>\n</head>\n<body>\n";
    const std::u16string& s = text.text();
    std::size_t ri = 0;
    std::size_t i = 0;
    StructureWriter structure(out);
    while (i < s.size()) {
        std::size_t end = s.find(u'\n', i);
        if (end == std::u16string::npos) end = s.size();
        const ParagraphAttributes& p = text.paragraphAttributesAt(i);
        structure.paragraph(p);
        if (structure.inCode()) {
            // Code keeps its lines as they are, in the code's own element.
            paragraphContent(out, text, rewrite, i, end, ri);
            i = end + 1;
            continue;
        }
        std::size_t from = i;
        // The list element draws its own marker, so the one kept in the text is skipped; otherwise
        // the item would show two.
        if (p.listItem.list > 0) from = afterMarker(s, i, end);
        // Level 0 or below is a plain paragraph, and levels above 6 become h6, the deepest heading
        // HTML has.
        const int heading = std::clamp(p.headingLevel, 0, 6);
        const std::string tag = heading > 0 ? "h" + std::to_string(heading) : std::string("p");
        std::string style = paragraphStyle(p);
        // In a list the list places the item; its own indents would place it twice.
        if (p.listItem.list > 0)
            style = paragraphStyle([&] {
                ParagraphAttributes q = p;
                // With both indents zero, paragraphStyle writes neither margin-left nor
                // text-indent; alignment and spacing remain.
                q.headIndent = q.firstLineHeadIndent = 0;
                return q;
            }());
        out += "<" + tag;
        // A paragraph's own direction; a natural one is left to the reader (and its text).
        if (p.baseWritingDirection == WritingDirection::RightToLeft) out += " dir=\"rtl\"";
        if (p.baseWritingDirection == WritingDirection::LeftToRight) out += " dir=\"ltr\"";
        out += style.empty() ? ">" : " style=\"" + style + "\">";
        // An empty element would collapse to no height, so a break keeps the blank line visible.
        // This also holds for a list item with nothing after its marker.
        if (end == from) out += "<br>";
        paragraphContent(out, text, rewrite, from, end, ri);
        out += "</" + tag + ">";
        if (p.listItem.list == 0) out += "\n";
        // Steps over the line feed. For the last paragraph without one, i passes the size and the
        // loop ends; a final line feed adds no extra empty paragraph.
        i = end + 1;
    }
    structure.finish();
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace quillet
