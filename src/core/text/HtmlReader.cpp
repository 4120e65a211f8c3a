/*
 * Turns an HTML page, or the similar markup of an Evernote note, into styled text in one forward
 * pass. Reader::run cuts the input into text and tags; open and close keep stacks of elements,
 * styles, lists and tables, and text goes to out_ in the style on top. endParagraph writes each
 * newline and gives the paragraph the attributes those stacks call for at that moment. List
 * markers and blanks are held back until something follows them. Links to other notes are noted as
 * ranges and put in last, when the whole text is known.
 */
#include "core/text/HtmlReader.h"
#include "core/util/PercentEncoding.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace quillet {

namespace {

using namespace importtext;

// Bounds open_ and styles_ against deeply nested input. A tag beyond it is not pushed, but its
// text is still read, in the innermost style there is.
constexpr int kMaxNesting = 512;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

// Goes through UTF-16 because toUtf8 takes that: 0x1F600 becomes D83D DE00. cp must be at most
// 0x10FFFF and no surrogate, which decodeEntities sees to.
void appendUtf8(std::string& out, std::uint32_t cp) {
    std::u16string u;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        u += static_cast<char16_t>(0xD800 + (cp >> 10));
        u += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        u += static_cast<char16_t>(cp);
    }
    out += toUtf8(u);
}

// Character references: numeric ones and the named ones pages use most.
std::string decodeEntities(std::string_view s) {
    // Names are matched in their exact case. std::less<> lets find take a string_view without
    // building a string for each lookup.
    static const std::map<std::string, std::uint32_t, std::less<>> kNamed = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
        {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},  {"middot", 0xB7},
        {"euro", 0x20AC},  {"deg", 0xB0},     {"times", 0xD7},   {"shy", 0xAD},     {"eacute", 0xE9},
        {"egrave", 0xE8},  {"agrave", 0xE0},  {"uuml", 0xFC},    {"ouml", 0xF6},    {"auml", 0xE4},
        {"szlig", 0xDF},   {"ccedil", 0xE7},
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        std::size_t semi = s.find(';', i);
        // A reference must end within ten characters of its '&', which leaves up to nine for the
        // name or number. Otherwise the '&' is plain text, and a semicolon far off in the sentence
        // is not taken for its end.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string_view ref = s.substr(i + 1, semi - i - 1);
        std::uint32_t cp = 0;
        if (ref.starts_with('#')) {
            const bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
            std::string_view d = ref.substr(hex ? 2 : 1);
            auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), cp, hex ? 16 : 10);
            // The digits have to fill the whole reference. "&#8212;" gives 0x2014, while "&#12a;",
            // "&#x;" and a number too large for cp give 0 and stay as written.
            if (d.empty() || ec != std::errc() || p != d.data() + d.size()) cp = 0;
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if (auto it = kNamed.find(ref); it != kNamed.end()) {
            cp = it->second;
        }
        // Writes just the '&' and leaves i alone, so the rest of an unknown reference is copied as
        // ordinary text: "&foo;" comes out unchanged.
        if (cp == 0) {
            out += '&';
            continue;
        }
        appendUtf8(out, cp);
        // The loop's own step then moves past the semicolon.
        i = semi;
    }
    return out;
}

struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    bool selfClosing = false;
    std::map<std::string, std::string> attributes;  // names lower case, values decoded
};

// Reads a tag starting at s[pos] == '<'; pos ends after its '>'.
bool readTag(std::string_view s, std::size_t& pos, Tag& tag) {
    // pos moves only on success, so that run can write the '<' as text and go on right after it.
    // tag must be new, since its two flags are set here but not cleared.
    std::size_t i = pos + 1;
    if (i < s.size() && s[i] == '/') {
        tag.closing = true;
        ++i;
    }
    std::size_t b = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == ':'))
        ++i;
    // No name follows, as in "a < b", so this is no tag.
    if (i == b) return false;
    tag.name = lower(s.substr(b, i - b));
    while (i < s.size() && s[i] != '>') {
        // Counts wherever it stands between attributes, so "<br/>" and "<br / >" are both
        // self-closing.
        if (s[i] == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        std::size_t kb = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '=' &&
               s[i] != '>' && s[i] != '/')
            ++i;
        std::string k = lower(s.substr(kb, i - kb));
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::string v;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const char q = s[i++];
                // A quoted value may hold '>' without ending the tag. If the quote is not closed,
                // the whole thing is no tag.
                std::size_t e = s.find(q, i);
                if (e == std::string_view::npos) return false;
                v = decodeEntities(s.substr(i, e - i));
                i = e + 1;
            } else {
                // Unquoted values end at a blank or '>', not at '/', so that href=a/b keeps its
                // path.
                std::size_t vb = i;
                while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') ++i;
                v = decodeEntities(s.substr(vb, i - vb));
            }
        }
        // An attribute without a value is kept with an empty one. Of two with the same name the
        // first wins, as emplace does not overwrite. A stray '=' has an empty name and is dropped
        // along with its value.
        if (!k.empty()) tag.attributes.emplace(std::move(k), std::move(v));
    }
    if (i >= s.size()) return false;
    pos = i + 1;
    return true;
}

