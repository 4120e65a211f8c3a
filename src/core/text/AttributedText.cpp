/*
 * Builds styled text, looks things up in it and converts between UTF-16 and UTF-8. append and
 * appendAttachment extend the characters and character runs, while endParagraphs covers what was
 * added since the last paragraph run, so paragraph runs lag behind until it is called; fromParts
 * takes finished parts and evens out their runs instead. The lookups by position are binary
 * searches that need runs and attachments in text order, which both ways of building keep.
 * plainText derives the tab-separated table rows from the paragraph runs, and the list functions
 * turn a stored marker format into the marker shown.
 */
#include "core/text/AttributedText.h"

#include <algorithm>
#include <cassert>

#include "core/util/Utf8.h"

namespace quillet {

// Compares the data by content, not by pointer, so two separately loaded copies of a file are
// equal. Missing data equals only missing data, not an empty file.
bool Attachment::operator==(const Attachment& o) const {
    if (fileName != o.fileName || width != o.width || height != o.height || description != o.description ||
        markdownSource != o.markdownSource)
        return false;
    if (!data || !o.data) return !data && !o.data;
    return *data == *o.data;
}

// Empty text leaves both run lists empty, since append and endParagraphs return early; the lookups
// then answer with default attributes.
AttributedText::AttributedText(std::u16string text, const CharAttributes& attributes) {
    append(text, attributes);
    endParagraphs(ParagraphAttributes{});
}

void AttributedText::append(std::u16string_view s, const CharAttributes& attributes) {
    if (s.empty()) return;
    // Equal attributes extend the last run, which keeps neighbouring runs different. A new run
    // takes its start from text_.size(), so the characters must be added after it.
    if (!charRuns_.empty() && charRuns_.back().attributes == attributes) {
        charRuns_.back().length += s.size();
    } else {
        charRuns_.push_back(CharRun{text_.size(), s.size(), attributes});
    }
    text_.append(s);
}

void AttributedText::appendAttachment(Attachment a, const CharAttributes& attributes) {
    // The position is the length before the placeholder is appended, so this must come first.
    // Adding at the end also keeps attachments_ sorted for attachmentAt.
    attachments_.push_back(PlacedAttachment{text_.size(), std::move(a)});
    append(std::u16string_view(&kAttachmentCharacter, 1), attributes);
}

void AttributedText::endParagraphs(const ParagraphAttributes& attributes) {
    // The end of the last run marks where unset paragraphs begin: after "a\n" is set and "b\n"
    // appended, covered is 2 and the new run is {2, 2}. A second call with nothing added changes
    // nothing.
    std::size_t covered = paraRuns_.empty() ? 0 : paraRuns_.back().start + paraRuns_.back().length;
    if (covered >= text_.size()) return;
    if (!paraRuns_.empty() && paraRuns_.back().attributes == attributes) {
        paraRuns_.back().length += text_.size() - covered;
    } else {
        paraRuns_.push_back(ParagraphRun{covered, text_.size() - covered, attributes});
    }
}

// Turns ordered runs into gapless ones over [0, length), the earlier run winning an overlap. With
// length 10, runs A {2, 3} and B {4, 4} become default 0-2, A 2-5, B 5-8 and default 8-10.
template <typename Run>
static std::vector<Run> normaliseRuns(std::vector<Run> in, std::size_t length) {
    std::vector<Run> out;
    out.reserve(in.size() + 1);
    std::size_t covered = 0;
    auto add = [&](std::size_t start, std::size_t len, auto&& attrs) {
        if (len == 0) return;
        // The comparison comes before the forward, which may move the attributes away. Gap fillers
        // pass through here too, so a default gap merges with a default run beside it.
        if (!out.empty() && out.back().attributes == attrs) {
            out.back().length += len;
        } else {
            out.push_back(Run{start, len, std::forward<decltype(attrs)>(attrs)});
        }
        covered = start + len;
    };
    for (auto& r : in) {
        // A run starting past the end still has the gap before it filled, but only up to length;
        // the loop then stops at the break.
        if (r.start > covered) add(covered, std::min(r.start, length) - covered, decltype(r.attributes){});
        std::size_t start = std::max(r.start, covered);
        if (start >= length) break;
        std::size_t end = std::min(length, r.start + r.length);
        if (end > start) add(start, end - start, std::move(r.attributes));
    }
    if (covered < length) add(covered, length - covered, decltype(Run::attributes){});
    return out;
}

AttributedText AttributedText::fromParts(std::u16string text, std::vector<CharRun> charRuns,
                                         std::vector<ParagraphRun> paraRuns,
                                         std::vector<PlacedAttachment> attachments) {
    AttributedText t;
    // The text moves in first because both calls below measure t.text_.
    t.text_ = std::move(text);
    t.charRuns_ = normaliseRuns(std::move(charRuns), t.text_.size());
    t.paraRuns_ = normaliseRuns(std::move(paraRuns), t.text_.size());
    std::size_t next = 0;
    for (auto& a : attachments) {
        // next is one past the last attachment kept, so a duplicate or out-of-order position is
        // dropped and the list stays strictly ascending.
        if (a.position < next || a.position >= t.text_.size() || t.text_[a.position] != kAttachmentCharacter)
            continue;
        next = a.position + 1;
        t.attachments_.push_back(std::move(a));
    }
    return t;
}

// upper_bound finds the first run starting after pos, and the one before it holds pos: with starts
// 0, 5 and 9, position 5 gives the run at 5. The list must not be empty and its first run must
// start at or before pos.
template <typename Run>
static const Run& runAt(const std::vector<Run>& runs, std::size_t pos) {
    auto it = std::upper_bound(runs.begin(), runs.end(), pos,
                               [](std::size_t p, const Run& r) { return p < r.start; });
    assert(it != runs.begin());
    return *(it - 1);
}

const CharAttributes& AttributedText::characterAttributesAt(std::size_t pos) const {
    static const CharAttributes kDefault;
    if (charRuns_.empty() || pos >= text_.size()) return kDefault;
    return runAt(charRuns_, pos).attributes;
}

const ParagraphAttributes& AttributedText::paragraphAttributesAt(std::size_t pos) const {
    // Static, so the returned reference outlives the call. A reference into the runs, by contrast,
    // holds only until the text is built further.
    static const ParagraphAttributes kDefault;
    if (paraRuns_.empty()) return kDefault;
    const auto& run = runAt(paraRuns_, pos);
    // Text appended since the last endParagraphs lies beyond the final run, and runAt would still
    // return that run for it.
    if (pos >= run.start + run.length) return kDefault;
    return run.attributes;
}

// Null for a bare U+FFFC that came in through append, as only recorded positions count. The
// pointer leads into attachments_, so adding an attachment may invalidate it.
const Attachment* AttributedText::attachmentAt(std::size_t pos) const {
    auto it = std::lower_bound(attachments_.begin(), attachments_.end(), pos,
                               [](const PlacedAttachment& a, std::size_t p) { return a.position < p; });
    if (it == attachments_.end() || it->position != pos) return nullptr;
    return &it->attachment;
}

static bool isParagraphEnd(char16_t c) {
    return c == u'\n' || c == u'\u2029';
}

// Whether a paragraph in cells `p` followed by one in cells `q` ends a cell that another cell
// of the same row follows. The innermost table that q still sits in decides. A cell of the same
// row further left (the text of a later row's cell merged into one above) starts a new line, as
// the plain-text reader has it.
static bool cellContinuesRow(const std::vector<TableCell>& p, const std::vector<TableCell>& q) {
    // Walks from the innermost cell outwards. If p sits in table 2 inside row 0, column 0 of table
    // 1 and q in row 0, column 1 of table 1, depth 1 is skipped and depth 0 gives true: the nested
    // table's last paragraph also ends the outer cell.
    for (std::size_t d = p.size(); d-- > 0;) {
        if (d >= q.size() || q[d].table != p[d].table) continue;
        return q[d].row == p[d].row && q[d].column > p[d].column;
    }
    return false;
}

std::u16string AttributedText::plainText() const {
    std::u16string out = text_;
    // Looking at run ends is enough, because paragraphs in different cells have different
    // attributes and so never share a run. The last run has no follower and keeps its ending. One
    // unit replaces another, so positions still match text().
    for (std::size_t i = 0; i + 1 < paraRuns_.size(); ++i) {
        const auto& run = paraRuns_[i];
        if (run.attributes.cells.empty() || run.length == 0) continue;
        const std::size_t last = run.start + run.length - 1;
        if (last < out.size() && isParagraphEnd(out[last]) &&
            cellContinuesRow(run.attributes.cells, paraRuns_[i + 1].attributes.cells))
            out[last] = u'\t';
    }
    return out;
}

std::string AttributedText::plainUtf8() const {
    return toUtf8(plainText());
}

namespace {

struct MarkerName {
    std::string_view name;
    ListMarkerStyle style;
};
// Order matters where a style has two names: reading accepts both, but listMarkerFormat writes the
// first, so "box" must precede "check" and "lower-alpha" precede "lower-latin".
constexpr MarkerName kMarkerNames[] = {
    {"disc", ListMarkerStyle::Disc},
    {"circle", ListMarkerStyle::Circle},
    {"square", ListMarkerStyle::Square},
    {"hyphen", ListMarkerStyle::Hyphen},
    {"box", ListMarkerStyle::CheckBox},
    {"check", ListMarkerStyle::CheckBox},
    {"decimal", ListMarkerStyle::Decimal},
    {"lower-alpha", ListMarkerStyle::LowerAlpha},
    {"lower-latin", ListMarkerStyle::LowerAlpha},
    {"upper-alpha", ListMarkerStyle::UpperAlpha},
    {"upper-latin", ListMarkerStyle::UpperAlpha},
    {"lower-roman", ListMarkerStyle::LowerRoman},
    {"upper-roman", ListMarkerStyle::UpperRoman},
};

// Widens char by char, which is right for ASCII only; its callers pass digits and Latin letters.
// Text from a format goes through fromUtf8 instead.
std::u16string asciiToUtf16(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// Takes the largest value that still fits, with pairs such as "cm" as entries of their own, so the
// table must stay in descending order: 1994 gives m, cm, xc, iv. Zero or less gives an empty
// string.
std::string roman(int n, bool upper) {
    static constexpr std::pair<int, std::string_view> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (auto [value, digits] : kDigits) {
        for (; n >= value; n -= value) out += digits;
    }
    if (upper) {
        for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// 1 a … 26 z, 27 aa, as list numbering counts letters.
std::string letters(int n, bool upper) {
    std::string out;
    // There is no zero digit, hence n - 1 in both places: 28 gives 27 % 26 = 1, "b", then 27 / 26
    // = 1, "a", so "ab".
    for (; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
    return out;
}

std::string inBase(int n, int base, bool upper) {
    if (n < 0) return "-" + inBase(-n, base, upper);
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // Runs at least once so that 0 gives "0"; digits come out lowest first and go in at the front,
    // so 10 in base 8 becomes "12".
    do {
        out.insert(out.begin(), digits[n % base]);
        n /= base;
    } while (n > 0);
    return out;
}

}  // namespace

ListMarkerFormat parseListMarkerFormat(std::string_view format) {
    ListMarkerFormat f;
    const auto open = format.find('{');
    // Searched from the opening brace on, so a "}" before it is ordinary prefix text. Without an
    // opening brace, close becomes npos as well.
    const auto close = open == std::string_view::npos ? open : format.find('}', open);
    if (close == std::string_view::npos) {
        f.style = ListMarkerStyle::Other;
        // With no complete pair of braces the whole format becomes the prefix and the name stays
        // empty, so listMarkerText shows it as it stands.
        f.prefix = std::string(format);
        return f;
    }
    f.prefix = std::string(format.substr(0, open));
    f.name = std::string(format.substr(open + 1, close - open - 1));
    f.suffix = std::string(format.substr(close + 1));
    // Needed because a new ListMarkerFormat starts as Disc. The name is kept, and listMarkerText
    // uses it to tell the Other styles apart.
    f.style = ListMarkerStyle::Other;
    for (const auto& m : kMarkerNames) {
        if (m.name == f.name) {
            f.style = m.style;
            break;
        }
    }
    return f;
}

std::string listMarkerFormat(ListMarkerStyle style, std::string_view prefix, std::string_view suffix) {
    std::string_view name = "disc";
    for (const auto& m : kMarkerNames) {
        if (m.style == style) {
            name = m.name;
            break;
        }
    }
    std::string out(prefix);
    out += '{';
    out += name;
    out += '}';
    out += suffix;
    return out;
}

bool isOrderedListMarker(ListMarkerStyle style) {
    switch (style) {
        case ListMarkerStyle::Decimal:
        case ListMarkerStyle::LowerAlpha:
        case ListMarkerStyle::UpperAlpha:
        case ListMarkerStyle::LowerRoman:
        case ListMarkerStyle::UpperRoman:
            return true;
        default:
            return false;
    }
}

std::u16string listMarkerText(std::string_view format, int ordinal, bool checked) {
    const ListMarkerFormat f = parseListMarkerFormat(format);
    std::u16string marker;
    switch (f.style) {
        case ListMarkerStyle::Disc:
            marker = u"\u2022";
            break;
        case ListMarkerStyle::Circle:
            marker = u"\u25E6";
            break;
        case ListMarkerStyle::Square:
            marker = u"\u25AA";
            break;
        case ListMarkerStyle::Hyphen:
            marker = u"\u2043";
            break;
        case ListMarkerStyle::CheckBox:
            marker = checked ? u"\u2611" : u"\u2610";
            break;
        case ListMarkerStyle::Decimal:
            marker = asciiToUtf16(std::to_string(ordinal));
            break;
        case ListMarkerStyle::LowerAlpha:
        case ListMarkerStyle::UpperAlpha:
            // letters returns an empty string for 0 and below, so such ordinals are shown as plain
            // numbers.
            marker = asciiToUtf16(ordinal > 0 ? letters(ordinal, f.style == ListMarkerStyle::UpperAlpha)
                                              : std::to_string(ordinal));
            break;
        case ListMarkerStyle::LowerRoman:
        case ListMarkerStyle::UpperRoman:
            // Roman numerals stop at 3999; beyond, and at 0 or below, the number stands.
            marker = asciiToUtf16(ordinal > 0 && ordinal < 4000
                                      ? roman(ordinal, f.style == ListMarkerStyle::UpperRoman)
                                      : std::to_string(ordinal));
            break;
        // Names outside the enum are told apart here. An unknown name gets a bullet, while an
        // empty one adds no marker between prefix and suffix.
        case ListMarkerStyle::Other:
            if (f.name == "diamond")
                marker = u"\u25C6";
            else if (f.name == "octal")
                marker = asciiToUtf16(inBase(ordinal, 8, false));
            else if (f.name == "lower-hexadecimal" || f.name == "upper-hexadecimal")
                marker = asciiToUtf16(inBase(ordinal, 16, f.name[0] == 'u'));
            else if (!f.name.empty())
                marker = u"\u2022";
            break;
    }
    return fromUtf8(f.prefix) + marker + fromUtf8(f.suffix);
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
        // bound is tested before s[i + 1] is read, so a high surrogate at the very end falls to
        // the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes, four
    // bytes giving two at most.
    out.reserve(s.size());
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        }
        // A stray continuation byte or a lead of 0xF8 and above leaves len at 0 and fails here, as
        // does a sequence cut off by the end, before its bytes are read.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
        // reach.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Moves on by one byte, not len, so valid characters after a broken lead survive: E2
            // 82 41 gives U+FFFD, U+FFFD and "A".
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string fontFamilyFromPostScriptName(std::string_view name) {
    auto dash = name.rfind('-');
    if (dash != std::string_view::npos && dash > 0) name = name.substr(0, dash);
    // "ArialMT", "TimesNewRomanPSMT" are families with a vendor suffix.
    for (std::string_view suffix : {"PSMT", "MT"}) {
        // "PSMT" is tried first, since "MT" alone would leave "TimesNewRomanPS". The strict size
        // test keeps a name that is nothing but the suffix.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    return std::string(name);
}

}  // namespace quillet
