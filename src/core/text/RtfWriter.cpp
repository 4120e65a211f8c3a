/*
 * Turns styled text into one RTF string in two passes: the first gathers fonts, colours and list
 * markers into numbered tables, the second walks the characters and refers to those numbers. The
 * header tables must therefore be written before the body. During the body pass a record of the
 * style in effect at the output position lets a style change go out as a difference, and closing a
 * link group puts that record back. The public functions at the end differ in where the character
 * runs come from and in whether attachments get file names; without names, attachments are dropped
 * from the output.
 */
#include "core/text/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quillet {
namespace {

constexpr std::string_view kCocoaVersion = "2870";

// RTF measures lengths in twentieths of a point, so 12.5 points gives 250. Halves round away from
// zero.
long long twips(double points) {
    return std::llround(points * 20);
}

// Tells whether a component survives the 8-bit colour table without loss. The tolerance absorbs
// floating-point error: 0.2 gives 51 and passes, 0.5 gives 127.5 and does not.
bool exactIn255(double c) {
    double v = c * 255;
    return std::abs(v - std::round(v)) < 1e-9;
}

// Orders colours by component so they can be map keys. Alpha takes part, so two colours that
// differ in opacity alone get separate table entries.
struct ColorKey {
    Color c;
    bool operator<(const ColorKey& o) const {
        if (c.r != o.c.r) return c.r < o.c.r;
        if (c.g != o.c.g) return c.g < o.c.g;
        if (c.b != o.c.b) return c.b < o.c.b;
        return c.a < o.c.a;
    }
};

// Everything but printable ASCII and the characters with their own words goes out as \uN.
bool writtenAsUnicode(char16_t u) {
    // Backslash and braces also count as plain here; writeUnit escapes them before it asks.
    if (u == u'\t' || u == u'\n' || u == u'\f') return false;
    return u < 0x20 || u >= 0x7F;
}

// The attributes are a reference into the table's vectors, so a RunRef must not outlive them.
struct RunRef {
    std::size_t start;
    std::size_t length;
    const CharAttributes& attributes;
};

// The character runs the writer walks: an AttributedText's, or shared styles by index.
class RunTable {
  public:
    // Exactly one of full_ and shared_ is set, and size() and operator[] choose by that. The
    // vectors are borrowed and must outlive the table.
    explicit RunTable(const std::vector<CharRun>& runs) : full_(&runs) {}
    RunTable(const std::vector<StyleRun>& runs, const std::vector<CharAttributes>& styles)
        : shared_(&runs), styles_(&styles) {}
    std::size_t size() const { return full_ ? full_->size() : shared_->size(); }
    RunRef operator[](std::size_t i) const {
        if (full_) {
            const CharRun& r = (*full_)[i];
            return RunRef{r.start, r.length, r.attributes};
        }
        const StyleRun& r = (*shared_)[i];
        // The style index is not checked: a run's style must be below styles.size().
        return RunRef{r.start, r.length, (*styles_)[r.style]};
    }

  private:
    const std::vector<CharRun>* full_ = nullptr;
    const std::vector<StyleRun>* shared_ = nullptr;
    const std::vector<CharAttributes>* styles_ = nullptr;
};

// Serves for one document: run() moves the output out at the end, and the text, runs and names are
// borrowed from the caller.
class Writer {
  public:
    Writer(const AttributedText& text, const RunTable& runs, const std::vector<std::string>* attachmentNames)
        : t_(text), runs_(runs), names_(attachmentNames) {}

    std::string run();

  private:
    void collectTables();
    int colorIndex(const std::optional<Color>& c) const {
        // 0 is the empty first entry of the colour table, which means no explicit colour.
        if (!c) return 0;
        auto it = colors_.find(ColorKey{*c});
        return it == colors_.end() ? 0 : it->second;
    }
    int fontIndex(const CharAttributes& a) const {
        auto it = fonts_.find(fontNameOf(a));
        return it == fonts_.end() ? 0 : it->second;
    }
    // Both the table builder and the lookup go through this, so a run without a font name finds
    // the same entry as one that names Helvetica.
    static std::string fontNameOf(const CharAttributes& a) {
        return a.fontName.empty() ? "Helvetica" : a.fontName;
    }
    void writeEscaped(std::u16string_view s, bool inName = false);
    void writeUnit(char16_t u);
    void writeParagraph(const ParagraphAttributes& p);
    void writeCharDiff(const CharAttributes& from, const CharAttributes& to, bool full);
    void openLink(const std::string& url);
    void closeLink();

