/*
 * Writes styled text as RTF in two passes. The first walks the character and paragraph runs to
 * number fonts and colours and to gather lists and table rows, because the header and the row
 * definitions need them before the text that uses them. The second goes through the text one
 * UTF-16 unit at a time, with cursors that move only forward, so the runs and attachments must be
 * in text order. It keeps the style in effect at the output position and writes just what changes
 * from it. The functions at the end choose the form of attachments: references to named files for
 * RTFD, or pictures in hex for plain RTF.
 */
#include "core/text/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quillet {
namespace {

constexpr std::string_view kCocoaVersion = "2870";

// Twentieths of a point, rounded to the nearest and halves away from zero: 5.4 gives 108, -18
// gives -360.
long long twips(double points) {
    return std::llround(points * 20);
}

// Two hex digits for a \'hh escape. Larger values are held at 255, since one escape carries one
// byte: 10 gives "0a", 300 gives "ff".
std::string hexByte(std::size_t v) {
    static const char* digits = "0123456789abcdef";
    v = std::min<std::size_t>(v, 255);
    return std::string{digits[v >> 4], digits[v & 15]};
}

bool exactIn255(double c) {
    double v = c * 255;
    return std::abs(v - std::round(v)) < 1e-9;
}

// Orders colours by their exact components. Alpha counts too, so the same red at two opacities
// takes two table entries.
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
    if (u == u'\t' || u == u'\n' || u == u'\f') return false;
    return u < 0x20 || u >= 0x7F;
}

// A PNG or JPEG picture's kind and pixel size, from its header; none for other data.
struct PictureInfo {
    // Null means neither PNG nor JPEG, and writePicture then writes nothing.
    const char* blip = nullptr;
    // Both stay 0 for a JPEG whose frame header is not found.
    std::uint32_t width = 0, height = 0;
};

// Reads n bytes, highest first: 0x01 0x2C gives 300. The caller checks that they lie inside b, and
// n is at most 4, as more would push the first bytes out of the result.
std::uint32_t bigEndian(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | b[at + static_cast<std::size_t>(k)];
    return v;
}

PictureInfo pictureInfo(const Bytes& b) {
    PictureInfo info;
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature (8), the first chunk's length and type (8) and its width and
    // height (4 each), so the reads at 16 and 20 stay inside the data.
    if (b.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), b.begin())) {
        info.blip = "\\pngblip";
        info.width = bigEndian(b, 16, 4);
        info.height = bigEndian(b, 20, 4);
        return info;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return info;
    info.blip = "\\jpegblip";
    // The frame header (SOF0 to SOF15 but for DHT, JPG and DAC) holds the size.
    for (std::size_t k = 2; k + 9 < b.size();) {
        // k stands on the 0xFF that opens a segment; anything else means the segments can't be
        // followed, and the size stays 0. The loop's bound keeps the farthest read, at k + 8,
        // inside the data.
        if (b[k] != 0xFF) break;
        const std::uint8_t marker = b[k + 1];
        // A marker may have extra 0xFF bytes before it, so this steps one byte and looks again.
        if (marker == 0xFF) {
            ++k;
            continue;
        }
        const std::uint32_t length = bigEndian(b, k + 2, 2);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // The marker (2 bytes), the length (2) and the sample precision (1) come first, then
            // the height and, after it, the width.
            info.height = bigEndian(b, k + 5, 2);
            info.width = bigEndian(b, k + 7, 2);
            break;
        }
        // No frame header can be expected after the end of the image or the start of the scan
        // data, and a length below 2 is malformed because the length counts its own two bytes.
        if (marker == 0xD9 || marker == 0xDA || length < 2) break;
        // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by
        // one at 20.
        k += 2 + length;
    }
    return info;
}

// The attributes are referred to, not copied, so a RunRef must not outlive the runs or styles
// behind its table.
struct RunRef {
    std::size_t start;
    std::size_t length;
    const CharAttributes& attributes;
};

// The character runs the writer walks: an AttributedText's, or shared styles by index.
class RunTable {
  public:
    // Both constructors keep pointers to the caller's vectors, which must outlive the table.
    // Whether full_ is set tells the two forms apart.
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
        // The style index is used unchecked: it must be below the number of styles.
        return RunRef{r.start, r.length, (*styles_)[r.style]};
    }

  private:
    const std::vector<CharRun>* full_ = nullptr;
    const std::vector<StyleRun>* shared_ = nullptr;
    const std::vector<CharAttributes>* styles_ = nullptr;
};

// Serves for one document: run fills the tables and then moves the output away, so a second call
// would start from stale state. The text, runs and names are held by reference or pointer and must
// outlive it.
class Writer {
  public:
    // With null names, attachments are written as pictures. Otherwise entry i names the text's
    // attachment i, in the same order.
    Writer(const AttributedText& text, const RunTable& runs, const std::vector<std::string>* attachmentNames)
        : t_(text), runs_(runs), names_(attachmentNames) {}

    std::string run();