// Works on the first 12 characters, enough for the schemes listed. A colon counts as the end of a
// scheme only when no '/', '?' or '#' comes before it: "a/b:c" is relative, whereas
// "data:text/html" has a scheme that is not listed and is refused.
bool isSafeLink(std::string_view url) {
    std::string l = lower(url.substr(0, 12));
    std::size_t colon = l.find(':');
    std::size_t slash = l.find_first_of("/?#");
    if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) return true;  // relative
    for (std::string_view scheme : {"http:", "https:", "mailto:", "ftp:", "tel:", "news:"}) {
        if (l.starts_with(scheme)) return true;
    }
    return false;
}

// Understands "#rrggbb" and nothing else: "#ff8000" gives red 1, green 128/255 and blue 0. Names,
// rgb() and the three-digit form give no color.
std::optional<Color> parseColor(std::string_view v) {
    v = trimmed(v);
    if (v.size() == 7 && v[0] == '#') {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(v.data() + 1, v.data() + 7, value, 16);
        if (ec != std::errc() || p != v.data() + 7) return std::nullopt;
        return Color{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                     1};
    }
    return std::nullopt;
}

// What one open element passes on. open copies the parent's Style and changes the copy, so
// inheritance is that copy and closing an element only has to pop it.
struct Style {
    CharAttributes chars;
    bool pre = false;
    // 1 to 6 inside a heading element, 0 elsewhere.
    int heading = 0;
    std::string codeLanguage;
    std::optional<std::size_t> noteLinkFrom;  // inside a link to a note, where its text began
    // The paragraphs' base writing direction: dir="rtl", "ltr" or "auto", inherited as in HTML.
    WritingDirection direction = WritingDirection::Natural;
};

// The inline CSS properties of a style attribute that styled text can hold.
void applyCss(std::string_view css, CharAttributes& a) {
    // Takes one declaration per round and cuts it off css first, so that skipping one without a
    // colon still moves on. Later declarations override earlier ones.
    while (!css.empty()) {
        std::size_t semi = css.find(';');
        std::string_view decl = css.substr(0, semi);
        css = semi == std::string_view::npos ? std::string_view() : css.substr(semi + 1);
        std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string k = lower(trimmed(decl.substr(0, colon)));
        std::string v = lower(trimmed(decl.substr(colon + 1)));
        // Strings of three digits compare like the numbers they hold, so "700" is bold and "400"
        // is not. Other values turn bold off, which lets a span inside <b> be light again.
        if (k == "font-weight") a.bold = v == "bold" || v == "bolder" || (v.size() == 3 && v >= "600");
        if (k == "font-style") a.italic = v == "italic" || v == "oblique";
        if (k == "text-decoration" || k == "text-decoration-line") {
            // These only switch lines on; "none" leaves an inherited underline in place.
            if (v.find("underline") != std::string::npos) a.underline = UnderlineStyle::Single;
            if (v.find("line-through") != std::string::npos) a.strikethrough = true;
        }
        if (k == "color") a.foreground = parseColor(v);
        if (k == "background-color" || k == "background") a.background = parseColor(v);
        if (k == "font-family" && v.find("mono") != std::string::npos) {
            a.fontName = monospaced().fontName;
            a.fontFamily = monospaced().fontFamily;
        }
        if (k == "font-size") {
            double size = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
            std::string_view unit(p, static_cast<std::size_t>(v.data() + v.size() - p));
            // 16px gives 12 points, and 1.5em inside 12-point text gives 18. Words such as "large"
            // do not parse and leave the size as it was.
            if (ec == std::errc() && size > 0 && size < 500)
                a.fontSize = unit == "px" ? size * 0.75 : unit == "em" ? a.fontSize * size : size;
        }
    }
}