    const AttributedText& t_;
    const RunTable& runs_;
    const std::vector<std::string>* names_;
    std::string out_;
    std::map<std::string, int> fonts_;
    std::vector<std::string> fontOrder_;
    std::map<ColorKey, int> colors_;
    std::vector<Color> colorOrder_;
    std::map<int, std::map<int, std::string>> lists_;  // list -> level -> marker

    // Set by writeParagraph and cleared by the next character words, which then begin on a line of
    // their own.
    bool afterParagraphWords_ = false;
    bool ucPrefix_ = true;  // groups of the header do not inherit the body's \uc0
    bool inLink_ = false;
    CharAttributes written_;      // the state in effect at the output position
    CharAttributes outsideLink_;  // the state to return to when a link group closes
};

// Numbers fonts and colours in order of first use. It has to run before the header is written,
// since the lookups fall back to 0 for whatever is not registered here.
void Writer::collectTables() {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const auto& a = runs_[i].attributes;
        std::string f = fontNameOf(a);
        if (!fonts_.count(f)) {
            fonts_[f] = static_cast<int>(fontOrder_.size());
            fontOrder_.push_back(f);
        }
        for (const auto* c : {&a.foreground, &a.background, &a.underlineColor, &a.strikethroughColor}) {
            if (!*c) continue;
            ColorKey key{**c};
            if (colors_.count(key)) continue;
            // Entry 1 is white in every table the text system writes.
            if (c->value() == Color{1, 1, 1, 1}) {
                // White is kept out of colorOrder_ because run() writes it into the table itself.
                colors_[key] = 1;
                continue;
            }
            // Entries 0 (empty) and 1 (white) are taken, so collected colours start at 2: black
            // followed by red become 2 and 3.
            colors_[key] = static_cast<int>(colorOrder_.size()) + 2;
            colorOrder_.push_back(**c);
        }
    }
    // A text without runs still writes \f0, so the font table needs an entry 0.
    if (fontOrder_.empty()) {
        fonts_["Helvetica"] = 0;
        fontOrder_.push_back("Helvetica");
    }
    for (const auto& run : t_.paragraphRuns()) {
        const auto& li = run.attributes.listItem;
        // One marker is kept per list and level, the last paragraph's winning. Negative levels
        // count as 0, as in writeParagraph.
        if (li.list > 0) lists_[li.list][std::max(0, li.level)] = li.markerFormat;
    }
}

void Writer::writeUnit(char16_t u) {
    switch (u) {
        case u'\\':
            out_ += "\\\\";
            return;
        case u'{':
            out_ += "\\{";
            return;
        case u'}':
            out_ += "\\}";
            return;
        case u'\t':
            out_ += '\t';
            return;
        case u'\n':
            // A backslash before a line break is a paragraph end in RTF; a bare line break would
            // be ignored by readers.
            out_ += "\\\n";
            return;
        case u'\f':
            out_ += "\\page ";
            return;
        default:
            break;
    }
    if (!writtenAsUnicode(u)) {
        out_ += static_cast<char>(u);
        return;
    }
    out_ += ucPrefix_ ? "\\uc0\\u" : "\\u";
    out_ += std::to_string(static_cast<unsigned>(u));
    out_ += ' ';
}

void Writer::writeEscaped(std::u16string_view s, bool inName) {
    for (char16_t u : s) {
        // Inside a name a line break would be written as a paragraph end, so it and the tab become
        // underscores.
        if (inName && (u == u'\n' || u == u'\t')) u = u'_';
        writeUnit(u);
    }
}