  private:
    void collectTables();
    // No colour gives 0, the empty first entry of the colour table. Meaningful only after
    // collectTables, as an unknown colour gives 0 too.
    int colorIndex(const std::optional<Color>& c) const {
        if (!c) return 0;
        auto it = colors_.find(ColorKey{*c});
        return it == colors_.end() ? 0 : it->second;
    }
    int fontIndex(const CharAttributes& a) const {
        auto it = fonts_.find(fontNameOf(a));
        return it == fonts_.end() ? 0 : it->second;
    }
    // An empty name and "Helvetica" count as one font, so a change between them writes no \f.
    static std::string fontNameOf(const CharAttributes& a) {
        return a.fontName.empty() ? "Helvetica" : a.fontName;
    }
    void writeEscaped(std::u16string_view s, bool inName = false);
    void writeUnit(char16_t u);
    void writeParagraph(const ParagraphAttributes& p);
    void writeCharDiff(const CharAttributes& from, const CharAttributes& to, bool full);
    void openLink(const std::string& url, const std::string& title);
    // {\*\word text}, its line ends as \u10 (a paragraph end there would be one of the text's);
    // nothing for empty text.
    void writeKept(std::string_view word, const std::string& text);
    void closeLink();
    void writePicture(const Attachment& a);
    // tables
    struct RowEntry {
        TableCell cell;
        bool continuation = false;  // the place a cell from a row above spans into
    };
    using RowKey = std::pair<int, int>;  // table, row
    void collectRows();
    void writeRowDefinition(const RowKey& key);
    void writeCellEnd(std::size_t level);
    void writeRowEnd(std::size_t level, const TableCell& cell, bool lastRow);
    void writeContinuations(std::size_t level, const TableCell& upTo, bool all);
    std::string cellDefinition(const TableCell& c, bool continuation, bool startsSpan, long long right);
    long long cellRight(const TableCell& c) const;

    const AttributedText& t_;
    const RunTable& runs_;
    const std::vector<std::string>* names_;
    std::string out_;
    std::map<std::string, int> fonts_;
    std::vector<std::string> fontOrder_;
    // Indexes into the RTF colour table: 0 is its empty entry and 1 is white, so colorOrder_[k]
    // has index k + 2.
    std::map<ColorKey, int> colors_;
    std::vector<Color> colorOrder_;
    std::map<int, std::map<int, ListItem>> lists_;  // list -> level -> how the level looks
    std::map<RowKey, std::vector<RowEntry>> rows_;
    std::map<int, std::vector<double>> columnWidths_;  // per table, points
    // How many of a row's continuation cells are already out, so that writeContinuations can run
    // at each new cell and again at the row's end without repeating one.
    std::map<RowKey, std::size_t> continuationsWritten_;

    // Set by writeParagraph so that the next character words start on a line of their own.
    bool afterParagraphWords_ = false;
    bool ucPrefix_ = true;  // groups of the header do not inherit the body's \uc0
    bool inLink_ = false;
    CharAttributes written_;      // the state in effect at the output position
    CharAttributes outsideLink_;  // the state to return to when a link group closes
};

// Must run before anything is written. Numbers go out in order of first use, and a font or colour
// seen again keeps its first number.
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
                colors_[key] = 1;
                continue;
            }
            // The first colour that isn't white gets 2, the next 3, and so on, in step with
            // colorOrder_.
            colors_[key] = static_cast<int>(colorOrder_.size()) + 2;
            colorOrder_.push_back(**c);
        }
    }
    // A text without runs still gets a full set of character words from run, and their \f0 needs
    // an entry to point to.
    if (fontOrder_.empty()) {
        fonts_["Helvetica"] = 0;
        fontOrder_.push_back("Helvetica");
    }
    // Cell backgrounds and borders are numbered in the same sequence as the text's colours.
    auto addColor = [&](const std::optional<Color>& c) {
        if (!c || colors_.count(ColorKey{*c})) return;
        if (*c == Color{1, 1, 1, 1}) {
            colors_[ColorKey{*c}] = 1;
            return;
        }
        colors_[ColorKey{*c}] = static_cast<int>(colorOrder_.size()) + 2;
        colorOrder_.push_back(*c);
    };
    for (const auto& run : t_.paragraphRuns()) {
        const auto& li = run.attributes.listItem;
        // The last paragraph at a list's level decides how that level looks. The clamp to 0-8 is
        // the one writeParagraph uses for \ilvl, so each level named in the body has a definition.
        if (li.list > 0) lists_[li.list][std::clamp(li.level, 0, 8)] = li;
        for (const auto& cell : run.attributes.cells) {
            addColor(cell.background);
            for (const auto* b : {&cell.left, &cell.top, &cell.right, &cell.bottom}) addColor(b->color);
        }
    }
    collectRows();
}