// Where "</name" starts, in any case, without copying the rest of the page; npos when nowhere.
std::size_t findClosingTag(std::string_view s, std::string_view name) {
    // name must be in lower case, as only the page's letters are folded.
    for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 2)) {
        // Later matches have even less text behind them, so the search can stop here.
        if (s.size() - i - 2 < name.size()) return std::string::npos;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            const char c = s[i + 2 + k];
            same = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) == name[k];
        }
        if (same) return i;
    }
    return std::string::npos;
}

// Holds the state of one pass over a page; use a new one for each page. styles_ has one entry more
// than open_: the base style from the constructor stays at the bottom, so styles_.back() can be
// read at any time. The options and the result are held by reference and must outlive the reader.
class Reader {
  public:
    Reader(const HtmlReadOptions& options, HtmlReadResult& result)
        : options_(options), load_(options.loadResource), result_(result) {
        Style base;
        base.chars = body();
        styles_.push_back(std::move(base));
    }

    void run(std::string_view s) {
        std::size_t pos = 0;
        while (pos < s.size()) {
            if (s[pos] != '<') {
                std::size_t next = s.find('<', pos);
                if (next == std::string_view::npos) next = s.size();
                // References are decoded after the text has been cut at '<', so "&lt;" cannot
                // start a tag.
                text(decodeEntities(s.substr(pos, next - pos)));
                pos = next;
                continue;
            }
            if (s.substr(pos).starts_with("<!--")) {
                // A comment without an end swallows the rest of the page.
                std::size_t e = s.find("-->", pos + 4);
                pos = e == std::string_view::npos ? s.size() : e + 3;
                continue;
            }
            if (s.substr(pos).starts_with("<!") || s.substr(pos).starts_with("<?")) {
                std::size_t e = s.find('>', pos);
                pos = e == std::string_view::npos ? s.size() : e + 1;
                continue;
            }
            Tag tag;
            // Kept so that a '<' that starts no tag is written as text and reading resumes one
            // character later.
            std::size_t at = pos;
            if (!readTag(s, pos, tag)) {
                text("<");
                pos = at + 1;
                continue;
            }
            if (!tag.closing && isRawContent(tag.name)) {
                // Nothing inside these is text: skip to the closing tag.
                const std::size_t e = findClosingTag(s.substr(pos), tag.name);
                std::string_view content = e == std::string::npos ? s.substr(pos) : s.substr(pos, e);
                // The first title that is not empty wins.
                if (tag.name == "title" && result_.note.title.empty())
                    result_.note.title = std::string(trimmed(decodeEntities(content)));
                // e counts from pos, so pos + e is where the closing tag begins; its '>' is looked
                // for from there. The element was not pushed, so close must not see this tag.
                pos = e == std::string::npos ? s.size() : s.find('>', pos + e);
                pos = pos == std::string_view::npos ? s.size() : pos + 1;
                continue;
            }
            tag.closing ? close(tag.name) : open(tag);
        }
        // A page may stop without closing its elements; the last line still needs its newline and
        // attributes.
        endParagraph();
    }

    // Moves the text out, so call it once, after run. noteLinks_ stays behind for withNoteLinks.
    AttributedText take() { return withoutFinalNewline(std::move(out_)); }