void Writer::writeParagraph(const ParagraphAttributes& p) {
    // \pard resets the paragraph to its defaults, which is why the code below can leave out values
    // that equal them.
    out_ += "\\pard";
    for (const auto& tab : p.tabStops) {
        // The kind word applies to the \tx that follows it, so it comes first. A left tab is the
        // default and has no word.
        switch (tab.kind) {
            case TabStop::Kind::Right:
                out_ += "\\tqr";
                break;
            case TabStop::Kind::Center:
                out_ += "\\tqc";
                break;
            case TabStop::Kind::Decimal:
                out_ += "\\tqdec";
                break;
            case TabStop::Kind::Left:
                break;
        }
        out_ += "\\tx" + std::to_string(twips(tab.location));
    }
    if (p.defaultTabInterval != 0) out_ += "\\pardeftab" + std::to_string(twips(p.defaultTabInterval));
    if (p.headIndent != 0) out_ += "\\li" + std::to_string(twips(p.headIndent));
    // \fi is relative to \li: a head indent of 36 and a first line at 18 give \li720\fi-360.
    // Subtracting the rounded values makes the sum of both words equal the rounded first-line
    // position.
    if (p.firstLineHeadIndent != p.headIndent) {
        out_ += "\\fi" + std::to_string(twips(p.firstLineHeadIndent) - twips(p.headIndent));
    }
    if (p.tailIndent != 0) out_ += "\\ri" + std::to_string(twips(p.tailIndent));
    // A multiple takes precedence over fixed heights. 240 stands for single spacing, so 1.5 gives
    // \sl360\slmult1. Without a multiple, equal minimum and maximum give a negative \sl, meaning
    // an exact height, and a minimum otherwise gives a positive one, meaning at least that height.
    if (p.lineHeightMultiple != 0) {
        out_ += "\\sl" + std::to_string(std::llround(p.lineHeightMultiple * 240)) + "\\slmult1";
    } else if (p.minimumLineHeight != 0 && p.minimumLineHeight == p.maximumLineHeight) {
        out_ += "\\sl-" + std::to_string(twips(p.minimumLineHeight)) + "\\slmult0";
    } else if (p.minimumLineHeight != 0) {
        out_ += "\\sl" + std::to_string(twips(p.minimumLineHeight)) + "\\slmult0";
    }
    if (p.spacingBefore != 0) out_ += "\\sb" + std::to_string(twips(p.spacingBefore));
    if (p.spacingAfter != 0) out_ += "\\sa" + std::to_string(twips(p.spacingAfter));
    switch (p.alignment) {
        case TextAlignment::Left:
            out_ += "\\ql";
            break;
        case TextAlignment::Center:
            out_ += "\\qc";
            break;
        case TextAlignment::Right:
            out_ += "\\qr";
            break;
        case TextAlignment::Justified:
            out_ += "\\qj";
            break;
        case TextAlignment::Natural:
            break;
    }
    if (p.listItem.list > 0) {
        out_ += "\\ls" + std::to_string(p.listItem.list) + "\\ilvl" +
                std::to_string(std::max(0, p.listItem.level));
    }
    out_ += "\\pardirnatural\\partightenfactor0\n";
    afterParagraphWords_ = true;
}