// The cells of each row in column order, with the places cells of rows above span into, and
// each table's column widths.
void Writer::collectRows() {
    std::map<int, std::map<int, double>> widths;  // table -> column -> width of a one-column cell
    std::map<int, int> columns;
    for (const auto& run : t_.paragraphRuns()) {
        for (const auto& c : run.attributes.cells) {
            auto& row = rows_[{c.table, c.row}];
            // A cell with several paragraphs comes up once for each of them; its row takes it
            // once.
            if (std::none_of(row.begin(), row.end(), [&](const RowEntry& e) { return e.cell.sameCell(c); }))
                row.push_back(RowEntry{c, false});
            const int span = std::max(1, c.columnSpan);
            // The table is as wide as its farthest cell edge: a cell at column 2 that spans 3
            // makes it 5 columns.
            columns[c.table] = std::max(columns[c.table], c.column + span);
            // The first fixed width found for a column counts, with the padding on both sides
            // added. A spanning cell or a percentage can't tell the width of one column.
            if (span == 1 && c.width > 0 && !c.widthInPercent && !widths[c.table].count(c.column))
                widths[c.table][c.column] = c.width + c.padding.left + c.padding.right;
        }
    }
    // Gathered apart from rows_, because adding to the vectors while walking them would invalidate
    // the iterators.
    std::vector<std::pair<RowKey, RowEntry>> spans;
    for (const auto& [key, entries] : rows_) {
        for (const auto& e : entries) {
            // A cell in row 1 with rowSpan 3 adds an entry to rows 2 and 3. The limit of 10000
            // bounds the work for a huge span.
            for (int r = 1; r < e.cell.rowSpan && r < 10000; ++r)
                spans.push_back({{key.first, key.second + r}, {e.cell, true}});
        }
    }
    for (auto& [key, e] : spans) {
        // Looked up with find so that a span reaching past the last row creates no new rows.
        auto it = rows_.find(key);
        if (it != rows_.end()) it->second.push_back(std::move(e));
    }
    for (auto& [key, entries] : rows_) {
        // The row definition and writeContinuations both rely on this column order. Being stable,
        // the sort keeps a row's own cells before continuations in the same column.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const RowEntry& a, const RowEntry& b) { return a.cell.column < b.cell.column; });
    }
    // At most 4096 columns get a width, so a very high column number can't ask for a huge vector;
    // cellRight stops at the vector's end.
    for (const auto& [table, n] : columns) {
        // Columns no one-column cell gives a width share what the others leave of a page line.
        std::vector<double> w(static_cast<std::size_t>(std::min(n, 4096)), 0);
        double known = 0;
        int unknown = 0;
        for (std::size_t c = 0; c < w.size(); ++c) {
            auto it = widths[table].find(static_cast<int>(c));
            if (it != widths[table].end()) {
                w[c] = it->second;
                known += it->second;
            } else {
                ++unknown;
            }
        }
        // With one known column of 100 points out of three, the other two get (432 - 100) / 2 =
        // 166 each. They never fall below 36, even when the known columns fill the line.
        const double rest = unknown ? std::max(36.0, (432 - known) / unknown) : 0;
        for (double& x : w) {
            // 0 marks a column without a width of its own, as widths are taken only from cells
            // whose width is above 0.
            if (x == 0) x = rest;
        }
        columnWidths_[table] = std::move(w);
    }
}

// The cell's right edge in twips, summed over the columns up to and including its last: widths of
// 100 and 50 points put the edge of a cell spanning both at 3000. Rounding happens once, after the
// sum, so cells that end at the same column share one edge in all rows.
long long Writer::cellRight(const TableCell& c) const {
    auto it = columnWidths_.find(c.table);
    if (it == columnWidths_.end()) return 0;
    double right = 0;
    const auto last = static_cast<std::size_t>(std::max(0, c.column + std::max(1, c.columnSpan)));
    for (std::size_t k = 0; k < last && k < it->second.size(); ++k) right += it->second[k];
    return twips(right);
}

// One cell's part of a row definition. `right` goes into \cellx, which ends the cell's definition
// in RTF, so all the cell's other words have to come before it.
std::string Writer::cellDefinition(const TableCell& c, bool continuation, bool startsSpan, long long right) {
    std::string d;
    switch (c.verticalAlignment) {
        case VerticalAlignment::Top:
            d += "\\clvertalt";
            break;
        case VerticalAlignment::Middle:
            d += "\\clvertalc";
            break;
        case VerticalAlignment::Bottom:
            d += "\\clvertalb";
            break;
    }
    d += c.background ? " \\clcbpat" + std::to_string(colorIndex(c.background)) + ' ' : " \\clshdrawnil ";
    if (c.width > 0) {
        // RTF counts a percentage width in fiftieths of a percent and a fixed one in twips: 50
        // percent gives \clwWidth2500\clftsWidth2, 50 points give \clwWidth1000\clftsWidth3.
        if (c.widthInPercent)
            d += "\\clwWidth" + std::to_string(std::llround(c.width * 50)) + "\\clftsWidth2 ";
        else
            d += "\\clwWidth" + std::to_string(twips(c.width)) + "\\clftsWidth3 ";
    } else {
        d += "\\clftsWidth1 ";
    }
    if (c.minimumHeight > 0) d += "\\clheight" + std::to_string(twips(c.minimumHeight)) + ' ';
    const std::pair<const char*, const CellBorder*> borders[] = {
        {"\\clbrdrt", &c.top}, {"\\clbrdrl", &c.left}, {"\\clbrdrb", &c.bottom}, {"\\clbrdrr", &c.right}};
    for (const auto& [word, b] : borders) {
        d += word;
        if (b->width > 0) {
            // A hairline can round to 0 twips, which would lose it, so a border that has a width
            // gets at least 1.
            d += "\\brdrs\\brdrw" + std::to_string(std::max(1LL, twips(b->width)));
            if (b->color) d += "\\brdrcf" + std::to_string(colorIndex(b->color));
            d += ' ';
        } else {
            d += "\\brdrnil ";
        }
    }
    const std::pair<const char*, double> pads[] = {{"\\clpadl", c.padding.left},
                                                   {"\\clpadt", c.padding.top},
                                                   {"\\clpadr", c.padding.right},
                                                   {"\\clpadb", c.padding.bottom}};
    for (const auto& [word, v] : pads) {
        if (v > 0) d += word + std::to_string(twips(v)) + ' ';
    }
    // \clvmgf marks the top cell of a vertical merge and \clvmrg the cells below that belong to
    // it.
    if (continuation)
        d += "\\clvmrg ";
    else if (startsSpan)
        d += "\\clvmgf ";
    d += "\\gaph\\cellx" + std::to_string(right) + '\n';
    return d;
}