  private:
    static bool isRawContent(const std::string& n) {
        return n == "script" || n == "style" || n == "title" || n == "noscript" || n == "template" ||
               n == "iframe" || n == "object" || n == "svg" || n == "math" || n == "textarea" ||
               n == "select" || n == "en-crypt";
    }
    // Both the opening and the closing tag of these end the paragraph in progress.
    static bool isBlock(const std::string& n) {
        static constexpr const char* kBlocks[] = {
            "p",       "div",    "h1",      "h2",         "h3",         "h4", "h5",     "h6",
            "li",      "ul",     "ol",      "blockquote", "pre",        "tr", "table",  "section",
            "article", "header", "footer",  "dd",         "dt",         "dl", "figure", "main",
            "nav",     "aside",  "address", "body",       "figcaption", "td", "th",     "en-note"};
        return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* b) { return n == b; });
    }
    // These have no closing tag. If pushed, they would stay open, with their style, until a parent
    // closed.
    static bool isVoid(const std::string& n) {
        return n == "br" || n == "img" || n == "hr" || n == "meta" || n == "link" || n == "input" ||
               n == "wbr" || n == "col" || n == "area" || n == "base" || n == "source";
    }

    // Elements that write something themselves return early. For the rest, a block ends the
    // paragraph before the new style and list or table state apply, since endParagraph reads that
    // state. The element is pushed last.
    void open(const Tag& tag) {
        const std::string& n = tag.name;
        if (n == "br") {
            // Forced, so that two breaks in a row leave an empty line.
            endParagraph(true);
            return;
        }
        if (n == "hr") {
            endParagraph();
            out_.append(u"\u2014\u2014\u2014\n", body());
            out_.endParagraphs(paragraph());
            return;
        }
        if (n == "img") {
            image(tag);
            return;
        }
        if (n == "en-media") {
            media(tag);
            return;
        }
        if (n == "en-todo") {
            // Evernote's check box: the paragraph it starts is a checklist item.
            auto checked = tag.attributes.find("checked");
            const bool ticked = checked != tag.attributes.end() && lower(checked->second) == "true";
            if (pendingItem_) {  // the first thing in a list item: the item is a checklist item
                todo_ = ticked;
                return;
            }
            if (lineHasText_) endParagraph();
            // Takes a new list number unless the paragraph before was a to-do as well. Two to-dos
            // in a row thus share one checklist, while one after ordinary text begins another.
            if (!todoOpen_) ++listCount_;
            todoList_ = listCount_;
            todo_ = ticked;
            out_.append(checklistMarker(ticked), body());
            lineHasText_ = true;
            itemMarker_ = true;
            return;
        }
        if (isVoid(n)) return;
        // A block that starts a list item ("<li><p>…") is the item's first paragraph.
        const bool startsItem = pendingItem_ && n != "ul" && n != "ol" && n != "li";
        // Ending the paragraph at the <p> of "<li><p>" would leave the marker alone on its line. A
        // nested list or a next item does end it, so that an item without text keeps a line of its
        // own.
        if (isBlock(n) && !startsItem) endParagraph();
        if (static_cast<int>(open_.size()) >= kMaxNesting) return;
        Style st = styles_.back();
        CharAttributes& a = st.chars;
        if (n == "b" || n == "strong") a.bold = true;
        if (n == "i" || n == "em" || n == "cite" || n == "var") a.italic = true;
        if (n == "u" || n == "ins") a.underline = UnderlineStyle::Single;
        if (n == "s" || n == "strike" || n == "del") a.strikethrough = true;
        if (n == "sup") a.superscript = 1;
        if (n == "sub") a.superscript = -1;
        if (n == "mark") a.background = Color{1, 1, 0, 1};
        if (n == "code" || n == "tt" || n == "kbd" || n == "samp" || n == "pre") {
            a.fontName = monospaced().fontName;
            a.fontFamily = monospaced().fontFamily;
        }
        if (n == "pre") st.pre = true;
        if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
            // Only the size comes from the heading attributes; the font and the rest stay as
            // inherited.
            const CharAttributes h = heading(n[1] - '0');
            a.bold = true;
            a.fontSize = h.fontSize;
            st.heading = n[1] - '0';
        }
        if (n == "pre") st.codeLanguage = languageOf(tag);
        if (n == "code" && st.pre && st.codeLanguage.empty()) {
            st.codeLanguage = languageOf(tag);
            // st is not pushed yet, so styles_.back() is still the enclosing element. Without this
            // the last line, which </pre> ends after </code> has popped its style, would have no
            // language.
            styles_.back().codeLanguage = st.codeLanguage;  // the <pre> it is in ends the block
        }
        if (n == "th") a.bold = true;
        if (n == "a") {
            auto it = tag.attributes.find("href");
            if (it != tag.attributes.end() && lower(it->second.substr(0, 9)) == "evernote:") {
                // A link to another note of the export: named by its text, as the export names
                // notes by their titles only.
                st.noteLinkFrom = out_.length();
            } else if (it != tag.attributes.end() && !it->second.empty() && isSafeLink(it->second)) {
                a.link = it->second;
                if (auto title = tag.attributes.find("title"); title != tag.attributes.end())
                    a.linkTitle = title->second;
            }
        }
        // Applied after the effect of the tag itself, so <b style="font-weight:normal"> is not
        // bold.
        if (auto it = tag.attributes.find("style"); it != tag.attributes.end()) applyCss(it->second, a);
        if (auto it = tag.attributes.find("dir"); it != tag.attributes.end()) {
            const std::string dir = lower(trimmed(it->second));
            if (dir == "rtl") st.direction = WritingDirection::RightToLeft;
            if (dir == "ltr") st.direction = WritingDirection::LeftToRight;
            if (dir == "auto") st.direction = WritingDirection::Natural;
        }
        if (n == "ul" || n == "ol") {
            int start = 1;
            if (auto it = tag.attributes.find("start"); n == "ol" && it != tag.attributes.end()) {
                auto [p, ec] =
                    std::from_chars(it->second.data(), it->second.data() + it->second.size(), start);
                // Numbers that cannot be read, are negative or exceed a million fall back to 1.
                if (ec != std::errc() || start < 0 || start > 1'000'000) start = 1;
            }
            auto style = tag.attributes.find("style");
            const bool checklist =
                style != tag.attributes.end() && style->second.find("--en-todo:true") != std::string::npos;
            // start stays fixed for the paragraph attributes, while next counts up as markers are
            // written.
            lists_.push_back({++listCount_, n == "ol", start, start, checklist, false});
        }
        if (n == "blockquote") ++quoteDepth_;
        if (n == "li" && !lists_.empty()) {
            List& l = lists_.back();
            if (l.checklist) {
                auto style = tag.attributes.find("style");
                l.checked = style != tag.attributes.end() &&
                            style->second.find("--en-checked:true") != std::string::npos;
            }
            // Its marker goes in with what the item holds first, which may make it a to-do.
            pendingItem_ = true;
            // Counts as text though nothing is written yet, so that an empty item still becomes a
            // paragraph: endParagraph then writes the marker through flushItem.
            lineHasText_ = true;
            itemMarker_ = true;
        }
        // Row and column start at -1, meaning no cell yet. <tr> makes the row 0, the first <td>
        // the column 0 and the second <td> the column 1.
        if (n == "table" && tables_.size() < 16) tables_.push_back({++tableCount_, -1, -1});
        if (n == "tr" && !tables_.empty()) {
            ++tables_.back().row;
            tables_.back().column = -1;
        }
        if ((n == "td" || n == "th") && !tables_.empty()) {
            // A cell without a <tr> before it goes into row 0.
            if (tables_.back().row < 0) tables_.back().row = 0;
            ++tables_.back().column;
            cellOpen_ = true;
        }
        open_.push_back(n);
        styles_.push_back(std::move(st));
        // Closes at once, so the text after "<div/>" is not inside it.
        if (tag.selfClosing) close(n);
    }

    // Closes the innermost element of that name together with whatever is still open inside it, so
    // the </b> of "<b><i>x</b>" ends the <i> too.
    void close(const std::string& n) {
        auto it = std::find(open_.rbegin(), open_.rend(), n);
        if (it == open_.rend()) return;  // a stray closing tag
        // The number of elements outside the match. With div, b and i open, closing b gives 2 - 1
        // = 1, so i and b are popped and div stays.
        const auto keep = static_cast<std::size_t>(open_.rend() - it) - 1;
        while (open_.size() > keep) {
            const std::string top = open_.back();
            // A cell holds at least its paragraph, empty or not.
            if (top == "td" || top == "th") endParagraph(cellOpen_ && !lineHasText_ && cellEmpty());
            // Must run before the pops below, because paragraph() still needs this element's
            // style, list, table and quote depth.
            if (isBlock(top)) endParagraph();
            if (top == "td" || top == "th") cellOpen_ = false;
            if ((top == "ul" || top == "ol") && !lists_.empty()) lists_.pop_back();
            if (top == "table" && !tables_.empty()) tables_.pop_back();
            if (top == "blockquote" && quoteDepth_ > 0) --quoteDepth_;
            if (top == "a" && styles_.back().noteLinkFrom) noteLink(*styles_.back().noteLinkFrom);
            open_.pop_back();
            styles_.pop_back();
        }
    }

    // Builds the attributes of the paragraph being ended from the current state. A to-do in a list
    // item takes the list's number and level, a to-do elsewhere has a checklist of its own, and
    // other list text follows its innermost list.
    ParagraphAttributes paragraph() const {
        ParagraphAttributes p;
        if (todo_ && !lists_.empty() && itemMarker_) {
            p = checklistParagraph(lists_.back().id, static_cast<int>(lists_.size()) - 1, *todo_);
        } else if (todo_) {
            p = checklistParagraph(todoList_, 0, *todo_);
        } else if (!lists_.empty()) {
            const List& l = lists_.back();
            const int level = static_cast<int>(lists_.size()) - 1;
            p = l.checklist ? checklistParagraph(l.id, level, l.checked)
                            : listParagraph(l.id, level, l.ordered, l.start);
            // A further paragraph of the same item keeps the indents but is no item itself, as it
            // has no marker.
            if (!itemMarker_) p.listItem = ListItem{};
        }
        // Added to the indents the list has already set, so a list inside a quotation is moved in
        // by both.
        p.headIndent += kIndentStep * quoteDepth_;
        p.firstLineHeadIndent += kIndentStep * quoteDepth_;
        for (const Table& t : tables_) {
            // Text in a table but before its first cell belongs to no cell of it. Nested tables
            // add one entry each, the outermost first.
            if (t.row < 0 || t.column < 0) continue;
            TableCell cell;
            cell.table = t.id;
            cell.row = t.row;
            cell.column = t.column;
            p.cells.push_back(cell);
        }
        const Style& st = styles_.back();
        p.headingLevel = st.heading;
        p.baseWritingDirection = st.direction;
        if (st.pre) {
            p.codeBlock = true;
            p.codeLanguage = st.codeLanguage;
        }
        return p;
    }

    // The language a code block names: <pre lang="x">, <code class="language-x">.
    static std::string languageOf(const Tag& tag) {
        // The lang attribute goes first. In a class such as "x language-c++ y" the name runs from
        // behind the prefix to the next space, which gives "c++".
        if (auto it = tag.attributes.find("lang"); it != tag.attributes.end()) return it->second;
        if (auto it = tag.attributes.find("class"); it != tag.attributes.end()) {
            for (std::string_view prefix : {"language-", "lang-"}) {
                const std::size_t at = it->second.find(prefix);
                if (at == std::string::npos) continue;
                const std::string rest = it->second.substr(at + prefix.size());
                return rest.substr(0, rest.find(' '));
            }
        }
        return {};
    }

    // True at the start of a line, whether the text is empty or has just had a newline.
    bool cellEmpty() const { return out_.empty() || out_.text().back() == u'\n'; }

    void media(const Tag& tag) {
        auto hash = tag.attributes.find("hash");
        std::optional<Attachment> a;
        // The hash is put in lower case before the lookup, so the loader behind options_.media is
        // asked in that form.
        if (hash != tag.attributes.end() && options_.media) a = options_.media(lower(hash->second));
        if (!a) {
            result_.warnings.push_back(
                "a file the note names (" +
                (hash != tag.attributes.end() ? hash->second.substr(0, 64) : std::string("no hash")) +
                ") is not in the export");
            return;
        }
        // Writes a held-back marker or blank first; otherwise it would end up behind the
        // attachment.
        flushBlank();
        out_.appendAttachment(std::move(*a), styles_.back().chars);
        lineHasText_ = true;
    }

    // The text from `from` to here links to the note of that title.
    void noteLink(std::size_t from) {
        // A link without text leaves no range.
        if (from >= out_.length()) return;
        noteLinks_.push_back({from, out_.length()});
    }

  public:
    // Links to notes, applied once the text is whole.
    AttributedText withNoteLinks(AttributedText t) const {
        // Splits the character runs where links begin and end, and gives the pieces inside a link
        // its address. A run from 0 to 10 with a link from 3 to 6 becomes 0-3, 3-6 linked and
        // 6-10. pos only moves forward, so a stretch already linked is not linked twice.
        if (noteLinks_.empty()) return t;
        std::vector<CharRun> runs;
        for (const CharRun& r : t.characterRuns()) {
            std::size_t pos = r.start;
            const std::size_t end = r.start + r.length;
            for (const auto& [from, to] : noteLinks_) {
                if (to <= pos || from >= end) continue;
                const std::size_t b = std::max(from, pos), e = std::min(to, end);
                if (b > pos) runs.push_back({pos, b - pos, r.attributes});
                CharRun linked{b, e - b, r.attributes};
                // The title is taken from the whole link, not from this run's part, so that a link
                // with mixed styles has one address. Trimming drops a blank written after the link
                // began. The end is limited because take may have removed a final newline inside
                // the range.
                linked.attributes.link = noteAddressForTitle(trimmed(
                    toUtf8(std::u16string_view(t.text()).substr(from, std::min(to, t.length()) - from))));
                runs.push_back(linked);
                pos = e;
            }
            if (pos < end) runs.push_back({pos, end - pos, r.attributes});
        }
        return AttributedText::fromParts(t.text(), std::move(runs), t.paragraphRuns(), t.attachments());
    }

  private:
    void text(const std::string& utf8) {
        if (utf8.empty()) return;
        const Style& st = styles_.back();
        std::u16string u = fromUtf8(utf8);
        // In a <pre> blanks are kept and each newline ends a paragraph: "a\nb" writes "a", ends
        // the line, writes "b" and leaves that line open for what follows.
        if (st.pre) {
            flushItem();
            std::size_t pos = 0;
            while (true) {
                std::size_t nl = u.find(u'\n', pos);
                out_.append(std::u16string_view(u).substr(
                                pos, nl == std::u16string::npos ? u.size() - pos : nl - pos),
                            st.chars);
                lineHasText_ = true;
                if (nl == std::u16string::npos) break;
                // Forced, so that empty lines of code survive.
                endParagraph(true);
                pos = nl + 1;
            }
            return;
        }
        // Blanks collapse to one space, which is written only once text follows it on the line.
        std::u16string chunk;
        for (char16_t c : u) {
            const bool blank = c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f';
            if (blank) {
                if (!chunk.empty()) out_.append(chunk, st.chars), chunk.clear();
                // Holds one blank in the style of the last one read. Blanks at the start of a line
                // or right before an item's marker are dropped. "a  b" writes "a", holds the
                // blank, then writes " " and "b".
                if (lineHasText_ && !pendingItem_) pendingBlank_ = st.chars;
                continue;
            }
            // The first character of a word brings out the marker and the blank that wait before
            // it.
            if (chunk.empty()) flushBlank();
            // A no-break space becomes an ordinary one but is not collapsed, so several in a row
            // all stay.
            chunk += c == 0xA0 ? u' ' : c;
            lineHasText_ = true;
        }
        if (!chunk.empty()) out_.append(chunk, st.chars);
    }

    // Writes the waiting marker in the body style, whatever style the item's text has. Checklist
    // items do not use up a number; a list with start 5 gives its first numbered item 5 and the
    // next one 6.
    void flushItem() {
        if (!pendingItem_) return;
        pendingItem_ = false;
        if (lists_.empty()) return;
        List& l = lists_.back();
        if (todo_ || l.checklist)
            out_.append(checklistMarker(todo_ ? *todo_ : l.checked), body());
        else
            out_.append(listMarker(l.ordered, l.next++), body());
    }

    // The marker goes first, as it has to open the line.
    void flushBlank() {
        flushItem();
        if (pendingBlank_) out_.append(u" ", *pendingBlank_);
        pendingBlank_.reset();
    }

    void image(const Tag& tag) {
        auto src = tag.attributes.find("src");
        auto alt = tag.attributes.find("alt");
        const std::string altText = alt != tag.attributes.end() ? alt->second : std::string();
        // Without an address there is nothing to load, so the alternative text takes the picture's
        // place, as it does when loading fails below.
        if (src == tag.attributes.end() || src->second.empty()) return text(altText);
        const std::string& ref = src->second;
        std::optional<Bytes> data;
        std::string why = "no picture loader";
        std::string name = "image";
        if (lower(ref.substr(0, 5)) == "data:") {
            std::size_t comma = ref.find(',');
            // Without a comma meta is empty, so data stays unset and the picture is reported as
            // not embedded.
            const std::string meta = lower(ref.substr(0, comma == std::string::npos ? 0 : comma));
            if (comma != std::string::npos && meta.ends_with(";base64"))
                data = decodeBase64(ref.substr(comma + 1));
            why = "the data: address is not base64 data";
            if (meta.find("png") != std::string::npos) name = "image.png";
            if (meta.find("jpeg") != std::string::npos) name = "image.jpg";
            if (meta.find("gif") != std::string::npos) name = "image.gif";
        } else {
            if (load_) data = load_(percentDecoded(ref), why);
            // The query is cut off before decoding, so an encoded question mark stays part of the
            // name: "img/a%20b.png?x" gives "a b.png".
            std::string path = percentDecoded(ref.substr(0, ref.find_first_of("?#")));
            std::size_t slash = path.find_last_of('/');
            if (!path.empty()) name = slash == std::string::npos ? path : path.substr(slash + 1);
            // An address that ends in '/' leaves no name.
            if (name.empty()) name = "image";
        }
        if (!data) {
            result_.warnings.push_back("the picture \"" + ref.substr(0, 200) + "\" is not embedded: " + why);
            return text(altText);
        }
        Attachment a;
        a.fileName = name;
        a.description = altText;
        // Its size as the page gives it (CSS pixels, which are points here).
        if (auto w = tag.attributes.find("width"); w != tag.attributes.end())
            std::from_chars(w->second.data(), w->second.data() + w->second.size(), a.width);
        if (auto h = tag.attributes.find("height"); h != tag.attributes.end())
            std::from_chars(h->second.data(), h->second.data() + h->second.size(), a.height);
        // The size counts only when both values are positive; one alone is dropped.
        if (a.width <= 0 || a.height <= 0) a.width = a.height = 0;
        a.data = std::make_shared<const Bytes>(std::move(*data));
        flushBlank();
        out_.appendAttachment(std::move(a), styles_.back().chars);
        lineHasText_ = true;
    }

    // Ends the paragraph when it has text (or always, for a line break).
    void endParagraph(bool always = false) {
        // Makes the call harmless on an empty line, so "</p><p>" ends one paragraph and not two.
        if (!lineHasText_ && !always) return;
        flushItem();
        // A blank at the end of a line is not written.
        pendingBlank_.reset();
        out_.append(u"\n", styles_.back().chars);
        out_.endParagraphs(paragraph());
        lineHasText_ = false;
        itemMarker_ = false;
        todoOpen_ = todo_.has_value();
        todo_.reset();
    }

    struct List {
        int id;
        bool ordered;
        int start;
        int next;
        bool checklist;  // Evernote's checklist: <ul style="--en-todo:true">
        bool checked;
    };
    struct Table {
        int id, row, column;
    };

    const HtmlReadOptions& options_;
    const ResourceLoader& load_;
    HtmlReadResult& result_;
    AttributedText out_;
    std::vector<Style> styles_;
    // The names of the open elements, outermost first; pushed and popped together with styles_.
    std::vector<std::string> open_;
    std::vector<List> lists_;
    // Numbers lists and free to-do runs alike, so that no two share an id.
    int listCount_ = 0;
    int quoteDepth_ = 0;
    std::vector<Table> tables_;
    int tableCount_ = 0;
    bool cellOpen_ = false;
    std::optional<bool> todo_;  // the paragraph is an Evernote to-do, ticked or not
    int todoList_ = 0;
    bool todoOpen_ = false;     // the paragraph before was one too: the same checklist
    bool pendingItem_ = false;  // a list item's marker is still to be written
    std::vector<std::pair<std::size_t, std::size_t>> noteLinks_;
    // Also true while an item's marker is pending, before anything is written.
    bool lineHasText_ = false;
    std::optional<CharAttributes> pendingBlank_;
    // The current paragraph carries its item's marker; false again for the item's later
    // paragraphs.
    bool itemMarker_ = false;
};

}  // namespace

// Strips a UTF-8 byte order mark, which would otherwise be read as text. run must finish before
// take, and the note links come last because their ranges refer to the finished text. The title
// and the warnings reach result while run is working.
HtmlReadResult readHtml(std::string_view html, const HtmlReadOptions& options) {
    HtmlReadResult result;
    if (html.starts_with("\xEF\xBB\xBF")) html.remove_prefix(3);
    Reader reader(options, result);
    reader.run(html);
    result.note.text = reader.withNoteLinks(reader.take());
    return result;
}

// options lives until the other overload returns, which is as long as the reader refers to it.
HtmlReadResult readHtml(std::string_view html, const ResourceLoader& loadResource) {
    HtmlReadOptions options;
    options.loadResource = loadResource;
    return readHtml(html, options);
}

}  // namespace quillet