// With full set, `from` is ignored: font, size and foreground are written in any case, and the
// other attributes if they are switched on, as at the start of the body nothing is. Otherwise just
// the differences go out, including the words that switch an attribute off. Links are not compared
// here; run() handles them.
void Writer::writeCharDiff(const CharAttributes& from, const CharAttributes& to, bool full) {
    std::string w;
    if (full || fontNameOf(from) != fontNameOf(to)) w += "\\f" + std::to_string(fontIndex(to));
    if (full ? to.bold : from.bold != to.bold) w += to.bold ? "\\b" : "\\b0";
    if (full ? to.italic : from.italic != to.italic) w += to.italic ? "\\i" : "\\i0";
    if (full ? to.hidden : from.hidden != to.hidden) w += to.hidden ? "\\v" : "\\v0";
    if (full || from.fontSize != to.fontSize) {
        // \fs counts half points, so 12.5 is \fs25. A size that is no whole number of halves adds
        // its thousandths: 12.25 gives \fs25\fsmilli12250.
        double half = to.fontSize * 2;
        w += "\\fs" + std::to_string(std::llround(half));
        if (std::abs(half - std::round(half)) > 1e-9)
            w += "\\fsmilli" + std::to_string(std::llround(to.fontSize * 1000));
        w += ' ';
    }
    if (full || from.foreground != to.foreground)
        w += "\\cf" + std::to_string(colorIndex(to.foreground)) + ' ';
    if (full ? to.background.has_value() : from.background != to.background) {
        // A background that was removed finds index 0, so \cb0 switches it off.
        w += "\\cb" + std::to_string(colorIndex(to.background)) + ' ';
    }
    if (full ? to.underline != UnderlineStyle::None : from.underline != to.underline) {
        switch (to.underline) {
            case UnderlineStyle::None:
                w += "\\ulnone ";
                break;
            case UnderlineStyle::Single:
                w += "\\ul ";
                break;
            case UnderlineStyle::Double:
                w += "\\uldb ";
                break;
            case UnderlineStyle::Thick:
                w += "\\ulth ";
                break;
            case UnderlineStyle::Word:
                w += "\\ulw ";
                break;
        }
    }
    if (full ? to.underlineColor.has_value() : from.underlineColor != to.underlineColor) {
        w += "\\ulc" + std::to_string(colorIndex(to.underlineColor)) + ' ';
    }
    if (full ? to.strikethrough : from.strikethrough != to.strikethrough) {
        w += to.strikethrough ? "\\strike " : "\\strike0\\striked0 ";
    }
    if (full ? to.strikethroughColor.has_value() : from.strikethroughColor != to.strikethroughColor) {
        w += "\\strikec" + std::to_string(colorIndex(to.strikethroughColor)) + ' ';
    }
    if (full ? to.baselineOffset != 0 : from.baselineOffset != to.baselineOffset) {
        long long half = std::llround(to.baselineOffset * 2);
        w += half >= 0 ? "\\up" + std::to_string(half) + ' ' : "\\dn" + std::to_string(-half) + ' ';
    }
    if (full ? to.superscript != 0 : from.superscript != to.superscript) {
        w += to.superscript > 0 ? "\\super " : to.superscript < 0 ? "\\sub " : "\\nosupersub ";
    }
    // Leaves afterParagraphWords_ set, so the line break waits for the next character words that
    // are really written.
    if (w.empty()) return;
    // The final space separates the last control word from the text; without it \b before "old"
    // would read as the word \bold.
    if (w.back() != ' ') w += ' ';
    // As the text system lays it out: a blank line between paragraph and character words.
    if (afterParagraphWords_) out_ += '\n';
    afterParagraphWords_ = false;
    out_ += w;
}

// Opens a field whose result group stays open, so that the link's text is written inside it until
// closeLink.
void Writer::openLink(const std::string& url) {
    out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
    std::u16string u = fromUtf8(url);
    for (char16_t c : u) {
        // A quote would end the quoted address, so it is percent-encoded. Control characters
        // become spaces, and writeUnit escapes braces and backslashes.
        if (c == u'"')
            out_ += "%22";
        else if (c < 0x20)
            out_ += ' ';
        else
            writeUnit(c);
    }
    out_ += "\"}}{\\fldrslt ";
    inLink_ = true;
    // Saved before the link's own character words go out, because those words lose their effect
    // when the group closes.
    outsideLink_ = written_;
}

// Does nothing outside a link, so callers need not check. The two braces end the result group and
// the field; a reader then drops the styles set inside, and written_ has to follow or the next
// difference would start from the wrong state.
void Writer::closeLink() {
    if (!inLink_) return;
    out_ += "}}";
    inLink_ = false;
    written_ = outsideLink_;
}