// Lists all cells of the row, continuations included, in the order their contents are written. A
// reader pairs definitions with cells by position, so the two must agree in number and order.
void Writer::writeRowDefinition(const RowKey& key) {
    auto it = rows_.find(key);
    std::string d =
        "\\trowd \\taflags1 \\trgaph108\\trleft-108 \\trbrdrt\\brdrnil \\trbrdrl\\brdrnil "
        "\\trbrdrr\\brdrnil \n";
    if (it != rows_.end()) {
        for (const auto& e : it->second)
            d += cellDefinition(e.cell, e.continuation, !e.continuation && e.cell.rowSpan > 1,
                                cellRight(e.cell));
    }
    out_ += d;
}

// The empty cells that stand where cells of rows above span into this one: those left of
// `upTo`, or all that are left.
void Writer::writeContinuations(std::size_t level, const TableCell& upTo, bool all) {
    const RowKey key{upTo.table, upTo.row};
    auto it = rows_.find(key);
    if (it == rows_.end()) return;
    std::size_t& done = continuationsWritten_[key];
    // Counts the continuations passed, to skip those already out. With continuations at columns 0
    // and 2 and a real cell at 1, the call for that cell writes the first; the call at the row's
    // end skips it and writes the second.
    std::size_t seen = 0;
    for (const auto& e : it->second) {
        if (!e.continuation) continue;
        // Entries are sorted by column, so nothing further on can be to the left of `upTo`.
        if (!all && e.cell.column >= upTo.column) break;
        if (++seen <= done) continue;
        ++done;
        // level counts from 0 and \itap from 1. The outermost table ends its cells with \cell,
        // deeper ones with \nestcell.
        out_ +=
            "\\pard\\intbl\\itap" + std::to_string(level + 1) + (level == 0 ? "\\cell \n" : "\\nestcell \n");
        afterParagraphWords_ = false;
    }
}

// Takes the place of the line end in the text: the cell word also ends the cell's last paragraph.
void Writer::writeCellEnd(std::size_t level) {
    out_ += level == 0 ? "\\cell " : "\\nestcell ";
}

// Continuations to the right of the last real cell have to be out before the row closes. `cell`
// may be any cell of the row, as it serves to name the table and row.
void Writer::writeRowEnd(std::size_t level, const TableCell& cell, bool lastRow) {
    writeContinuations(level, cell, true);
    // A top-level row has had its definition already, written by run before its first cell.
    if (level == 0) {
        out_ += lastRow ? "\\lastrow\\row\n" : "\\row\n";
        return;
    }
    // A nested row's definition follows its cells, where Word and LibreOffice look for it.
    out_ += "{\\*\\nesttableprops";
    writeRowDefinition({cell.table, cell.row});
    // Readers without nested tables take the \par in the \nonesttables group as the row's end.
    out_ += lastRow ? "\\lastrow\\nestrow}{\\nonesttables\\par}\n" : "\\nestrow}{\\nonesttables\\par}\n";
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
            // In RTF a backslash before a line feed means the same as \par.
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
    // The space ends the number. Without it, a digit that follows in the text would be read as
    // part of the code.
    out_ += ' ';
}

// With inName, line ends and tabs become underscores, so that a file name stays in one piece.
void Writer::writeEscaped(std::u16string_view s, bool inName) {
    for (char16_t u : s) {
        if (inName && (u == u'\n' || u == u'\t')) u = u'_';
        writeUnit(u);
    }
}

