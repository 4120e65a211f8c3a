/*
 * Supplies the pieces that note importers assemble into an AttributedText: character and paragraph
 * attributes, marker characters, decoded bytes and dates. A list or checklist item takes two of
 * them, the marker characters and the paragraph attributes, and the caller has to put both in. The
 * base64 and date decoders return nothing as soon as the input breaks their rules, so no partial
 * value gets out. The text helpers treat a newline as the end of a paragraph, and they leave a
 * last line without one open for the caller. Nothing here keeps state between calls.
 */
#include "core/text/ImportedNote.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/text/Body.h"
#include "core/util/CivilDate.h"

namespace quillet::importtext {

namespace {

// Indexed by level - 1. The order must stay descending, because headingLevel returns the first
// entry that the size reaches.
constexpr std::array<double, 6> kHeadingSizes = {24, 20, 17, 15, 13, 12};
constexpr double kBodySize = 12;

// Succeeds only if all of s is the number: "" and "12x" fail, though the latter has already stored
// 12 in out.
bool parseInt(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

CharAttributes body() {
    return defaultCharAttributes();
}

CharAttributes monospaced() {
    CharAttributes a = body();
    a.fontName = "Courier";
    a.fontFamily = "Courier";
    return a;
}

bool isMonospaced(const CharAttributes& a) {
    const std::string& f = a.fontFamily.empty() ? a.fontName : a.fontFamily;
    for (std::string_view known : {"Courier", "Menlo", "Monaco", "monospace", "Consolas", "Source Code"}) {
        // Prefixes, so "Courier New" counts as "Courier". The comparison is case-sensitive.
        if (f.starts_with(known)) return true;
    }
    return f.find("Mono") != std::string::npos;
}

CharAttributes heading(int level) {
    CharAttributes a = body();
    // Keeps the table index in range: level 0 is treated as 1 and level 9 as 6.
    level = std::clamp(level, 1, 6);
    a.bold = true;
    a.fontSize = kHeadingSizes[static_cast<std::size_t>(level - 1)];
    return a;
}

int headingLevel(const CharAttributes& a) {
    if (!a.bold) return 0;
    // Level 6 is body-sized bold text: only the larger sizes say "heading".
    for (std::size_t i = 0; i + 1 < kHeadingSizes.size(); ++i) {
        // Half a point of tolerance: bold text at 16.6 misses 20 - 0.5 but reaches 17 - 0.5, so it
        // is level 3.
        if (a.fontSize >= kHeadingSizes[i] - 0.5) return static_cast<int>(i) + 1;
    }
    return a.fontSize > kBodySize + 0.5 ? 5 : 0;
}

std::u16string listMarker(bool ordered, int number) {
    if (!ordered) return u"\t\u2022\t";
    return u"\t" + fromUtf8(std::to_string(number)) + u".\t";
}

ParagraphAttributes checklistParagraph(int list, int level, bool checked) {
    // Built as an unordered item, so its numbering start is 1; then the bullet format is replaced
    // by the box.
    ParagraphAttributes p = listParagraph(list, level, false);
    p.listItem.markerFormat = "{box}";
    p.listItem.checked = checked;
    return p;
}

std::u16string checklistMarker(bool checked) {
    // The format has to be the one checklistParagraph sets, so that the characters and the
    // attributes describe the same marker.
    return u"\t" + listMarkerText("{box}", 1, checked) + u"\t";
}

ParagraphAttributes cellParagraph(int table, int row, int column) {
    ParagraphAttributes p;
    TableCell cell;
    cell.table = table;
    cell.row = row;
    cell.column = column;
    p.cells.push_back(cell);
    return p;
}

ParagraphAttributes listParagraph(int list, int level, bool ordered, int start) {
    ParagraphAttributes p;
    p.listItem.list = list;
    p.listItem.level = level;
    p.listItem.markerFormat = ordered ? "{decimal}." : "{disc}";
    p.listItem.start = ordered ? start : 1;
    p.headIndent = kIndentStep * (level + 1);
    p.firstLineHeadIndent = 0;
    // The marker text is tab, marker, tab. At level 1 the first tab leads to 54, where the marker
    // stands, and the second to 72, which is also headIndent, so wrapped lines align with the
    // item's text. The first line has to start at 0 for this.
    p.tabStops = {TabStop{kIndentStep * level + kIndentStep / 2, TabStop::Kind::Left},
                  TabStop{kIndentStep * (level + 1), TabStop::Kind::Left}};
    return p;
}

ParagraphAttributes quoteParagraph(int depth) {
    ParagraphAttributes p;
    p.headIndent = kIndentStep * depth;
    p.firstLineHeadIndent = kIndentStep * depth;
    return p;
}

std::optional<Bytes> decodeBase64(std::string_view s) {
    Bytes out;
    out.reserve(s.size() / 4 * 3);
    // Collects 6 bits per character and gives out a byte once 8 are there. "TWE=" gives 4D after
    // the second character (4 bits left) and 61 after the third (2 bits left). Older bits fall off
    // the top of the unsigned value, and the mask hides the rest.
    std::uint32_t acc = 0;
    int bits = 0, pad = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            return std::nullopt;
        if (pad) return std::nullopt;  // data after padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Six bits left over mean a lone last character, which cannot make a byte. Two or four are the
    // normal remainder of a short last group, so missing padding is accepted.
    if (bits >= 6 || pad > 2) return std::nullopt;
    return out;
}

bool isValidUtf8(std::string_view s) {
    // The qualifier is needed: the bare name would find this namespace's own function first.
    return quillet::isValidUtf8(ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

Date dateFromUnixSeconds(double seconds) {
    return Date{seconds - kSecondsFrom1970To2001};
}

std::optional<Date> parseIsoDate(std::string_view s) {
    s = trimmed(s);
    // YYYY-MM-DD
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!parseInt(s.substr(0, 4), year) || !parseInt(s.substr(5, 2), month) || !parseInt(s.substr(8, 2), day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    double fraction = 0;
    std::size_t i = 10;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        // Seconds may be left out ("2024-02-04 11:30", as notes applications write it).
        if (s.size() < i + 6 || s[i + 3] != ':') return std::nullopt;
        if (!parseInt(s.substr(i + 1, 2), hour) || !parseInt(s.substr(i + 4, 2), minute)) return std::nullopt;
        // Seconds count as present only after a second colon with room for two digits. "2024-02-04
        // 11:30" has 16 characters, so i moves from 10 to 16; with ":05" added it moves to 19.
        const bool seconds = s.size() >= i + 9 && s[i + 6] == ':';
        if (seconds && !parseInt(s.substr(i + 7, 2), second)) return std::nullopt;
        // Second 60 is let through for leap seconds; the sum below carries it into the next
        // minute.
        if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
        i += seconds ? 9 : 6;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 + 5 * 0.01. The
            // number of digits is not limited.
            double scale = 0.1;
            for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                fraction += (s[i] - '0') * scale;
        }
    }
    int offsetMinutes = 0;
    if (i < s.size()) {
        // Whatever follows the time must be a zone that reaches the end of the string; any other
        // rest makes the whole date malformed.
        if (s[i] == 'Z' && i + 1 == s.size()) {
            ++i;
        } else if ((s[i] == '+' || s[i] == '-') && s.size() == i + 6 && s[i + 3] == ':') {
            int oh, om;
            if (!parseInt(s.substr(i + 1, 2), oh) || !parseInt(s.substr(i + 4, 2), om)) return std::nullopt;
            // Minutes ahead of UTC, subtracted below: "1970-01-02T01:00:00+01:00" is 86400 + 3600
            // - 3600 = 86400 seconds.
            offsetMinutes = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
            i = s.size();
        } else {
            return std::nullopt;
        }
    }
    const double unix = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 +
                        minute * 60.0 + second + fraction - offsetMinutes * 60.0;
    return dateFromUnixSeconds(unix);
}

std::string_view trimmed(std::string_view s) {
    // Only the view shrinks, so the result points into the caller's characters and must not
    // outlive them.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace quillet::importtext

namespace quillet::importtext {

void appendLines(AttributedText& out, std::u16string_view s, const CharAttributes& attributes,
                 const ParagraphAttributes& paragraph) {
    while (!s.empty()) {
        std::size_t nl = s.find(u'\n');
        if (nl == std::u16string_view::npos) {
            // The rest has no newline, so its paragraph stays open and does not get `paragraph`
            // here: of "a\nb" only "a\n" gets it. A caller that wants it on the last line must end
            // that paragraph itself.
            out.append(s, attributes);
            return;
        }
        out.append(s.substr(0, nl + 1), attributes);
        out.endParagraphs(paragraph);
        s.remove_prefix(nl + 1);
    }
}

AttributedText withoutFinalNewline(AttributedText text) {
    if (text.empty() || text.text().back() != u'\n') return text;
    std::u16string chars = text.text();
    chars.pop_back();
    // The runs and attachments can be passed on as they are, since removing the last character
    // moves no earlier position.
    return AttributedText::fromParts(std::move(chars), text.characterRuns(), text.paragraphRuns(),
                                     text.attachments());
}

bool atParagraphStart(const AttributedText& text) {
    return text.empty() || text.text().back() == u'\n';
}

}  // namespace quillet::importtext