// Writes the header tables, then the body, and returns the finished document. The tables are
// collected first because both parts use their numbers.
std::string Writer::run() {
    collectTables();
    out_.reserve(t_.length() + t_.length() / 4 + 512);
    out_ += "{\\rtf1\\ansi\\ansicpg1252\\cocoartf";
    out_ += kCocoaVersion;
    out_ += "\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl";
    for (std::size_t i = 0; i < fontOrder_.size(); ++i) {
        const std::string& f = fontOrder_[i];
        std::string family = fontFamilyFromPostScriptName(f);
        const char* cls = family == "Helvetica" || family == "Arial"       ? "\\fswiss"
                          : family == "Times" || family == "TimesNewRoman" ? "\\froman"
                          : family == "Courier" || family == "Menlo"       ? "\\fmodern"
                                                                           : "\\fnil";
        out_ += "\\f" + std::to_string(i) + cls + "\\fcharset0 ";
        // A semicolon ends a font entry, so one inside a name is replaced.
        for (char16_t u : fromUtf8(f)) writeUnit(u == u';' ? u'_' : u);
        out_ += ';';
    }
    // The lone semicolon is entry 0, the empty colour; white follows as entry 1.
    out_ += "}\n{\\colortbl;\\red255\\green255\\blue255;";
    // Runs parallel to the plain table, entry by entry: the two semicolons are the empty entries
    // for 0 and 1.
    std::string expanded = "{\\*\\expandedcolortbl;;";
    for (const Color& c : colorOrder_) {
        // Components are clamped first, so values outside 0 to 1 still give a valid byte; the
        // expanded entry is clamped likewise.
        out_ += "\\red" + std::to_string(std::lround(std::clamp(c.r, 0.0, 1.0) * 255)) + "\\green" +
                std::to_string(std::lround(std::clamp(c.g, 0.0, 1.0) * 255)) + "\\blue" +
                std::to_string(std::lround(std::clamp(c.b, 0.0, 1.0) * 255)) + ';';
        // A colour the plain table holds exactly needs no expanded entry.
        if (c.a == 1 && exactIn255(c.r) && exactIn255(c.g) && exactIn255(c.b)) {
            expanded += ';';
            continue;
        }
        // Expanded components are scaled to 100000, so 0.5 is written as 50000 where the plain
        // table has to round to 128.
        auto comp = [](double v) { return std::to_string(std::lround(std::clamp(v, 0.0, 1.0) * 100000)); };
        expanded += "\\csgenericrgb\\c" + comp(c.r) + "\\c" + comp(c.g) + "\\c" + comp(c.b);
        if (c.a != 1) expanded += "\\c" + comp(c.a);
        expanded += ';';
    }
    out_ += "}\n" + expanded + "}\n";
    if (!lists_.empty()) {
        std::string overrides = "{\\*\\listoverridetable";
        out_ += "{\\*\\listtable";
        for (const auto& [list, levels] : lists_) {
            out_ += "{\\list\\listtemplateid" + std::to_string(list) + "\\listhybrid";
            // A list enters lists_ together with its first level, so there is a last level to
            // read.
            int maxLevel = levels.rbegin()->first;
            // RTF lists have at most nine levels. Levels the text skips are still written, with a
            // disc, because a level's number is its position in the list.
            for (int level = 0; level <= maxLevel && level < 9; ++level) {
                auto it = levels.find(level);
                std::string marker = it == levels.end() || it->second.empty() ? "{disc}" : it->second;
                out_ +=
                    "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                    "\\levelspace360\\levelindent0{\\*\\levelmarker ";
                // The marker's braces must be escaped, so {disc} goes out as \{disc\} and does not
                // open a group.
                for (char16_t u : fromUtf8(marker)) writeUnit(u);
                out_ += "}{\\leveltext\\leveltemplateid" +
                        std::to_string(static_cast<long long>(list) * 100 + level + 1) +
                        "\\'01\\uc0\\u8226 ;}{\\levelnumbers;}\\fi-360\\li" +
                        std::to_string(720 * (level + 1)) + "\\lin" + std::to_string(720 * (level + 1)) +
                        " }";
            }
            out_ += "{\\listname ;}\\listid" + std::to_string(list) + "}\n";
            overrides += "{\\listoverride\\listid" + std::to_string(list) + "\\listoverridecount0\\ls" +
                         std::to_string(list) + "}";
        }
        out_ += "}\n" + overrides + "}\n";
    }

    const std::u16string& text = t_.text();
    const RunTable& runs = runs_;
    const auto& paras = t_.paragraphRuns();
    const auto& atts = t_.attachments();
    // One \uc0 at the top level serves every \u of the body.
    std::size_t objectCharacters = 0;
    bool needsUnicode = false;
    for (char16_t c : text) {
        if (c == kAttachmentCharacter)
            ++objectCharacters;
        else if (writtenAsUnicode(c))
            needsUnicode = true;
    }
    // Links and attachment names are written in the body too.
    auto anyUnicode = [](std::string_view utf8) {
        // Looking at bytes is enough: in UTF-8 the bytes of a character outside ASCII are all 0x80
        // or above.
        return std::any_of(utf8.begin(), utf8.end(),
                           [](char c) { return writtenAsUnicode(static_cast<unsigned char>(c)); });
    };
    for (std::size_t i = 0; i < runs.size(); ++i)
        needsUnicode = needsUnicode || anyUnicode(runs[i].attributes.link);
    if (names_) {
        for (const auto& n : *names_) needsUnicode = needsUnicode || anyUnicode(n);
    }
    if (needsUnicode || objectCharacters > t_.attachments().size()) out_ += "\\uc0";
    ucPrefix_ = false;
    // Positions in the character runs, paragraph runs and attachments. They move forward alone,
    // which keeps the walk linear and requires the three to be in text order.
    std::size_t ri = 0, pi = 0, ai = 0;
    bool first = true;
    // Points into the paragraph runs or at the static default, both of which stay in place during
    // the loop.
    const ParagraphAttributes* lastPara = nullptr;
    std::size_t listMarkerEnd = std::u16string::npos;
    static const ParagraphAttributes kDefaultPara;
    // The loop below does not run for an empty text, so the default paragraph and character words
    // are written here.
    if (text.empty()) {
        writeParagraph(kDefaultPara);
        written_ = CharAttributes{};
        writeCharDiff(written_, written_, true);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool paraStart = i == 0 || text[i - 1] == u'\n';
        if (paraStart) {
            while (pi + 1 < paras.size() && paras[pi + 1].start <= i) ++pi;
            // A position before the first paragraph run, or a text without such runs, takes the
            // default.
            const ParagraphAttributes& p =
                pi < paras.size() && paras[pi].start <= i ? paras[pi].attributes : kDefaultPara;
            // Paragraph settings carry over a paragraph end in RTF, so equal neighbours need no
            // new words.
            if (!lastPara || !(*lastPara == p)) {
                closeLink();
                writeParagraph(p);
                lastPara = &p;
            }
            listMarkerEnd = std::u16string::npos;
            if (p.listItem.list > 0 && text[i] == u'\t') {
                // The text system keeps a list item's marker ("\t•\t") in the text and writes
                // it as a {\listtext} group.
                std::size_t j = text.find_first_of(u"\t\n", i + 1);
                while (ri < runs.size() && runs[ri].start + runs[ri].length <= i) ++ri;
                // The marker is written in one go without looking at styles, so a single run must
                // cover it up to and including its closing tab.
                bool oneRun =
                    ri < runs.size() && j != std::u16string::npos && runs[ri].start + runs[ri].length > j;
                // The closing tab must come within 16 units and before the line ends. For
                // "\t•\tMilk" at position 0, j is 2, and the body goes on with "M" at 3.
                bool plain = j != std::u16string::npos && text[j] == u'\t' && j - i <= 16 &&
                             text.substr(i, j - i).find(kAttachmentCharacter) == std::u16string::npos;
                if (oneRun && plain && runs[ri].attributes.link.empty()) listMarkerEnd = j;
            }
        }
        while (ri < runs.size() && runs[ri].start + runs[ri].length <= i) ++ri;
        // A paragraph start counts as well as a run start: the line end closed the link, so a
        // linked run that spans paragraphs has to open it again and restate its styles.
        if (ri < runs.size() && (runs[ri].start == i || paraStart)) {
            const CharAttributes& a = runs[ri].attributes;
            // The order matters: closing the old link restores the outer style, opening the new
            // one saves it, and only then is the difference taken, inside the new group.
            if (inLink_ && written_.link != a.link) closeLink();
            if (!inLink_ && !a.link.empty()) openLink(a.link);
            CharAttributes target = a;
            target.link = inLink_ ? a.link : std::string();
            writeCharDiff(written_, target, first);
            first = false;
            // Keeps the link too, which is how the next run can tell whether it continues the same
            // one.
            written_ = target;
        }
        // Comes after the character words, so the marker group inherits the style of its run.
        if (paraStart && listMarkerEnd != std::u16string::npos) {
            out_ += "{\\listtext";
            for (std::size_t k = i; k <= listMarkerEnd; ++k) writeUnit(text[k]);
            out_ += '}';
            // The loop's own increment steps past the closing tab.
            i = listMarkerEnd;
            continue;
        }
        char16_t u = text[i];
        while (ai < atts.size() && atts[ai].position < i) ++ai;
        if (u == kAttachmentCharacter && ai < atts.size() && atts[ai].position == i) {
            // Names go by attachment index. Without one the character is left out of the output
            // altogether.
            if (names_ && ai < names_->size()) {
                const Attachment& a = atts[ai].attachment;
                out_ += "{{\\NeXTGraphic ";
                writeEscaped(fromUtf8((*names_)[ai]), true);
                out_ += " \\width" + std::to_string(twips(a.width)) + " \\height" +
                        std::to_string(twips(a.height)) +
                        " \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}";
                out_ += static_cast<char>(0xAC);
                out_ += '}';
            }
            continue;
        }
        // A link never spans a paragraph end, so that paragraph words stay outside groups; the
        // next paragraph opens it again.
        writeUnit(u);
        if (u == u'\n') closeLink();
    }
    // A link that reaches the end of the text is still open here and must close before the
    // document's last brace.
    closeLink();
    out_ += '}';
    // The member is moved explicitly, since returning it by name would copy the whole document.
    return std::move(out_);
}

}  // namespace
}  // namespace quillet