// \pard resets the paragraph to its defaults, so most values are written only where they differ
// from them, and nothing of the paragraph before has to be undone.
void Writer::writeParagraph(const ParagraphAttributes& p) {
    out_ += "\\pard";
    if (!p.cells.empty()) out_ += "\\intbl\\itap" + std::to_string(p.cells.size());
    // A kind word applies to the \tx after it, so it goes first; a left tab has none.
    for (const auto& tab : p.tabStops) {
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
    // \fi is relative to \li: a head indent of 18 points and a first line at 36 give \li360\fi360.
    // Rounding both before subtracting makes \li plus \fi equal the rounded first-line indent.
    if (p.firstLineHeadIndent != p.headIndent) {
        out_ += "\\fi" + std::to_string(twips(p.firstLineHeadIndent) - twips(p.headIndent));
    }
    if (p.tailIndent != 0) out_ += "\\ri" + std::to_string(twips(p.tailIndent));
    // One line height rule is written, and a multiple wins. It counts 240 to the line, so 1.5
    // gives \sl360\slmult1. Otherwise equal minimum and maximum heights give a negative \sl, an
    // exact height (14 points is \sl-280), and a minimum alone gives a positive one, "at least".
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
        // The number is one that run declares in the list override table.
        out_ += "\\ls" + std::to_string(p.listItem.list) + "\\ilvl" +
                std::to_string(std::clamp(p.listItem.level, 0, 8));
    }
    // A heading's level as Word and LibreOffice keep it; a code block's language in a group
    // other readers skip.
    if (p.headingLevel > 0) out_ += "\\outlinelevel" + std::to_string(std::min(p.headingLevel, 9) - 1);
    // Natural as the text system writes it; a set direction in the words every reader knows.
    switch (p.baseWritingDirection) {
        case WritingDirection::Natural:
            out_ += "\\pardirnatural";
            break;
        case WritingDirection::LeftToRight:
            out_ += "\\ltrpar";
            break;
        case WritingDirection::RightToLeft:
            out_ += "\\rtlpar";
            break;
    }
    out_ += "\\partightenfactor0";
    if (p.codeBlock) {
        out_ += "{\\*\\codeblock ";
        for (char c : p.codeLanguage) {
            // Keeps printable ASCII without blanks, backslashes or braces, so the name can't end
            // its group or start a control word: "objective c" becomes "objectivec".
            if (c > ' ' && c < 0x7F && c != '\\' && c != '{' && c != '}') out_ += c;
        }
        out_ += '}';
    }
    // The Markdown the paragraph was read from, for writing it back: a group other readers skip.
    writeKept("markdownsource", p.markdownSource);
    out_ += '\n';
    afterParagraphWords_ = true;
}

// Writes the words that lead from one style to the other. With `full`, `from` is ignored: font,
// size and text colour are always written and the rest where it isn't plain, as at the start of
// the body, where no style has been set yet.
void Writer::writeCharDiff(const CharAttributes& from, const CharAttributes& to, bool full) {
    std::string w;
    if (full || fontNameOf(from) != fontNameOf(to)) w += "\\f" + std::to_string(fontIndex(to));
    if (full ? to.bold : from.bold != to.bold) w += to.bold ? "\\b" : "\\b0";
    if (full ? to.italic : from.italic != to.italic) w += to.italic ? "\\i" : "\\i0";
    if (full ? to.hidden : from.hidden != to.hidden) w += to.hidden ? "\\v" : "\\v0";
    if (full || from.fontSize != to.fontSize) {
        // \fs counts half points, so 12.5 points is \fs25 exactly. 12.25 would be 24.5 halves, so
        // it goes out as \fs25 with \fsmilli12250 to keep the true size.
        double half = to.fontSize * 2;
        w += "\\fs" + std::to_string(std::llround(half));
        if (std::abs(half - std::round(half)) > 1e-9)
            w += "\\fsmilli" + std::to_string(std::llround(to.fontSize * 1000));
        w += ' ';
    }
    if (full || from.foreground != to.foreground)
        w += "\\cf" + std::to_string(colorIndex(to.foreground)) + ' ';
    // A background that goes away is written as \cb0, the table's empty entry.
    if (full ? to.background.has_value() : from.background != to.background) {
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
        // Switches off single and double strikethrough alike.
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
    if (w.empty()) return;
    // The space ends the last word, or the text would run into it: \b before "old" would read as
    // \bold.
    if (w.back() != ' ') w += ' ';
    // As the text system lays it out: a blank line between paragraph and character words.
    if (afterParagraphWords_) out_ += '\n';
    afterParagraphWords_ = false;
    out_ += w;
}

// A link's title goes in a group of its own inside the field's instruction, which other readers
// skip: in Word's \o "title" a quote of the title would cut the address short for LibreOffice.
void Writer::openLink(const std::string& url, const std::string& title) {
    // Opens the field group and, after the instruction, the \fldrslt group that holds the visible
    // text. Both stay open until closeLink.
    out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
    std::u16string u = fromUtf8(url);
    for (char16_t c : u) {
        // A quote would end the quoted address, so it is percent-encoded; line ends, tabs and
        // other control characters become spaces.
        if (c == u'"')
            out_ += "%22";
        else if (c < 0x20)
            out_ += ' ';
        else
            writeUnit(c);
    }
    out_ += "\"}";
    writeKept("linktitle", title);
    out_ += "}{\\fldrslt ";
    inLink_ = true;
    // Style changes made inside the group end with it, so the style from before is kept for
    // closeLink to go back to.
    outsideLink_ = written_;
}

// A picture as Word and LibreOffice write it: the PNG or JPEG bytes in hex with their pixel size
// and the size they show at (twips). Other files have no place in plain RTF.
void Writer::writePicture(const Attachment& a) {
    // An attachment without data, like one that is neither PNG nor JPEG, leaves no trace in the
    // output.
    if (!a.data) return;
    const PictureInfo info = pictureInfo(*a.data);
    if (!info.blip) return;
    // Without a size of its own, a picture shows at one point per pixel: 640 pixels wide gives
    // \picwgoal12800.
    const double width = a.width > 0 ? a.width : info.width, height = a.height > 0 ? a.height : info.height;
    out_ += "{\\pict";
    out_ += info.blip;
    out_ += "\\picw" + std::to_string(info.width) + "\\pich" + std::to_string(info.height) + "\\picwgoal" +
            std::to_string(twips(width)) + "\\pichgoal" + std::to_string(twips(height)) + '\n';
    static const char* digits = "0123456789abcdef";
    std::size_t column = 0;
    // Room for two digits per byte and a line feed after each 64 bytes, so a large picture doesn't
    // make the string grow again and again.
    out_.reserve(out_.size() + a.data->size() * 2 + a.data->size() / 64 + 2);
    for (std::uint8_t byte : *a.data) {
        out_ += digits[byte >> 4];
        out_ += digits[byte & 15];
        if (++column == 64) {
            out_ += '\n';
            column = 0;
        }
    }
    out_ += '}';
}

// `word` goes out unescaped and must be a bare control word without its backslash; the text is
// escaped.
void Writer::writeKept(std::string_view word, const std::string& text) {
    if (text.empty()) return;
    // \uc0 of its own: its \u have no fallback characters, whatever the body says.
    out_ += "{\\*\\";
    out_ += word;
    out_ += "\\uc0 ";
    for (char16_t c : fromUtf8(text)) {
        if (c == u'\n')
            out_ += "\\u10 ";
        else
            writeUnit(c);
    }
    out_ += '}';
}

// Closes the \fldrslt and field groups. Does nothing without an open link, so callers need not
// check. The reader drops the link's style at the closing braces, so written_ must go back too, or
// the next writeCharDiff would compare with a style no longer in effect.
void Writer::closeLink() {
    if (!inLink_) return;
    out_ += "}}";
    inLink_ = false;
    written_ = outsideLink_;
}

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
        // The number is the font's place in fontOrder_, the same that fontIndex returns.
        out_ += "\\f" + std::to_string(i) + cls + "\\fcharset0 ";
        // A semicolon would end the font's entry early.
        for (char16_t u : fromUtf8(f)) writeUnit(u == u';' ? u'_' : u);
        out_ += ';';
    }
    // The lone semicolon is entry 0, "no colour", and white is entry 1; colorOrder_ follows from
    // 2.
    out_ += "}\n{\\colortbl;\\red255\\green255\\blue255;";
    // Starts with two empty entries for the same two places. Both tables need the same number of
    // entries, as they are matched by position.
    std::string expanded = "{\\*\\expandedcolortbl;;";
    for (const Color& c : colorOrder_) {
        out_ += "\\red" + std::to_string(std::lround(std::clamp(c.r, 0.0, 1.0) * 255)) + "\\green" +
                std::to_string(std::lround(std::clamp(c.g, 0.0, 1.0) * 255)) + "\\blue" +
                std::to_string(std::lround(std::clamp(c.b, 0.0, 1.0) * 255)) + ';';
        // A colour the plain table holds exactly needs no expanded entry.
        if (c.a == 1 && exactIn255(c.r) && exactIn255(c.g) && exactIn255(c.b)) {
            expanded += ';';
            continue;
        }
        // Expanded components count to 100000, so 0.5 is kept as 50000 where the plain table
        // rounds it to 128 of 255.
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
            // A list gets its map entry together with its first level, so there is a last one to
            // read.
            int maxLevel = levels.rbegin()->first;
            // A level is known by its position, so those above the deepest used are written even
            // if no paragraph has them: a list used only at level 2 gets levels 0, 1 and 2.
            for (int level = 0; level <= maxLevel && level < 9; ++level) {
                auto it = levels.find(level);
                const std::string marker = it == levels.end() || it->second.markerFormat.empty()
                                               ? "{disc}"
                                               : it->second.markerFormat;
                const int start = it == levels.end() ? 1 : it->second.start;
                const ListMarkerFormat f = parseListMarkerFormat(marker);
                // Word's number format; its level text is the marker with the number as \'0N.
                int nfc = 23;
                // Styles not named here keep 23, Word's number for a bullet.
                switch (f.style) {
                    case ListMarkerStyle::Decimal:
                        nfc = 0;
                        break;
                    case ListMarkerStyle::UpperRoman:
                        nfc = 1;
                        break;
                    case ListMarkerStyle::LowerRoman:
                        nfc = 2;
                        break;
                    case ListMarkerStyle::UpperAlpha:
                        nfc = 3;
                        break;
                    case ListMarkerStyle::LowerAlpha:
                        nfc = 4;
                        break;
                    default:
                        break;
                }
                out_ += "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\levelnfcn" + std::to_string(nfc) +
                        "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + std::to_string(start) +
                        "\\levelspace360\\levelindent0{\\*\\levelmarker ";
                // The marker's braces have to be escaped: "{disc}" goes out as \{disc\}.
                for (char16_t u : fromUtf8(marker)) writeUnit(u);
                out_ += "}{\\leveltext\\leveltemplateid" +
                        std::to_string(static_cast<long long>(list) * 100 + level + 1);
                // A bullet's level text is the marker itself after its length, so one character
                // gives \'01 and then the bullet. \levelnumbers stays empty, as there is no number
                // to place.
                if (nfc == 23) {
                    const std::u16string bullet = listMarkerText(marker, start);
                    out_ += "\\'" + hexByte(bullet.size());
                    for (char16_t u : bullet) writeUnit(u);
                    out_ += ";}{\\levelnumbers;}";
                } else {
                    // The level text is its length, the prefix, the level as a placeholder for the
                    // number, and the suffix. With prefix "(" and suffix ")" at level 0 that is
                    // \'03(\'00). \levelnumbers gives the placeholder's place counted from 1, here
                    // \'02.
                    const std::u16string prefix = fromUtf8(f.prefix), suffix = fromUtf8(f.suffix);
                    out_ += "\\'" + hexByte(prefix.size() + suffix.size() + 1);
                    for (char16_t u : prefix) writeUnit(u);
                    out_ += "\\'" + hexByte(static_cast<std::size_t>(level));
                    for (char16_t u : suffix) writeUnit(u);
                    out_ += ";}{\\levelnumbers\\'" + hexByte(prefix.size() + 1) + ";}";
                }
                // Each level is indented 720 twips (36 points) further, and the marker hangs 360
                // to the left of the text.
                out_ += "\\fi-360\\li" + std::to_string(720 * (level + 1)) + "\\lin" +
                        std::to_string(720 * (level + 1)) + " }";
            }
            out_ += "{\\listname ;}\\listid" + std::to_string(list) + "}\n";
            // The override has the list's own number, so the \ls of a paragraph leads through it
            // to the definition with the same \listid.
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
        // Testing bytes is enough: those of a character beyond ASCII are all 0x80 or higher in
        // UTF-8.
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
    // Positions in the character runs, paragraph runs and attachments. They never go back, which
    // keeps the walk linear.
    std::size_t ri = 0, pi = 0, ai = 0;
    bool first = true;
    // The paragraph whose words are in effect; null makes the next paragraph write its words in
    // any case.
    const ParagraphAttributes* lastPara = nullptr;
    std::size_t listMarkerEnd = std::u16string::npos;
    static const ParagraphAttributes kDefaultPara;
    // The loop below has nothing to do for an empty text, so its paragraph words, font and size
    // are written here.
    if (text.empty()) {
        writeParagraph(kDefaultPara);
        written_ = CharAttributes{};
        writeCharDiff(written_, written_, true);
    }
    const std::vector<TableCell> kNoCells;
    const std::vector<TableCell>* prevCells = &kNoCells;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool paraStart = i == 0 || text[i - 1] == u'\n';
        if (paraStart) {
            while (pi + 1 < paras.size() && paras[pi + 1].start <= i) ++pi;
            const ParagraphAttributes& p =
                pi < paras.size() && paras[pi].start <= i ? paras[pi].attributes : kDefaultPara;
            // Goes on for the first paragraph after a table as well, so that no link group stays
            // open across the table's edge.
            if (!p.cells.empty() || !prevCells->empty()) {
                closeLink();
                for (std::size_t d = 0; d < p.cells.size(); ++d) {
                    const TableCell& c = p.cells[d];
                    const bool sameRow = d < prevCells->size() && (*prevCells)[d].table == c.table &&
                                         (*prevCells)[d].row == c.row;
                    const bool sameCell = d < prevCells->size() && (*prevCells)[d].sameCell(c);
                    // The text system writes a row's definition before its cells.
                    if (!sameRow && d == 0) {
                        out_ += "\n\\itap1";
                        writeRowDefinition({c.table, c.row});
                        afterParagraphWords_ = false;
                    }
                    // A new cell first gets the empty cells to its left. Their \pard resets the
                    // paragraph, so its words must be written again.
                    if (!sameCell) {
                        writeContinuations(d, c, false);
                        lastPara = nullptr;
                    }
                }
            }
            prevCells = &p.cells;
            // \pard has to stand outside a link's group, or its effect would end with the link.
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
                // The marker is written under one set of character words, so a single run must
                // cover it up to and including its second tab.
                bool oneRun =
                    ri < runs.size() && j != std::u16string::npos && runs[ri].start + runs[ri].length > j;
                // Accepts a marker of at most 15 units between its tabs, without attachments. A
                // line end found before the second tab means there is no marker.
                bool plain = j != std::u16string::npos && text[j] == u'\t' && j - i <= 16 &&
                             text.substr(i, j - i).find(kAttachmentCharacter) == std::u16string::npos;
                if (oneRun && plain && runs[ri].attributes.link.empty()) listMarkerEnd = j;
            }
        }
        while (ri < runs.size() && runs[ri].start + runs[ri].length <= i) ++ri;
        // Looks at the run at each paragraph start even when it began earlier, because the link
        // may have been closed at the paragraph's end and has to be opened again. An unchanged
        // style writes nothing.
        if (ri < runs.size() && (runs[ri].start == i || paraStart)) {
            const CharAttributes& a = runs[ri].attributes;
            // The order matters: the old link closes first, which restores the style from before
            // it, then the new one opens, and the character words come last, so that they fall
            // inside the new group.
            if (inLink_ && (written_.link != a.link || written_.linkTitle != a.linkTitle)) closeLink();
            if (!inLink_ && !a.link.empty()) openLink(a.link, a.linkTitle);
            CharAttributes target = a;
            target.link = inLink_ ? a.link : std::string();
            target.linkTitle = inLink_ ? a.linkTitle : std::string();
            writeCharDiff(written_, target, first);
            first = false;
            written_ = target;
        }
        // The marker's units go out in one step, both tabs included. i is left on the second tab,
        // so the loop goes on with the item's text.
        if (paraStart && listMarkerEnd != std::u16string::npos) {
            out_ += "{\\listtext";
            for (std::size_t k = i; k <= listMarkerEnd; ++k) writeUnit(text[k]);
            out_ += '}';
            i = listMarkerEnd;
            continue;
        }
        char16_t u = text[i];
        while (ai < atts.size() && atts[ai].position < i) ++ai;
        if (u == kAttachmentCharacter && ai < atts.size() && atts[ai].position == i) {
            if (names_ && ai < names_->size()) {
                const Attachment& a = atts[ai].attachment;
                out_ += "{{\\NeXTGraphic ";
                // The name must match the file name in the package, so
                // rtfdContentsFromAttributedText takes out what RTF would treat as special before
                // it gets here.
                writeEscaped(fromUtf8((*names_)[ai]), true);
                out_ += " \\width" + std::to_string(twips(a.width)) + " \\height" +
                        std::to_string(twips(a.height)) +
                        " \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc";
                // What Markdown or HTML said of a picture, in groups other readers skip.
                writeKept("attachmentdescription", a.description);
                writeKept("markdownsource", a.markdownSource);
                out_ += "\n}";
                out_ += static_cast<char>(0xAC);
                out_ += '}';
            } else {
                writePicture(atts[ai].attachment);
            }
            continue;
        }
        // A link never spans a paragraph end, so that paragraph words stay outside groups; the
        // next paragraph opens it again.
        if (u == u'\n' && !lastPara->cells.empty()) {
            // lastPara can't be null here: each paragraph's start sets it, and only a paragraph
            // end inside a table clears it.
            closeLink();
            // Which of the paragraph's cells end here, innermost first, and with them rows.
            const std::vector<TableCell>& cells = lastPara->cells;
            const std::vector<TableCell>& next =
                i + 1 < text.size() ? t_.paragraphAttributesAt(i + 1).cells : kNoCells;
            std::size_t keep = cells.size();  // levels whose cell goes on
            while (keep > 0 && !(keep - 1 < next.size() && next[keep - 1].sameCell(cells[keep - 1]))) --keep;
            // The next paragraph is in the same cell at all depths, so this is a plain line end.
            if (keep == cells.size()) {
                writeUnit(u);
                continue;
            }
            // From cells {A, B} to {A, C} in B's row, only B ends. From {A, B} to no cells, B and
            // its nested row end first, then A and its row, so the inner table is complete before
            // the cell around it closes.
            for (std::size_t d = cells.size(); d-- > keep;) {
                const TableCell& c = cells[d];
                // An outer nested cell ends at its own depth (the paragraph's is deeper).
                if (d + 1 < cells.size() && d > 0) out_ += "\\itap" + std::to_string(d + 1);
                writeCellEnd(d);
                // No cell of this table at the same depth in the next paragraph means that the row
                // was the table's last.
                const bool sameTable = d < next.size() && next[d].table == c.table;
                const bool sameRow = sameTable && next[d].row == c.row;
                if (!sameRow)
                    writeRowEnd(d, c, !sameTable);
                else if (d == keep)
                    out_ += '\n';
            }
            lastPara = nullptr;  // a cell's words do not carry over
            continue;
        }
        writeUnit(u);
        if (u == u'\n') closeLink();
    }
    // A text that ends inside a table leaves its last cell open, as its last paragraph is: a
    // cell end would add a paragraph end.
    closeLink();
    out_ += '}';
    return std::move(out_);
}

}  // namespace
}  // namespace quillet

namespace quillet {

// Attachments that are PNG or JPEG are embedded as pictures; others are left out.
Bytes writeRtf(const AttributedText& text) {
    RunTable runs(text.characterRuns());
    std::string s = Writer(text, runs, nullptr).run();
    return Bytes(s.begin(), s.end());
}

// Each run looks up its style by index, so the text's own character runs are never touched.
Bytes writeRtf(const SharedStyleText& text) {
    RunTable runs(text.runs, text.styles);
    std::string s = Writer(text.text, runs, nullptr).run();
    return Bytes(s.begin(), s.end());
}

// Gives each attachment a name, in text order, and uses that same name in the RTF and for the
// file, so that the reference finds its data.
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
        // Made unique after the replacements, as these can make two names equal: "a;b" and "a_b"
        // both become "a_b". Names are added even for attachments without data, to keep the list
        // in step with the attachments.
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