namespace quillet {

Bytes writeRtf(const AttributedText& text) {
    RunTable runs(text.characterRuns());
    std::string s = Writer(text, runs, nullptr).run();
    return Bytes(s.begin(), s.end());
}

// The runs and styles come from the shared tables; the inner text supplies characters, paragraphs
// and attachments.
Bytes writeRtf(const SharedStyleText& text) {
    RunTable runs(text.runs, text.styles);
    std::string s = Writer(text.text, runs, nullptr).run();
    return Bytes(s.begin(), s.end());
}

// Builds the names first, since the RTF and the file list have to agree on them.
RtfdContents rtfdContentsFromAttributedText(const AttributedText& text) {
    std::vector<std::string> names;
    UniqueFileNames unique;
    RtfdContents c;
    for (const auto& placed : text.attachments()) {
        std::string n = placed.attachment.fileName;
        // The name sits in RTF text up to the next control word.
        for (auto& ch : n) {
            if (ch == '{' || ch == '}' || ch == '\\' || ch == ';') ch = '_';
        }
        while (!n.empty() && n.back() == ' ') n.pop_back();
        while (!n.empty() && n.front() == ' ') n.erase(n.begin());
        // Added even when the attachment has no data, because the writer looks names up by
        // attachment index and a gap would shift those that follow. Cleaning comes before make(),
        // so names that become equal through it are still told apart.
        names.push_back(unique.make(n));
        // A file missing from the text stays missing (its reference is kept).
        if (placed.attachment.data) c.files.push_back(RtfdFile{names.back(), placed.attachment.data});
    }
    RunTable runs(text.characterRuns());
    std::string s = Writer(text, runs, &names).run();
    c.rtf = std::make_shared<const Bytes>(s.begin(), s.end());
    return c;
}

Bytes writeFlattenedRtfd(const AttributedText& text) {
    return writeFlattenedRtfd(rtfdContentsFromAttributedText(text));
}

bool writeRtfdPackage(const AttributedText& text, const std::filesystem::path& folder, std::string* error) {
    return writeRtfdPackage(rtfdContentsFromAttributedText(text), folder, error);
}

}  // namespace quillet
