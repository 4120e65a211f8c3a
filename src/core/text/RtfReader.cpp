/*
 * Turns RTF bytes into styled text or bare UTF-16. Parser walks the bytes once with a stack of
 * groups: bytes are decoded to characters, put() sends each where its group's destination says,
 * and putText() records character runs, paragraph ends and table cells beside the text. Font,
 * colour and list numbers become attributes after run(), in result() or sharedResult(), when the
 * tables are complete. PlainScanner is a quicker pass for plain text; when it gives up,
 * rtfPlainText() runs Parser unstyled. Both must yield the same characters, so a rule changed in
 * one has to be changed in the other.
 */
#include "core/text/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/text/CodePage.h"
#include "core/util/PercentEncoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {
namespace {

// At the first group's brace: where blanks stand between it and \rtf, the \rtf after them
// (the brace is then taken as opened); else none, and the brace is read as usual.
const std::uint8_t* rtfAfterBlanks(const std::uint8_t* brace, const std::uint8_t* end) {
    // Data with no brace at all leaves both callers standing at the end, and then there is no
    // group to look into.
    if (brace >= end) return nullptr;
    // The search starts after the brace, so the pointer returned stands on the backslash of \rtf
    // and the caller opens the group itself.
    const std::uint8_t* q = brace + 1;
    while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
    // At least one blank must have been passed. For "{\rtf1" the result is null and the main loop
    // opens the group; for "{ \rtf1" the caller jumps over the blank, which would otherwise be
    // read as the first character of the text.
    if (q > brace + 1 && end - q >= 4 && std::memcmp(q, "\\rtf", 4) == 0) return q;
    return nullptr;
}

// Groups deeper than this are counted, not stored: their text is kept in the formatting of the
// deepest stored group, so that memory stays bounded whatever the nesting.
constexpr std::size_t kMaxStoredDepth = 4096;
// For one paragraph; addTab() drops the stops beyond it.
constexpr std::size_t kMaxTabStops = 256;
// 2^30. Digits are added while the number is below this, so it can reach about ten times the
// limit, which still fits 64 bits, before clampParam() brings it into a range whose negative is a
// valid 32-bit number too.
constexpr std::int32_t kParamLimit = 1 << 30;
// A longer name is taken as unknown without a look in the table.
constexpr std::size_t kMaxWordLength = 32;

// Where the characters of a group go. put() picks the receiver by it, and word() uses it to decide
// which control words count. A nested group copies it from its parent, so formatting braces inside
// a font name or a field instruction do not spill into the text.
enum class Dest : std::uint8_t {
    Text,
    FontTable,
    ColorTable,
    ExpandedColorTable,
    // Collected as text first, and taken apart when the field's result begins or the field ends.
    FieldInst,
    LinkTitle,           // a hyperlink field's title
    MarkdownSource,      // the Markdown a paragraph was read from
    GraphicSource,       // the Markdown an attachment was read from
    GraphicDescription,  // an attachment's description (a picture's alternative text)
    // Hex digits become the picture's bytes here; they do not pass through put().
    Pict,
    NeXTGraphic,
    ListTable,
    ListMarker,
    LevelText,
    ListOverrideTable,
    CodeBlock,  // the language of a code block's paragraph
    Upr,
    Pn,      // Word 6 paragraph numbering
    PnText,  // the text before a Word 6 bullet or number
    PnTextAfter,
};

// What a control word means here. Words that are treated alike share a value, such as \par and
// \sect. Unknown also marks an empty slot of WordTable, so no entry of the table may carry it.
enum class W : std::uint16_t {
    Unknown,
    // destinations
    FontTbl,
    ColorTbl,
    ExpandedColorTbl,
    // The whole group is passed over, nested groups included.
    SkipDest,
    ListTable,
    ListOverrideTable,
    Field,
    FldInst,
    FldRslt,
    LinkTitle,
    MarkdownSource,
    AttachmentDescription,
    Pict,
    NeXTGraphic,
    Upr,
    Ud,
    ShpPict,
    LevelMarker,
    List,
    ListLevel,
    ListId,
    ListOverride,
    Ls,
    Ilvl,
    Footnote,
    Pn,
    PnTxtb,
    Pnf,
    Pnlvlblt,
    PnNumber,  // \pndec, \pnucrm, ...: the number format of a Word 6 list
    Pnstart,
    Pnlvl,
    PnTxta,
    ListText,
    LevelText,
    Levelstartat,
    Levelnfc,
    NestTableProps,
    CodeBlock,
    // tables
    Intbl,
    Itap,
    Trowd,
    Trleft,
    Cellx,
    Clvertalt,
    Clvertalc,
    Clvertalb,
    Clcbpat,
    Clbrdrt,
    Clbrdrl,
    Clbrdrb,
    Clbrdrr,
    OtherBorder,  // a row's or a paragraph's border: its \brdr words are not a cell's
    BorderStyle,
    Brdrnil,
    Brdrw,
    Brdrcf,
    ClwWidth,
    ClftsWidth,
    Clpadl,
    Clpadt,
    Clpadr,
    Clpadb,
    Clheight,
    Clmgf,
    Clmrg,
    Clvmgf,
    Clvmrg,
    Outlinelevel,
    // characters
    Par,
    Line,
    Tab,
    Cell,
    NestCell,
    Row,
    NestRow,
    Page,
    Emdash,
    Endash,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
    Emspace,
    Enspace,
    Qmspace,
    Zwj,
    Zwnj,
    Ltrmark,
    Rtlmark,
    U,
    Uc,
    Chftn,
    Ftnalt,
    FootnoteFormat,  // \ftnnar, \ftnnrlc, ...: how footnotes are numbered
    EndnoteFormat,   // \aftnnar, \aftnnrlc, ...
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Cocoartf,
    Deff,
    // character formatting
    Plain,
    F,
    Fs,
    Fsmilli,
    B,
    I,
    Ul,
    Uldb,
    Ulth,
    Ulw,
    Ulnone,
    Strike,
    Cf,
    Cb,
    Highlight,
    Ulc,
    Strikec,
    Super,
    Sub,
    Nosupersub,
    Up,
    Dn,
    V,
    // paragraph formatting
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Qnatural,
    Pardirnatural,
    Ltrpar,
    Rtlpar,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    Slmult,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    Pardeftab,
    // font and colour tables
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    Csgray,
    Csrgb,
    C,
    // pictures and attachments
    Pngblip,
    Jpegblip,
    Picw,
    Pich,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Bin,
    Width,
    Height,
};

// Control words are looked up once per occurrence, so the table is a small open-addressing hash.
class WordTable {
  public:
    // Puts each word in the first free slot from its hash on, wrapping at the end. The order in
    // which the map yields the words changes their slots but not what find() answers.
    explicit WordTable(const std::unordered_map<std::string_view, W>& words) {
        for (const auto& [name, w] : words) {
            std::size_t i = hash(name);
            while (slots_[i].w != W::Unknown) i = (i + 1) & kMask;
            slots_[i] = Slot{name, w};
        }
    }
    // Probes from the word's hash until the name matches or an empty slot shows that it is not
    // there. The loop ends because the table has empty slots; it would not in a full table.
    W find(std::string_view name) const {
        for (std::size_t i = hash(name);; i = (i + 1) & kMask) {
            const Slot& s = slots_[i];
            if (s.w == W::Unknown) return W::Unknown;
            if (s.name.size() == name.size() && std::memcmp(s.name.data(), name.data(), name.size()) == 0)
                return s.w;
        }
    }

  private:
    // It must stay a power of two, as the mask stands in for a modulo: (1023 + 1) & 1023 is 0,
    // which is how a probe wraps.
    static constexpr std::size_t kSize = 1024;  // well above twice the number of words
    static constexpr std::size_t kMask = kSize - 1;
    struct Slot {
        // Refers to the string literals in wordTable(), which live as long as the program, so
        // nothing is copied.
        std::string_view name;
        W w = W::Unknown;
    };
    // FNV-1a in 32 bits. The last step folds high bits into the low ten, the only ones the mask
    // keeps.
    static std::size_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
        return (h ^ (h >> 15)) & kMask;
    }
    std::array<Slot, kSize> slots_{};
};

// Built at the first call and shared by all parsers from then on; the language has a function's
// static initialised once, even when several threads arrive together.
const WordTable& wordTable() {
    static const WordTable table = [] {
        // Needed only while the table is built. The views in it outlive it, since they point to
        // literals.
        std::unordered_map<std::string_view, W> t{
            {"fonttbl", W::FontTbl},
            {"colortbl", W::ColorTbl},
            {"expandedcolortbl", W::ExpandedColorTbl},
            {"listtable", W::ListTable},
            {"listoverridetable", W::ListOverrideTable},
            {"field", W::Field},
            {"fldinst", W::FldInst},
            {"fldrslt", W::FldRslt},
            {"linktitle", W::LinkTitle},
            {"markdownsource", W::MarkdownSource},
            {"attachmentdescription", W::AttachmentDescription},
            {"pict", W::Pict},
            {"NeXTGraphic", W::NeXTGraphic},
            {"upr", W::Upr},
            {"ud", W::Ud},
            {"shppict", W::ShpPict},
            {"levelmarker", W::LevelMarker},
            {"list", W::List},
            {"listlevel", W::ListLevel},
            {"listid", W::ListId},
            {"listoverride", W::ListOverride},
            {"ls", W::Ls},
            {"ilvl", W::Ilvl},
            {"footnote", W::Footnote},
            {"pn", W::Pn},
            {"pntxtb", W::PnTxtb},
            {"pnf", W::Pnf},
            {"pnlvlblt", W::Pnlvlblt},
            {"pndec", W::PnNumber},
            {"pnucrm", W::PnNumber},
            {"pnlcrm", W::PnNumber},
            {"pnucltr", W::PnNumber},
            {"pnlcltr", W::PnNumber},
            {"pnstart", W::Pnstart},
            {"pnlvl", W::Pnlvl},
            {"pntxta", W::PnTxta},
            {"chftn", W::Chftn},
            {"ftnalt", W::Ftnalt},
            {"ftnnar", W::FootnoteFormat},
            {"ftnnalc", W::FootnoteFormat},
            {"ftnnauc", W::FootnoteFormat},
            {"ftnnrlc", W::FootnoteFormat},
            {"ftnnruc", W::FootnoteFormat},
            {"sftnnar", W::FootnoteFormat},
            {"sftnnalc", W::FootnoteFormat},
            {"sftnnauc", W::FootnoteFormat},
            {"sftnnrlc", W::FootnoteFormat},
            {"sftnnruc", W::FootnoteFormat},
            {"aftnnar", W::EndnoteFormat},
            {"aftnnalc", W::EndnoteFormat},
            {"aftnnauc", W::EndnoteFormat},
            {"aftnnrlc", W::EndnoteFormat},
            {"aftnnruc", W::EndnoteFormat},
            {"saftnnar", W::EndnoteFormat},
            {"saftnnalc", W::EndnoteFormat},
            {"saftnnauc", W::EndnoteFormat},
            {"saftnnrlc", W::EndnoteFormat},
            {"saftnnruc", W::EndnoteFormat},
            {"v", W::V},
            {"sect", W::Par},
            {"par", W::Par},
            {"line", W::Line},
            {"tab", W::Tab},
            {"cell", W::Cell},
            {"nestcell", W::NestCell},
            {"row", W::Row},
            {"nestrow", W::NestRow},
            {"listtext", W::ListText},
            {"leveltext", W::LevelText},
            {"levelstartat", W::Levelstartat},
            {"levelnfc", W::Levelnfc},
            {"nesttableprops", W::NestTableProps},
            {"codeblock", W::CodeBlock},
            {"intbl", W::Intbl},
            {"itap", W::Itap},
            {"trowd", W::Trowd},
            {"trleft", W::Trleft},
            {"cellx", W::Cellx},
            {"clvertalt", W::Clvertalt},
            {"clvertalc", W::Clvertalc},
            {"clvertalb", W::Clvertalb},
            {"clcbpat", W::Clcbpat},
            {"clbrdrt", W::Clbrdrt},
            {"clbrdrl", W::Clbrdrl},
            {"clbrdrb", W::Clbrdrb},
            {"clbrdrr", W::Clbrdrr},
            {"trbrdrt", W::OtherBorder},
            {"trbrdrl", W::OtherBorder},
            {"trbrdrb", W::OtherBorder},
            {"trbrdrr", W::OtherBorder},
            {"trbrdrh", W::OtherBorder},
            {"trbrdrv", W::OtherBorder},
            {"brdrt", W::OtherBorder},
            {"brdrl", W::OtherBorder},
            {"brdrb", W::OtherBorder},
            {"brdrr", W::OtherBorder},
            {"brdrbtw", W::OtherBorder},
            {"brdrbar", W::OtherBorder},
            {"box", W::OtherBorder},
            {"chbrdr", W::OtherBorder},
            {"brdrs", W::BorderStyle},
            {"brdrth", W::BorderStyle},
            {"brdrdb", W::BorderStyle},
            {"brdrsh", W::BorderStyle},
            {"brdrdot", W::BorderStyle},
            {"brdrdash", W::BorderStyle},
            {"brdrhair", W::BorderStyle},
            {"brdrinset", W::BorderStyle},
            {"brdroutset", W::BorderStyle},
            {"brdrtriple", W::BorderStyle},
            {"brdrnil", W::Brdrnil},
            {"brdrnone", W::Brdrnil},
            {"brdrw", W::Brdrw},
            {"brdrcf", W::Brdrcf},
            {"clwWidth", W::ClwWidth},
            {"clftsWidth", W::ClftsWidth},
            {"clpadl", W::Clpadl},
            {"clpadt", W::Clpadt},
            {"clpadr", W::Clpadr},
            {"clpadb", W::Clpadb},
            {"clheight", W::Clheight},
            {"clmgf", W::Clmgf},
            {"clmrg", W::Clmrg},
            {"clvmgf", W::Clvmgf},
            {"clvmrg", W::Clvmrg},
            {"outlinelevel", W::Outlinelevel},
            {"page", W::Page},
            {"emdash", W::Emdash},
            {"endash", W::Endash},
            {"bullet", W::Bullet},
            {"lquote", W::Lquote},
            {"rquote", W::Rquote},
            {"ldblquote", W::Ldblquote},
            {"rdblquote", W::Rdblquote},
            {"emspace", W::Emspace},
            {"enspace", W::Enspace},
            {"qmspace", W::Qmspace},
            {"zwj", W::Zwj},
            {"zwnj", W::Zwnj},
            {"ltrmark", W::Ltrmark},
            {"rtlmark", W::Rtlmark},
            {"u", W::U},
            {"uc", W::Uc},
            {"ansi", W::Ansi},
            {"mac", W::Mac},
            {"pc", W::Pc},
            {"pca", W::Pca},
            {"ansicpg", W::Ansicpg},
            {"cocoartf", W::Cocoartf},
            {"deff", W::Deff},
            {"plain", W::Plain},
            {"f", W::F},
            {"fs", W::Fs},
            {"fsmilli", W::Fsmilli},
            {"b", W::B},
            {"i", W::I},
            {"ul", W::Ul},
            {"uld", W::Ul},
            {"uldash", W::Ul},
            {"uldashd", W::Ul},
            {"uldashdd", W::Ul},
            {"ulwave", W::Ul},
            {"uldb", W::Uldb},
            {"ululdbwave", W::Uldb},
            {"ulth", W::Ulth},
            {"ulthd", W::Ulth},
            {"ulthdash", W::Ulth},
            {"ulw", W::Ulw},
            {"ulnone", W::Ulnone},
            {"strike", W::Strike},
            {"striked", W::Strike},
            {"cf", W::Cf},
            {"cb", W::Cb},
            {"chcbpat", W::Cb},
            {"highlight", W::Highlight},
            {"ulc", W::Ulc},
            {"strikec", W::Strikec},
            {"super", W::Super},
            {"sub", W::Sub},
            {"nosupersub", W::Nosupersub},
            {"up", W::Up},
            {"dn", W::Dn},
            {"pard", W::Pard},
            {"ql", W::Ql},
            {"qc", W::Qc},
            {"qr", W::Qr},
            {"qj", W::Qj},
            {"qd", W::Qj},
            {"qnatural", W::Qnatural},
            {"pardirnatural", W::Pardirnatural},
            {"ltrpar", W::Ltrpar},
            {"rtlpar", W::Rtlpar},
            {"pardirrightoleft", W::Rtlpar},
            {"li", W::Li},
            {"lin", W::Li},
            {"ri", W::Ri},
            {"rin", W::Ri},
            {"fi", W::Fi},
            {"sb", W::Sb},
            {"sa", W::Sa},
            {"sl", W::Sl},
            {"slmult", W::Slmult},
            {"tx", W::Tx},
            {"tqr", W::Tqr},
            {"tqc", W::Tqc},
            {"tqdec", W::Tqdec},
            {"pardeftab", W::Pardeftab},
            {"fcharset", W::Fcharset},
            {"cpg", W::Cpg},
            {"red", W::Red},
            {"green", W::Green},
            {"blue", W::Blue},
            {"csgray", W::Csgray},
            {"cssrgb", W::Csrgb},
            {"csgenericrgb", W::Csrgb},
            {"c", W::C},
            {"pngblip", W::Pngblip},
            {"jpegblip", W::Jpegblip},
            {"picw", W::Picw},
            {"pich", W::Pich},
            {"picwgoal", W::Picwgoal},
            {"pichgoal", W::Pichgoal},
            {"picscalex", W::Picscalex},
            {"picscaley", W::Picscaley},
            {"bin", W::Bin},
            {"width", W::Width},
            {"height", W::Height},
        };
        // Destinations whose content is never text.
        for (std::string_view s : {"stylesheet",
                                   "info",
                                   "header",
                                   "headerl",
                                   "headerr",
                                   "headerf",
                                   "footer",
                                   "footerl",
                                   "footerr",
                                   "footerf",
                                   "pnseclvl",
                                   "filetbl",
                                   "revtbl",
                                   "rsidtbl",
                                   "xmlnstbl",
                                   "themedata",
                                   "colorschememapping",
                                   "latentstyles",
                                   "datastore",
                                   "pgdsctbl",
                                   "nonshppict",
                                   "objdata",
                                   "private",
                                   "docvar",
                                   "userprops",
                                   "xe",
                                   "tc",
                                   "txe",
                                   "annotation",
                                   "atnid",
                                   "atnauthor",
                                   "atndate",
                                   "atnref",
                                   "comment",
                                   "listpicture",
                                   "generator",
                                   "bkmkstart",
                                   "bkmkend",
                                   "levelnumbers",
                                   "listname",
                                   "nonesttables",
                                   "mmathPr",
                                   "wgrffmtfilter",
                                   "pgptbl",
                                   "protusertbl",
                                   "ftnsep",
                                   "ftnsepc",
                                   "ftncn",
                                   "aftnsep",
                                   "aftnsepc",
                                   "aftncn",
                                   "fchars",
                                   "lchars",
                                   "template",
                                   "docinfo",
                                   "panose",
                                   "falt",
                                   "blipuid",
                                   "picprop",
                                   "shpinst",
                                   "sp",
                                   "sn",
                                   "sv",
                                   "fontemb",
                                   "fontfile",
                                   "listlevel-picture",
                                   "passwordhash",
                                   "operator",
                                   "title",
                                   "author",
                                   "subject",
                                   "keywords",
                                   "doccomm",
                                   "company",
                                   "hlinkbase",
                                   "formfield",
                                   "datafield",
                                   "mhtmltag",
                                   "htmltag",
                                   "background"}) {
            // emplace leaves an existing entry alone, so a word that was given a meaning above
            // keeps it even if it were listed here as well.
            t.emplace(s, W::SkipDest);
        }
        return WordTable(t);
    }();
    return table;
}

// Character formatting in RTF's own numbers. It is compared by value, so that going back to an
// earlier format yields the same stored state. A new member must also go into CharStateHash to be
// told apart quickly.
struct CharState {
    // -1 until a \f is met; convert() then takes the font \deff names.
    std::int32_t font = -1;  // font number
    // Thousandths of a point: \fs24 counts half points and becomes 24 * 500 = 12000, 12 points,
    // which is also the default.
    std::int32_t sizeMilli = 12000;
    // Numbers of colour table entries; 0 gives no colour, as colorAt() reads it.
    std::int32_t fg = 0, bg = 0, ulColor = 0, strikeColor = 0;
    std::int32_t baseline = 0;  // half points
    // Index into the parser's links, -1 outside a link.
    std::int32_t link = -1;
    // Underline holds an UnderlineStyle as a number; the others are 0 or 1.
    std::uint8_t bold = 0, italic = 0, underline = 0, strike = 0, hidden = 0;
    // 1 raised, -1 lowered, 0 neither.
    std::int8_t supersub = 0;
    bool operator==(const CharState&) const = default;
};

// A tab stop in twips, twentieths of a point: \tx720 is 36 points.
struct TabTw {
    std::int32_t pos;
    TabStop::Kind kind;
};

// Paragraph formatting, set back by \pard. Each group and each paragraph end holds a copy, which
// is why long texts are kept as an index into the parser and the tab stops behind a shared
// pointer.
struct ParaState {
    TextAlignment align = TextAlignment::Natural;
    WritingDirection direction = WritingDirection::Natural;
    // Lengths are in twips. sl means twips or 240ths of a line depending on slmult, 0 being the
    // default spacing. ls is the number of a list override, 0 for no list, and ilvl the level in
    // it, from 0.
    std::int32_t li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0, slmult = 0, deftab = 0, ls = 0, ilvl = 0;
    std::int32_t pn = -1;      // a Word 6 marker each paragraph starts with
    std::int32_t pnList = -1;  // the Word 6 numbering the paragraph is in (bullets or numbers)
    std::int32_t code = -1;    // a code block's language (index into the parser's), -1: not code
    std::int32_t source = -1;  // the Markdown it was read from (index into the parser's), -1: none
    std::int16_t itap = 0;     // table nesting (\intbl: at least 1)
    // \outlinelevel: 0 to 5 become headings 1 to 6, -1 is body text.
    std::int8_t outline = -1;
    bool intbl = false;
    bool checked = false;  // the list marker shows a ticked box
    // The alignment word stands before its \tx, so it waits here for the position.
    TabStop::Kind pendingTabKind = TabStop::Kind::Left;
    std::shared_ptr<std::vector<TabTw>> tabs;  // shared between groups, copied before a change
};

// What this very group opened. A nested group inherits the destination and the indices but not
// these bits, so the work due at a closing brace is done once, by the group that began it.
enum Own : std::uint16_t {
    kOwnPict = 1,
    kOwnGraphic = 2,
    kOwnFont = 4,
    kOwnFootnote = 8,
    kOwnField = 16,
    kOwnPn = 32,
    kOwnListText = 64,
    kOwnCode = 128,
    kOwnSource = 256,
};

// All that a closing brace restores, one per open group. pushGroup() copies the parent's and
// popGroup() drops it; what has to outlive the group is handed to the parent there.
struct Group {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    std::uint8_t uc = 1;
    std::uint16_t own = 0;
    // Worked out when the font is chosen, so that each byte need not look at the font's name.
    codepage::SymbolFont symbol = codepage::SymbolFont::None;
    std::int32_t fontCp = 0;    // 0: the document's page
    // Negative in an endnote: -2 is the second one. popGroup() tells the two kinds apart by the
    // sign.
    std::int32_t footnote = 0;  // number of the footnote the group is in, 0 outside
    std::int32_t field = -1;
    std::int32_t pict = -1;
    std::int32_t graphic = -1;
    std::int32_t pendingGraphic = -1;  // an attachment waiting for its placeholder character
    std::size_t listTextStart = 0;     // where the marker a \listtext group holds begins
    bool listText = false;
};

// One entry of the font table. Both the character set and the code page may decide how the font's
// bytes are decoded, see codePageOfFont().
struct FontDef {
    std::int32_t number = 0;
    std::int32_t charset = 0;
    std::int32_t cpg = 0;
    // Tells an explicit \fcharset0 from none at all; the two may lead to different code pages.
    bool hasCharset = false;
    std::u16string name;
    // Set by the semicolon; characters after it are no part of the name.
    bool nameDone = false;
};

// A colour table entry with no \red, \green or \blue is the automatic colour and gives no Color at
// all, rather than black.
struct RgbEntry {
    bool hasRgb = false;
    std::int32_t r = 0, g = 0, b = 0;
};

// Components in 100000ths: one grey or three of red, green and blue, with an optional opacity
// after them.
struct ExpandedEntry {
    bool gray = false;
    std::vector<std::int32_t> comps;
};

struct Graphic {
    std::u16string name;
    std::int32_t width = 0, height = 0;  // twips
    std::u16string description, source;
};

// The longest Markdown source or description kept (UTF-16 units); a longer one is cut there.
constexpr std::size_t kMaxKeptSource = 1u << 20;

// An embedded picture. The goal sizes are twips and the scales percent; picw and pich are used as
// points where no goal is given.
struct Picture {
    enum class Type : std::uint8_t { Other, Png, Jpeg } type = Type::Other;
    std::int32_t picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    Bytes data;
    // The first hex digit of a byte until its second arrives, -1 when none waits. It is kept here
    // because line breaks and blanks may stand between the two.
    int nibble = -1;
};

struct ListLevelDef {
    std::u16string marker;  // Cocoa's \levelmarker
    std::u16string text;    // \leveltext: its length, then text with level numbers as 0-8
    // The number format: 0 decimal, 1 and 2 roman, 3 and 4 letters, 23 a bullet, -1 not given.
    std::int32_t nfc = -1;
    std::int32_t start = 1;
};

struct ListDef {
    std::int32_t id = 0;
    std::vector<ListLevelDef> levels;
};

// Tables. A row's definition (\trowd ... \cellx per cell) comes before its cells (Cocoa, Word
// at the top level) or after them (Word's nested tables, in \nesttableprops); it is applied
// when the row ends. Each cell of the text becomes a CellRec; paragraphs refer to the cells
// they sit in through a path, outermost first.
enum class CellEdge : std::uint8_t { None, Left, Top, Right, Bottom };

// A cell's definition. Its words come before the \cellx that completes it.
struct CellDef {
    TableCell props;
    // The position of the right edge, not a width; the left edge is the right one of the cell
    // before.
    std::int32_t right = 0;  // \cellx, twips
    bool hasRight = false;
    bool hasWidth = false;
    bool autoWidth = false;                     // \clftsWidth0 or 1: the width is the layout's to choose
    std::int32_t background = 0;                // colour numbers
    std::array<std::int32_t, 4> borderColor{};  // left, top, right, bottom
    bool merged = false;                        // \clmrg: continues the cell to its left
    bool vmerged = false;                       // \clvmrg: continues the cell above
};

// The definition of the row at one table level, built word by word. It stays after the row has
// ended, so a following row that has no \trowd of its own takes the same one.
struct RowDef {
    std::vector<CellDef> cells;
    // Collects the words of the next cell until \cellx moves it into the list.
    CellDef pending;
    // The side that the next border style, width and colour words describe.
    CellEdge edge = CellEdge::None;
    bool rowBorder = false;  // \brdr words now describe a row's or paragraph's border
    std::int32_t left = 0;   // \trleft
};

// One cell of the text, kept in one list for all tables and referred to by index, since the list
// may move as it grows. Its definition is filled in by closeRow(), its place in the grid by
// prepareTables().
struct CellRec {
    std::int32_t table = 0;
    std::int32_t row = 0;
    std::int32_t index = 0;   // among the cells of its row
    // -1 for a cell of its own. Follow it with resolveCell() before reading spans or properties,
    // which are kept up on the leader alone.
    std::int32_t alias = -1;  // the cell a merged cell continues
    std::int32_t rowSpan = 1;
    std::int32_t left = 0, right = 0;         // twips, when hasEdges
    std::int32_t column = 0, columnSpan = 1;  // in the table's grid, once the text is read
    bool hasEdges = false;
    bool hasContent = false;
    std::size_t lastSep = std::u16string::npos;  // the separator that ends its last paragraph
    CellDef def;
};

// The state of one nesting depth. A level stays in the list after its table has closed, with table
// at -1, and is used again by the next table at that depth.
struct TableLevel {
    std::int32_t table = -1;  // the open table at this level
    bool rowOpen = false;
    bool cellOpen = false;
    std::vector<std::uint32_t> rowCells;  // CellRecs of the open row
    std::vector<std::uint32_t> lastRow;   // and of the row before, for vertical merges
    RowDef def;
};

// One \pn group: the text before and after the number and the format. A bullet is just its text.
struct PnMarker {
    std::u16string text;
    std::u16string after;   // \pntxta
    std::int32_t nfc = -1;  // as \levelnfc: 0 decimal, 1 and 2 roman, 3 and 4 letters
    std::int32_t start = 1;
    std::int32_t level = 0;
    bool bullet = false;
};

// Ties the number paragraphs use (\ls) to a list's \listid.
struct Override {
    std::int32_t listId = 0;
    std::int32_t ls = 0;
};

// Reaches to the start of the next run, the last one to the end of the text.
struct Run {
    std::size_t start;
    std::uint32_t state;  // index into the parser's distinct states
};

struct CharStateHash {
    std::size_t operator()(const CharState& s) const {
        std::size_t h = 1469598103934665603ull;
        // All small fields are packed into one number. supersub goes from -1 to 1 and gets 1
        // added, so that what is shifted is not negative.
        for (std::int64_t v : {std::int64_t{s.font}, std::int64_t{s.sizeMilli}, std::int64_t{s.fg},
                               std::int64_t{s.bg}, std::int64_t{s.ulColor}, std::int64_t{s.strikeColor},
                               std::int64_t{s.baseline}, std::int64_t{s.link},
                               std::int64_t{s.bold | s.italic << 1 | s.strike << 2 | s.hidden << 3 |
                                            s.underline << 4 | (s.supersub + 1) << 8}})
            h = (h ^ static_cast<std::size_t>(v)) * 1099511628211ull;
        return h;
    }
};

// The end is the offset just after the paragraph's line feed. The state is the one in force there,
// which RTF applies to the whole paragraph, even where a word came in the middle of it.
struct ParaEnd {
    std::size_t end;
    ParaState state;
    std::uint32_t cells = 0;  // index into the parser's cell paths, 0: in no table
};

// Positions count from the start of the body, or of the note's own text once cutFootnote() has
// moved the attachment there.
struct PendingAttachment {
    std::size_t position;
    Attachment attachment;
};

// A footnote's text, cut from where it stood, to follow the body.
struct Footnote {
    std::u16string text;
    // Starts, paragraph ends and positions in here count from the start of this text;
    // appendFootnotes() shifts them to where the text finally stands.
    std::vector<Run> runs;
    std::vector<ParaEnd> paraEnds;
    std::vector<PendingAttachment> attachments;
    bool endsOpen = false;  // its last paragraph has no end
    bool endnote = false;
};

// The reference mark last put in the body, which an endnote renumbers.
struct ReferenceMark {
    std::size_t start = 0, end = 0;  // in the text
    std::size_t charactersPut = 0;   // when it ended
    bool set = false;
};

// A note's mark in the numbering its kind uses ("{lower-roman}").
std::u16string noteMark(const std::string& format, std::int32_t n) {
    return listMarkerText(format, n);
}

// Goes by the ending, so that the footnote, endnote and section words share one rule: "aftnnrlc"
// ends with "rlc" and gives lower-case roman, "ftnnar" fits none and gives decimal.
std::string noteFormat(std::string_view word) {
    if (word.ends_with("alc")) return "{lower-alpha}";
    if (word.ends_with("auc")) return "{upper-alpha}";
    if (word.ends_with("rlc")) return "{lower-roman}";
    if (word.ends_with("ruc")) return "{upper-roman}";
    return "{decimal}";
}

struct OpenFootnote {
    // Where the text is cut when the note's group closes.
    std::size_t start;
    std::int32_t depth;     // stack size of its group
    bool paragraphHadText;  // of the paragraph it stands in
};

inline bool isAlpha(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
inline int hexValue(std::uint8_t c) {
    return hexDigitValue(static_cast<char>(c));
}

// A code point in UTF-16; nothing for 0.
void appendCodePoint(std::u16string& out, char32_t c) {
    if (c == 0) return;
    // Beyond the basic plane two units are needed. For U+1F600 the rest is 0xF600: its upper ten
    // bits 0x3D give 0xD83D, its lower ten 0x200 give 0xDE00.
    if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::int32_t clampParam(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kParamLimit, kParamLimit));
}

// Whether a group marked \* that starts with this word is read (else it is skipped whole).
bool readsStarredGroup(W w) {
    // A destination that word() learns to read and that writers mark with \* has to be listed here
    // as well, or its group is passed over before word() sees it.
    switch (w) {
        case W::Footnote:
        case W::Pn:
        case W::FldInst:
        case W::LinkTitle:
        case W::MarkdownSource:
        case W::AttachmentDescription:
        case W::ExpandedColorTbl:
        case W::ListTable:
        case W::ListOverrideTable:
        case W::ShpPict:
        case W::Ud:
        case W::LevelMarker:
        case W::NestTableProps:  // a nested table's row: its \nestrow, and text some writers put there
        case W::CodeBlock:
            return true;
        default:
            return false;
    }
}

enum class Starred : std::uint8_t { Ignore, Read, Skip };

// What becomes of a word after \*: only a \* that opens its group marks a destination (read or
// skipped whole); elsewhere it marks one word, ignored when unknown.
Starred starredWord(W w, bool atGroupStart) {
    // In "{\*\generator x}" the group is passed over with its text; in "a\*\nosuchword b" the one
    // word is ignored and the text goes on.
    if (!atGroupStart) return w == W::Unknown ? Starred::Ignore : Starred::Read;
    return readsStarredGroup(w) ? Starred::Read : Starred::Skip;
}

// Whether only blanks stand from `from` (just after a group's brace) up to `until`.
bool onlyBlanks(const std::uint8_t* from, const std::uint8_t* until) {
    // No group's opening brace applies when a closing brace came after it: popGroup() and close()
    // set the pointer to null.
    if (!from || until < from) return false;
    for (const std::uint8_t* q = from; q < until; ++q) {
        if (*q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') return false;
    }
    return true;
}

// A control word's name (cut to one letter more than any known word, so that longer ones
// match none) and parameter; `p` is on its first letter and is left after its delimiter.
struct ControlWord {
    // Points into the input, so it is valid while the input is.
    std::string_view name;
    bool hasParam = false;
    std::int32_t param = 0;
};

ControlWord readControlWord(const std::uint8_t*& p, const std::uint8_t* end) {
    const std::uint8_t* w = p;
    while (p < end && isAlpha(*p)) ++p;
    const std::size_t len = static_cast<std::size_t>(p - w);
    ControlWord cw;
    bool neg = false;
    std::int64_t n = 0;
    // The minus belongs to the word only before a digit. In "\b-x" it is left for the text.
    if (p < end && *p == '-' && p + 1 < end && isDigit(p[1])) neg = true, ++p;
    while (p < end && isDigit(*p)) {
        cw.hasParam = true;
        // Past the limit the remaining digits are still consumed, so that they do not turn up as
        // text, but no longer change the number.
        if (n < kParamLimit) n = n * 10 + (*p - '0');
        ++p;
    }
    // One blank ends the word and is no text; a second one is. "\b  x" puts " x".
    if (p < end && *p == ' ') ++p;
    cw.name = std::string_view(reinterpret_cast<const char*>(w), std::min(len, kMaxWordLength + 1));
    cw.param = clampParam(neg ? -n : n);
    return cw;
}

// Moves past the rest of the current group, nested groups and \bin data included; true when
// its closing brace was found (and passed), false at the end of the data.
bool skipToEndOfGroup(const std::uint8_t*& p, const std::uint8_t* end) {
    // Counts the groups opened since the start, so that a closing brace at 0 is the one of the
    // group being skipped.
    int depth = 0;
    while (p < end) {
        std::uint8_t c = *p++;
        if (c == '\\') {
            // A backslash takes the byte after it along, so that \{ and \} are not counted as
            // braces.
            if (p >= end) break;
            if (isAlpha(*p)) {
                const std::uint8_t* w = p;
                while (p < end && isAlpha(*p)) ++p;
                // \bin is the one word that must be understood here: the raw bytes after it may
                // hold braces and backslashes of their own.
                bool isBin = (p - w) == 3 && std::memcmp(w, "bin", 3) == 0;
                if (!isBin) continue;
                bool neg = false;
                if (p < end && *p == '-') neg = true, ++p;
                std::int64_t n = 0;
                while (p < end && isDigit(*p)) {
                    if (n < kParamLimit) n = n * 10 + (*p - '0');
                    ++p;
                }
                if (p < end && *p == ' ') ++p;
                // The digits of a negative length have been passed, but no data follows it.
                if (neg) n = 0;
                // A length that reaches beyond the input goes to its end, after which the loop
                // stops and reports that no brace was found.
                p += std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(end - p));
            } else {
                ++p;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) return true;
            --depth;
        }
    }
    return false;
}

// One use for one document: run() first, then one of result(), sharedResult() and takeText(),
// since each of them moves the text out. Unstyled, it keeps no runs, paragraph ends or picture
// data, but it takes the same decisions about what is text.
class Parser {
  public:
    // Keeps pointers to the input and to the lookup, so both have to live until the result has
    // been taken.
    Parser(ByteView in, bool styled, const AttachmentLookup* lookup)
        : p_(in.data()), end_(in.data() + in.size()), styled_(styled), lookup_(lookup) {
        stack_.reserve(64);
        // This level is not popped, so top() is valid even where braces do not balance.
        stack_.emplace_back();  // the level outside every group
        text_.reserve(in.size() / 2);
    }

    void run();
    AttributedText result();
    SharedStyleText sharedResult();
    std::u16string takeText() { return std::move(text_); }

  private:
    // The reference lasts until the stack changes. After pushGroup(), popGroup() or
    // skipRestOfGroup() it has to be fetched again.
    Group& top() { return stack_.back(); }
    // The font's code page where it has one, otherwise the document's.
    int effectiveCp(const Group& g) const { return g.fontCp ? g.fontCp : docCp_; }

    void pushGroup();
    void popGroup();
    void skipRestOfGroup();
    void controlWord();
    void controlSymbol(std::uint8_t c);
    void word(std::string_view name, bool hasParam, std::int32_t param);
    void rawByte(std::uint8_t b);
    void textByte(std::uint8_t b);
    void flushLead();
    void put(char16_t u);
    void putText(char16_t u);
    void emitGraphic(std::int32_t index);
    void finishPicture(std::int32_t index);
    void emitAttachment(Attachment a);
    void addTab(std::int32_t pos);
    std::int32_t codePageOfFont(std::int32_t number);
    codepage::SymbolFont symbolOfFont(std::int32_t number) const;
    void selectFont(Group& g, std::int32_t number);
    void cutFootnote(bool endnote);
    void appendFootnotes();
    void finishField(std::int32_t field);
    // tables
    static std::int32_t itapOf(const ParaState& p) { return p.itap > 0 ? p.itap : (p.intbl ? 1 : 0); }
    std::int32_t paragraphDepth(const ParaState& p) const;
    std::vector<std::uint32_t> openCells(std::int32_t depth);
    std::uint32_t pathForParagraphEnd(const ParaState& p, std::size_t sep);
    void closeRow(std::size_t level);
    void closeDeeper(std::size_t depth);
    bool continuationAt(std::size_t level) const;
    void cellEnd(std::int32_t level);
    void rowEnd(std::int32_t level);
    void finishTables();
    std::uint32_t resolveCell(std::uint32_t rec) const {
        while (cellRecs_[rec].alias >= 0) rec = static_cast<std::uint32_t>(cellRecs_[rec].alias);
        return rec;
    }
    // The definition the row words go to, at the level of the paragraph they stand in and at least
    // at the first, as \trowd may come before \intbl. It may enlarge the list of levels, which
    // makes earlier references into it invalid.
    RowDef& rowDef(const Group& g) {
        const auto level = static_cast<std::size_t>(std::max(1, itapOf(g.para)));
        if (levels_.size() < level) levels_.resize(level);
        return levels_[level - 1].def;
    }
    // The border that \brdr words now change, or null where they describe a row's or a paragraph's
    // border, or no side was named since the last \cellx.
    CellBorder* cellBorder(RowDef& d) {
        if (d.rowBorder) return nullptr;
        switch (d.edge) {
            case CellEdge::Left:
                return &d.pending.props.left;
            case CellEdge::Top:
                return &d.pending.props.top;
            case CellEdge::Right:
                return &d.pending.props.right;
            case CellEdge::Bottom:
                return &d.pending.props.bottom;
            case CellEdge::None:
                return nullptr;
        }
        return nullptr;
    }
    void prepareTables();
    TableCell cellOf(std::uint32_t rec) const;
    std::string markerFormatOf(const ListLevelDef& level, std::int32_t index) const;
    std::string pnFormatOf(const PnMarker& m) const;
    // A page of 0 or less falls back to Windows-1252.
    void setDocCp(std::int32_t cp) { docCp_ = cp > 0 ? cp : codepage::kWindowsLatin1; }
    // Starts a run where the format has changed. It must be called before the text is added, as
    // the run begins at the present length. A second change at the same place replaces the run
    // instead of leaving an empty one, and a change back to the run's own state adds nothing.
    void markText() {
        if (styled_ && chrChanged_) {
            const CharState& s = top().chr;
            if (!runs_.empty() && runs_.back().start == text_.size())
                runs_.back().state = intern(s);
            else if (runs_.empty() || !(states_[runs_.back().state] == s))
                runs_.push_back(Run{text_.size(), intern(s)});
            chrChanged_ = false;
        }
    }

    // Each distinct character state is stored once; runs refer to it by index.
    std::uint32_t intern(const CharState& s) {
        // Looks at the last few states before hashing, as texts mostly go back and forth between a
        // handful. The bound check matters at the start, when the list is filled with zeros and no
        // state exists yet.
        for (std::uint32_t i : recentStates_) {
            if (i < states_.size() && states_[i] == s) return i;
        }
        // The index a new state would get is the present count; it is taken before the state is
        // added.
        auto [it, added] = stateIndex_.try_emplace(s, static_cast<std::uint32_t>(states_.size()));
        if (added) states_.push_back(s);
        recentStates_[nextRecentState_] = it->second;
        nextRecentState_ = (nextRecentState_ + 1) % recentStates_.size();
        return it->second;
    }

    // conversion
    void prepareConversion();
    std::uint32_t styleOf(std::uint32_t state);
    std::vector<ParagraphRun> paragraphRuns();
    std::vector<PlacedAttachment> placedAttachments();
    std::optional<Color> colorAt(std::int32_t index) const;
    CharAttributes convert(const CharState& s) const;
    ParagraphAttributes convert(const ParaState& s, std::uint32_t path) const;

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool styled_;
    const AttachmentLookup* lookup_;
    bool done_ = false;
    // A \* was read and applies to the next control word; a brace, a character or another symbol
    // cancels it.
    bool star_ = false;
    bool starAtGroupStart_ = false;
    bool paragraphHasText_ = false;  // a character, shown or hidden, went into this paragraph
    std::size_t charactersPut_ = 0;  // body characters so far, shown or hidden
    bool macCharset_ = false;
    bool cocoa_ = false;
    std::size_t overflow_ = 0;  // groups open beyond kMaxStoredDepth
    // Just after the last opening brace, null once a group has closed.
    const std::uint8_t* groupOpen_ = nullptr;
    // Starts as true so that the first text begins a run.
    bool chrChanged_ = true;
    bool graphicNameOpen_ = false;
    std::int32_t ucSkip_ = 0;
    std::int32_t lead_ = -1;  // the first byte of a character of several (UTF-8 too)
    std::string utf8_;        // the bytes so far of a UTF-8 character, lead_ its first
    std::size_t utf8Need_ = 0;
    bool skipTrail_ = false;  // a skipped fallback byte began a double-byte character
    // The code page the waiting first byte was read in; its second byte is decoded in the same
    // one.
    std::int32_t leadCp_ = 0;
    std::int32_t docCp_ = codepage::kWindowsLatin1;
    std::int32_t deff_ = -1;
    // The table of tableCp_, kept so that it need not be looked up for each byte. It is null for a
    // multi-byte page, whose characters go through codepage::decode().
    const codepage::Table* table_ = nullptr;
    std::int32_t tableCp_ = -1;

    std::vector<Group> stack_;
    std::u16string text_;

    std::vector<FontDef> fonts_;
    // Number to index in fonts_; where a number is defined twice the later definition wins.
    std::unordered_map<std::int32_t, std::size_t> fontByNumber_;
    std::int32_t curFont_ = -1;
    std::vector<RgbEntry> colors_;
    RgbEntry curColor_;
    std::vector<ExpandedEntry> expanded_;
    ExpandedEntry curExpanded_;
    std::vector<std::u16string> fieldInst_;
    std::vector<std::u16string> fieldTitles_;  // {\*\linktitle} of each field
    std::vector<std::u16string> markdownSources_;
    std::vector<std::size_t> fieldStart_;  // charactersPut_ when each field began
    std::vector<PnMarker> pnMarkers_;
    std::int32_t footnoteCount_ = 0;
    std::int32_t endnoteCount_ = 0;
    std::string footnoteFormat_ = "{decimal}";
    std::string endnoteFormat_ = "{decimal}";
    ReferenceMark referenceMark_;
    std::optional<OpenFootnote> openFootnote_;
    std::vector<Footnote> footnotes_;
    std::vector<std::string> links_;
    std::vector<std::string> linkTitles_;  // each link's, empty when it has none
    std::vector<Graphic> graphics_;
    std::vector<Picture> pictures_;
    int pictureCount_ = 0;
    std::vector<ListDef> lists_;
    std::vector<Override> overrides_;
    std::unordered_map<std::int32_t, std::size_t> listByOverride_;
    std::vector<std::pair<std::string, std::string>> fontNames_;  // UTF-8 name and family per font

    // In the order of their starts, which cutFootnote() relies on for its binary search; the same
    // holds for paragraph ends and attachments.
    std::vector<Run> runs_;
    std::vector<CharState> states_;
    std::unordered_map<CharState, std::uint32_t, CharStateHash> stateIndex_;
    std::array<std::uint32_t, 8> recentStates_{};
    std::size_t nextRecentState_ = 0;
    std::vector<CharAttributes> styles_;      // converted states, each distinct one once
    std::vector<std::int64_t> styleOfState_;  // -1 until converted
    std::vector<ParaEnd> paraEnds_;
    // The formatting of what stands after the last paragraph end.
    ParaState finalPara_;
    bool haveFinalPara_ = false;
    std::vector<PendingAttachment> attachments_;

    std::vector<CellRec> cellRecs_;
    std::vector<TableLevel> levels_;                        // [0]: the outermost table
    std::vector<std::int32_t> tableRows_;                   // rows ended so far, per table
    // A path is the list of cells a paragraph sits in, outermost first. Paragraphs hold its index,
    // so that a long cell stores it once.
    std::vector<std::vector<std::uint32_t>> paths_{1};      // [0]: in no table
    std::vector<std::pair<std::size_t, bool>> separators_;  // a cell end: tab (row goes on) or not
    std::size_t lastCellEndChars_ = std::u16string::npos;   // charactersPut_ just after a cell ended
    std::int32_t lastCellEndLevel_ = 0;
    std::size_t rowEndChars_ = std::u16string::npos;  // charactersPut_ just after a row ended
    std::int32_t rowEndLevel_ = 0;
    bool pardSinceRowEnd_ = false;  // a paragraph was begun after the last row's end
    // While a \cell puts its paragraph end, the least depth it counts at. A writer may have left
    // out \intbl, and the paragraph is in the cell all the same.
    std::int32_t forcedDepth_ = 0;
    std::uint32_t finalPath_ = 0;
    std::vector<std::vector<std::int32_t>> tableGrids_;  // cell edges per table, empty: by index
    std::vector<std::string> codeLanguages_;
    std::vector<std::string> pnKinds_;  // marker formats of Word 6 lists, one list each
    // The highest list number that modern lists use; Word 6 lists are numbered from the next on.
    int pnListBase_ = 0;
};

constexpr std::int32_t kMaxTableDepth = 32;
// The number Windows gives UTF-8 as a code page.
constexpr std::int32_t kUtf8 = 65001;
// A \cellx beyond it is ignored; cells of the text beyond it get no definition.
constexpr std::size_t kMaxCellsPerRow = 4096;

void Parser::run() {
    // Anything before the first group is not RTF; blanks may stand between it and \rtf.
    while (p_ < end_ && *p_ != '{') ++p_;
    if (const std::uint8_t* rtf = rtfAfterBlanks(p_, end_)) {
        // Now on the backslash of \rtf, so that the main loop reads the word itself, inside the
        // group just opened.
        p_ = rtf;
        pushGroup();
    }
    while (p_ < end_ && !done_) {
        std::uint8_t c = *p_;
        switch (c) {
            case '{':
                ++p_;
                pushGroup();
                break;
            case '}':
                ++p_;
                popGroup();
                break;
            case '\\':
                ++p_;
                controlWord();
                break;
            case '\r':
            case '\n':
            // Line breaks in the file are layout of the RTF source, not of the text; a paragraph
            // end is a control word.
            case 0:
                ++p_;
                break;
            default: {
                Group& g = top();
                // The quick way for plain ASCII. It is taken where a byte stands for itself: no
                // fallback to drop, no attachment waiting for its character, no half-read
                // character, no symbol font, no Word 6 marker to put first and no hidden text.
                // Otherwise each byte goes through rawByte().
                if (g.dest == Dest::Text && ucSkip_ == 0 && g.pendingGraphic < 0 && lead_ < 0 && !star_ &&
                    c < 0x80 && g.symbol == codepage::SymbolFont::None && g.para.pn < 0 && !g.chr.hidden) {
                    markText();
                    const std::uint8_t* s = p_;
                    while (p_ < end_) {
                        std::uint8_t b = *p_;
                        if ((b >= 0x20 && b < 0x80 && b != '\\' && b != '{' && b != '}') || b == '\t')
                            ++p_;
                        else
                            break;
                    }
                    // Nothing was passed when the first byte is a control code such as 0x01; it
                    // then goes the slow way below.
                    if (p_ > s) {
                        charactersPut_ += static_cast<std::size_t>(p_ - s);
                        text_.append(s, p_);
                        break;
                    }
                }
                ++p_;
                star_ = false;
                rawByte(c);
                break;
            }
        }
    }
    // The order counts. A half-read character still belongs to the text, the last paragraph's
    // formatting is needed to place it in a cell, and the tables must be closed before the notes
    // are added, as finishTables() sets the path that appendFootnotes() gives the body's last
    // paragraph.
    flushLead();
    // The closing brace of the document sets this in popGroup(); here the data ended before it, so
    // the innermost open group supplies it.
    if (!haveFinalPara_ && !stack_.empty()) finalPara_ = top().para;
    finishTables();
    appendFootnotes();
}

// A group starts as a copy of its parent. Groups beyond the limit are just counted, and popGroup()
// counts them down again before it touches the stack.
void Parser::pushGroup() {
    flushLead();
    star_ = false;
    ucSkip_ = 0;
    groupOpen_ = p_;
    if (overflow_ > 0 || stack_.size() >= kMaxStoredDepth) {
        ++overflow_;
        return;
    }
    Group copy = top();
    copy.own = 0;
    // The waiting attachment stays with the parent. Copied here, it could be put twice, once by
    // each group.
    copy.pendingGraphic = -1;
    stack_.push_back(std::move(copy));
}

// Ends a group: restores the parent's state and finishes what the group opened. Whatever has to
// last beyond the brace, such as a paragraph's list or code language, is copied from the closing
// group to the new top.
void Parser::popGroup() {
    flushLead();
    star_ = false;
    ucSkip_ = 0;
    groupOpen_ = nullptr;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    // The bottom level stays, whatever the number of closing braces.
    if (stack_.size() <= 1) return;  // unbalanced '}'
    {
        Group& g = top();
        // No placeholder character came before the brace. The attachment is put now, while its
        // group is still open and its formatting applies.
        if (g.pendingGraphic >= 0 && g.dest == Dest::Text) {
            std::int32_t gr = g.pendingGraphic;
            g.pendingGraphic = -1;
            emitGraphic(gr);
        }
    }
    // Moved out first, as the steps below need both the group that ends and the one it returns to.
    Group closing = std::move(stack_.back());
    stack_.pop_back();
    // The parent's format may differ from that of the last run.
    chrChanged_ = true;
    if (stack_.size() == 1) {
        // The document's own group has ended; what follows is not part of it.
        finalPara_ = closing.para;
        haveFinalPara_ = true;
        done_ = true;
    }
    // After the pop, so that the picture stands in the text of the group around it, and is dropped
    // where that group is no text.
    if ((closing.own & kOwnPict) && closing.pict >= 0) finishPicture(closing.pict);
    if ((closing.own & kOwnGraphic) && closing.graphic >= 0) {
        graphicNameOpen_ = false;
        if (top().dest == Dest::Text) top().pendingGraphic = closing.graphic;
    }
    // No font is being defined between two groups of the font table, so stray characters there
    // join no name.
    if (closing.own & kOwnFont) curFont_ = -1;
    if (closing.dest == Dest::FontTable && top().dest == Dest::Text && top().chr.font < 0 && deff_ >= 0) {
        // Text before any \f is in the default font, and so in its character set.
        top().fontCp = codePageOfFont(deff_);
        top().symbol = cocoa_ ? codepage::SymbolFont::None : symbolOfFont(deff_);
    }
    if (closing.own & kOwnFootnote) cutFootnote(closing.footnote < 0);
    if (closing.own & kOwnField) finishField(closing.field);
    if ((closing.own & kOwnListText) && top().dest == Dest::Text) {
        // A ticked box in the marker: a checklist item that is done.
        for (std::size_t k = std::min(closing.listTextStart, text_.size()); k < text_.size(); ++k) {
            const char16_t c = text_[k];
            if (c == u'\u2611' || c == u'\u2612' || c == u'\u2713' || c == u'\u2714')
                top().para.checked = true;
        }
    }
    // These three are set inside a {\*...} group but describe the paragraph around it. Left in the
    // group, they would be gone with its brace. They last until \pard.
    if (closing.own & kOwnCode) top().para.code = closing.para.code;
    if (closing.own & kOwnSource) top().para.source = closing.para.source;
    // The numbering is noted for bullets and numbers alike. Only a bullet, below, also becomes the
    // marker that putText() writes itself.
    if ((closing.own & kOwnPn) && closing.para.pn >= 0) top().para.pnList = closing.para.pn;
    if ((closing.own & kOwnPn) && closing.para.pn >= 0 &&
        pnMarkers_[static_cast<std::size_t>(closing.para.pn)].bullet)
        top().para.pn = closing.para.pn;
}

// Takes the text from the note's start out of the body, with its runs, paragraph ends and
// attachments, all shifted to count from 0. The body then goes on as if the note had not been
// there.
void Parser::cutFootnote(bool endnote) {
    if (!openFootnote_) return;
    const std::size_t start = std::min(openFootnote_->start, text_.size());
    Footnote f;
    f.endnote = endnote;
    f.text = text_.substr(start);
    // Done before the lists are cut, which need just the start and not the text.
    text_.resize(start);
    // Hidden characters count, so that both readers end the same paragraphs.
    f.endsOpen = paragraphHasText_ || (!f.text.empty() && f.text.back() != u'\n');
    // The body's paragraph was interrupted by the note and goes on in the state it had.
    paragraphHasText_ = openFootnote_->paragraphHadText;
    openFootnote_.reset();
    if (styled_) {
        auto k =
            std::partition_point(runs_.begin(), runs_.end(), [&](const Run& r) { return r.start < start; });
        // The note began inside a run, so its first text has that run's state. With runs starting
        // at 0 and 10 and a cut at 14, the note gets a run at 0 with the state of the one at 10.
        if ((k == runs_.end() || k->start != start) && k != runs_.begin())
            f.runs.push_back(Run{0, std::prev(k)->state});
        for (auto it = k; it != runs_.end(); ++it) f.runs.push_back(Run{it->start - start, it->state});
        runs_.erase(k, runs_.end());
        auto e = std::partition_point(paraEnds_.begin(), paraEnds_.end(),
                                      [&](const ParaEnd& pe) { return pe.end <= start; });
        for (auto it = e; it != paraEnds_.end(); ++it)
            f.paraEnds.push_back(ParaEnd{it->end - start, it->state});
        paraEnds_.erase(e, paraEnds_.end());
        auto a = std::partition_point(attachments_.begin(), attachments_.end(),
                                      [&](const PendingAttachment& pa) { return pa.position < start; });
        for (auto it = a; it != attachments_.end(); ++it)
            f.attachments.push_back(PendingAttachment{it->position - start, std::move(it->attachment)});
        attachments_.erase(a, attachments_.end());
    }
    footnotes_.push_back(std::move(f));
    // The run that covered the cut may be gone, so the next body text has to state its format
    // anew.
    chrChanged_ = true;
}

// Footnotes follow the body, each a paragraph of its own that starts with its mark.
void Parser::appendFootnotes() {
    if (footnotes_.empty()) return;
    // Endnotes come after the footnotes, as the end of a document holds them.
    std::stable_partition(footnotes_.begin(), footnotes_.end(), [](const Footnote& f) { return !f.endnote; });
    // Ends the paragraph that is open at the end of the text, so that the next note begins one of
    // its own.
    auto endParagraph = [&](const ParaState& state, std::uint32_t path) {
        if (styled_) {
            // The paragraph end shows even when the text before it is hidden, as in plain text.
            CharState visible = runs_.empty() ? CharState{} : states_[runs_.back().state];
            visible.hidden = 0;
            runs_.push_back(Run{text_.size(), intern(visible)});
        }
        text_.push_back(u'\n');
        if (styled_) paraEnds_.push_back(ParaEnd{text_.size(), state, path});
    };
    if (paragraphHasText_ || (!text_.empty() && text_.back() != u'\n')) endParagraph(finalPara_, finalPath_);
    for (std::size_t i = 0; i < footnotes_.size(); ++i) {
        Footnote& f = footnotes_[i];
        const std::size_t base = text_.size();
        text_ += f.text;
        if (styled_) {
            for (const auto& r : f.runs) runs_.push_back(Run{r.start + base, r.state});
            for (const auto& pe : f.paraEnds) paraEnds_.push_back(ParaEnd{pe.end + base, pe.state});
            for (auto& a : f.attachments)
                attachments_.push_back(PendingAttachment{a.position + base, std::move(a.attachment)});
        }
        // The last note stays open, just as a body without a final \par would.
        if (f.endsOpen && i + 1 < footnotes_.size()) endParagraph(ParaState{}, 0);
    }
    // What follows the last paragraph end is now a note's, so the body's formatting and its table
    // cells must not be applied to it.
    finalPara_ = ParaState{};
    finalPath_ = 0;
    footnotes_.clear();
}

// A SYMBOL field with an empty result shows the character its instruction names.
void Parser::finishField(std::int32_t field) {
    if (field < 0 || static_cast<std::size_t>(field) >= fieldStart_.size()) return;
    // Hidden characters count, so that both readers agree.
    if (charactersPut_ != fieldStart_[static_cast<std::size_t>(field)] || top().dest != Dest::Text) return;
    const std::u16string& inst = fieldInst_[static_cast<std::size_t>(field)];
    std::vector<std::u16string> tokens;
    // Splits at blanks, with quotes holding a token together: SYMBOL 183 \f "Symbol" \s 10 gives
    // SYMBOL, 183, \f, Symbol, \s and 10.
    for (std::size_t k = 0; k < inst.size();) {
        while (k < inst.size() && (inst[k] == u' ' || inst[k] == u'\t')) ++k;
        if (k >= inst.size()) break;
        std::u16string t;
        if (inst[k] == u'"') {
            ++k;
            while (k < inst.size() && inst[k] != u'"') t.push_back(inst[k++]);
            if (k < inst.size()) ++k;
        } else {
            while (k < inst.size() && inst[k] != u' ' && inst[k] != u'\t') t.push_back(inst[k++]);
        }
        tokens.push_back(std::move(t));
    }
    if (tokens.size() < 2 || toUtf8(tokens[0]) != "SYMBOL") return;
    std::int64_t n = 0;
    {
        const std::u16string& num = tokens[1];
        bool hex = num.size() > 2 && num[0] == u'0' && (num[1] == u'x' || num[1] == u'X');
        // Stops as soon as the number is past the last code point, so a long row of digits cannot
        // overflow it. The number may be written in hex with 0x.
        for (std::size_t k = hex ? 2 : 0; k < num.size() && n <= 0x10FFFF; ++k) {
            int d = num[k] < 0x80 ? hexValue(static_cast<std::uint8_t>(num[k])) : -1;
            if (d < 0 || (!hex && d > 9)) return;
            n = n * (hex ? 16 : 10) + d;
        }
    }
    if (n <= 0 || n > 0x10FFFF) return;
    codepage::SymbolFont font = codepage::SymbolFont::None;
    bool unicode = false, shiftJis = false;
    for (std::size_t k = 2; k < tokens.size(); ++k) {
        if (tokens[k] == u"\\f" && k + 1 < tokens.size()) {
            // Takes the next token as the font's name, which is then not looked at as a switch.
            font = codepage::symbolFontNamed(tokens[++k]);
        } else if (tokens[k] == u"\\u") {
            unicode = true;
        } else if (tokens[k] == u"\\j") {
            shiftJis = true;
        }
    }
    std::u16string out;
    // Symbol fonts have one byte per character; U+F020 to U+F0FF is the same byte with F0 before
    // it. With the Symbol font 183 is 0xB7, its bullet.
    if (font != codepage::SymbolFont::None && (n < 0x100 || (n >= 0xF020 && n <= 0xF0FF))) {
        appendCodePoint(out, codepage::symbolCharacter(font, static_cast<std::uint8_t>(n & 0xFF)));
    }
    if (!out.empty()) {
    } else if (shiftJis && n > 0xFF && n <= 0xFFFF) {
        // The number holds both bytes, the first in the upper half: 33440 is 0x82A0, so the bytes
        // are 82 and A0.
        char pair[2] = {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
        out = codepage::decode(932, std::string_view(pair, 2));
    } else if (unicode || n > 0xFF) {
        if (n > 0xFFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((n - 0x10000) >> 10)));
            // The second half of the surrogate pair, split as in appendCodePoint().
            out.push_back(static_cast<char16_t>(0xDC00 + ((n - 0x10000) & 0x3FF)));
        } else if (n < 0xD800 || n > 0xDFFF) {
            // Halves of surrogate pairs are not characters and put nothing.
            out.push_back(static_cast<char16_t>(n));
        }
    } else {
        char byte = static_cast<char>(n);
        out = codepage::decode(docCp_, std::string_view(&byte, 1));
    }
    // Goes through put(), so the character gets the formatting in force after the field's group
    // has closed.
    for (char16_t c : out) put(c);
}

void Parser::skipRestOfGroup() {
    // The closing brace has been consumed, so the group is popped here. At the end of the data
    // there was none, and the loop in run() ends by itself.
    if (skipToEndOfGroup(p_, end_)) popGroup();
}

void Parser::controlWord() {
    if (p_ >= end_) return;
    std::uint8_t c = *p_;
    // A backslash before anything but a letter is a symbol of one byte, with no parameter and no
    // blank to take.
    if (!isAlpha(c)) {
        ++p_;
        controlSymbol(c);
        return;
    }
    const ControlWord cw = readControlWord(p_, end_);
    word(cw.name, cw.hasParam, cw.param);
}

void Parser::controlSymbol(std::uint8_t c) {
    star_ = false;
    if (c == '\'') {
        int hi = p_ < end_ ? hexValue(*p_) : -1;
        if (hi < 0) return;
        ++p_;
        int lo = p_ < end_ ? hexValue(*p_) : -1;
        if (lo < 0) return;  // half an escape is dropped
        ++p_;
        // Both digits have been passed by now, so neither is taken for picture data.
        if (top().dest == Dest::Pict) return;
        textByte(static_cast<std::uint8_t>(hi * 16 + lo));
        return;
    }
    if (c == '*') {
        star_ = true;
        // Only a \* that opens its group marks a destination; elsewhere it marks one word.
        starAtGroupStart_ = onlyBlanks(groupOpen_, p_ - 2);
        return;
    }
    if (c == '\n' || c == '\r') {
        // A backslash at the end of a line means \par. With CR LF the CR is the symbol, and the LF
        // is passed over as an ordinary line break.
        word("par", false, 0);
        return;
    }
    flushLead();
    // A symbol counts as one fallback character. An escaped byte is counted in textByte() instead,
    // where a double-byte character can be counted once.
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            put(c);
            break;
        case '~':
            put(u'\u00A0');
            break;
        case '_':
            put(u'\u2011');
            break;
        case '\t':
            put(u'\t');
            break;
        default:
            break;  // \- optional hyphen, \| \: index marks
    }
}

// The page a font's bytes are in: \cpg first, then what the character set implies. 0 means that
// the font does not say, and effectiveCp() takes the document's page.
std::int32_t Parser::codePageOfFont(std::int32_t number) {
    auto it = fontByNumber_.find(number);
    if (it == fontByNumber_.end()) return 0;
    const FontDef& f = fonts_[it->second];
    if (f.cpg > 0) return f.cpg;
    // \fcharset0 is Windows-1252 whatever the document's page, except where the macOS text
    // system and Mac documents write it for "the document's page".
    if (f.hasCharset && f.charset == 0 && !cocoa_ && !macCharset_) return codepage::kWindowsLatin1;
    return codepage::forCharset(f.charset);
}

codepage::SymbolFont Parser::symbolOfFont(std::int32_t number) const {
    auto it = fontByNumber_.find(number);
    if (it == fontByNumber_.end()) return codepage::SymbolFont::None;
    return codepage::symbolFontNamed(fonts_[it->second].name);
}

// Looks up the page and the symbol font at once, from what the font table holds at this moment.
// Text before any \f is dealt with in popGroup(), when the font table closes.
void Parser::selectFont(Group& g, std::int32_t number) {
    g.chr.font = number;
    g.fontCp = number >= 0 ? codePageOfFont(number) : 0;
    // The macOS text system writes every character as Unicode, whatever the font.
    g.symbol = number >= 0 && !cocoa_ ? symbolOfFont(number) : codepage::SymbolFont::None;
}

void Parser::addTab(std::int32_t pos) {
    ParaState& ps = top().para;
    // The list may be shared with outer groups and with paragraphs already ended. It is copied
    // before the change, or their tab stops would change as well.
    if (!ps.tabs || ps.tabs.use_count() > 1) {
        ps.tabs =
            ps.tabs ? std::make_shared<std::vector<TabTw>>(*ps.tabs) : std::make_shared<std::vector<TabTw>>();
    }
    if (ps.tabs->size() < kMaxTabStops) ps.tabs->push_back(TabTw{pos, ps.pendingTabKind});
    // The alignment holds for one \tx; the next stop is a left one unless it says otherwise.
    ps.pendingTabKind = TabStop::Kind::Left;
}

void Parser::word(std::string_view name, bool hasParam, std::int32_t param) {
    bool starred = star_;
    star_ = false;
    const auto& table = wordTable();
    W w = name.size() <= kMaxWordLength ? table.find(name) : W::Unknown;

    if (starred) {
        switch (starredWord(w, starAtGroupStart_)) {
            case Starred::Ignore:
                return;
            case Starred::Skip:
                skipRestOfGroup();
                return;
            case Starred::Read:
                break;
        }
    }
    if (w != W::Ansicpg && w != W::U) flushLead();

    Group& g = top();
    // In "{\NeXTGraphic a.png \width640" the name ends at \width, so characters after the sizes do
    // not get into it.
    if (g.dest == Dest::NeXTGraphic && w != W::U && w != W::Uc) graphicNameOpen_ = false;

    // Fallback characters after \u are dropped, each control word counting as one.
    if (ucSkip_ > 0 && w != W::Bin) {
        --ucSkip_;
        return;
    }

    if (overflow_ > 0) {
        // Too deep to store a group: text is kept, formatting ignored, destinations skipped.
        switch (w) {
            case W::Par:
            case W::Line:
            case W::Tab:
            case W::Cell:
            case W::NestCell:
            case W::Row:
            case W::NestRow:
            case W::Page:
            case W::Emdash:
            case W::Endash:
            case W::Bullet:
            case W::Lquote:
            case W::Rquote:
            case W::Ldblquote:
            case W::Rdblquote:
            case W::Emspace:
            case W::Enspace:
            case W::Qmspace:
            case W::Zwj:
            case W::Zwnj:
            case W::Ltrmark:
            case W::Rtlmark:
            case W::U:
            case W::Chftn:
            case W::Bin:
                break;
            case W::SkipDest:
            case W::FontTbl:
            case W::ColorTbl:
            case W::ExpandedColorTbl:
            case W::ListTable:
            case W::ListOverrideTable:
            case W::Field:
            case W::FldInst:
            case W::Pict:
            case W::NeXTGraphic:
            case W::Upr:
            case W::Footnote:
            case W::Pn:
            case W::PnTxtb:
                skipRestOfGroup();
                return;
            default:
                return;
        }
    }

    // Binary data outside a picture is stepped over, or it would be read as RTF.
    if (w == W::Bin && g.dest != Dest::Pict) {
        p_ += std::min<std::size_t>(static_cast<std::size_t>(std::max(param, 0)),
                                    static_cast<std::size_t>(end_ - p_));
        return;
    }
    // Switches such as \b turn on without a number or with any but 0; \b0 turns them off.
    const bool on = !hasParam || param != 0;
    auto charChange = [&] { chrChanged_ = true; };
    switch (w) {
        case W::Unknown:
            return;
        case W::SkipDest:
            skipRestOfGroup();
            return;
        case W::FontTbl:
            g.dest = Dest::FontTable;
            return;
        case W::ColorTbl:
            g.dest = Dest::ColorTable;
            return;
        case W::ExpandedColorTbl:
            g.dest = Dest::ExpandedColorTable;
            return;
        case W::ListTable:
            g.dest = Dest::ListTable;
            return;
        case W::ListOverrideTable:
            g.dest = Dest::ListOverrideTable;
            return;
        case W::Field:
            // The three lists grow together, so that one index serves a field in all of them.
            fieldInst_.emplace_back();
            fieldTitles_.emplace_back();
            fieldStart_.push_back(charactersPut_);
            g.field = static_cast<std::int32_t>(fieldInst_.size() - 1);
            g.own |= kOwnField;
            return;
        case W::Footnote:
            if (g.dest != Dest::Text) return skipRestOfGroup();
            // A footnote inside a footnote stays where it is.
            if (openFootnote_) return;
            // Takes the next number at once. \ftnalt, which comes just after, gives it back if the
            // note is an endnote.
            g.footnote = ++footnoteCount_;
            g.own |= kOwnFootnote;
            openFootnote_ =
                OpenFootnote{text_.size(), static_cast<std::int32_t>(stack_.size()), paragraphHasText_};
            return;
        case W::Pn:
            if (g.dest != Dest::Text) return skipRestOfGroup();
            pnMarkers_.emplace_back();
            g.dest = Dest::Pn;
            g.para.pn = static_cast<std::int32_t>(pnMarkers_.size() - 1);
            g.own |= kOwnPn;
            return;
        case W::FldInst:
            // Without a field around it the instruction belongs to nothing, and it must not show
            // as text.
            if (g.field < 0) return skipRestOfGroup();
            g.dest = Dest::FieldInst;
            return;
        case W::LinkTitle:
            // The title's group stands inside the instruction's, so the field index has been
            // inherited.
            if (g.dest != Dest::FieldInst || g.field < 0) return skipRestOfGroup();
            g.dest = Dest::LinkTitle;
            return;
        case W::MarkdownSource:
            // Inside an attachment the source is the attachment's; in the text it is the
            // paragraph's, as below.
            if (g.dest == Dest::NeXTGraphic && g.graphic >= 0) {
                g.dest = Dest::GraphicSource;
                return;
            }
            if (g.dest != Dest::Text) return skipRestOfGroup();
            markdownSources_.emplace_back();
            g.para.source = static_cast<std::int32_t>(markdownSources_.size() - 1);
            g.dest = Dest::MarkdownSource;
            g.own |= kOwnSource;
            return;
        case W::AttachmentDescription:
            if (g.dest != Dest::NeXTGraphic || g.graphic < 0) return skipRestOfGroup();
            g.dest = Dest::GraphicDescription;
            return;
        case W::FldRslt: {
            // The result is text even in the plain reading; the link itself matters just to the
            // styled one.
            g.dest = Dest::Text;
            if (!styled_ || g.field < 0) return;
            // The instruction comes before the result, so it is complete by now.
            std::string inst = toUtf8(fieldInst_[static_cast<std::size_t>(g.field)]);
            // HYPERLINK "url" (switches such as \l "anchor" may come first or after)
            std::size_t k = 0;
            auto skipSpaces = [&] {
                while (k < inst.size() && (inst[k] == ' ' || inst[k] == '\t')) ++k;
            };
            auto token = [&]() -> std::string {
                skipSpaces();
                std::string t;
                if (k < inst.size() && inst[k] == '"') {
                    ++k;
                    while (k < inst.size() && inst[k] != '"') t.push_back(inst[k++]);
                    if (k < inst.size()) ++k;
                } else {
                    while (k < inst.size() && inst[k] != ' ' && inst[k] != '\t') t.push_back(inst[k++]);
                }
                return t;
            };
            std::string first = token();
            std::string upper;
            // The keyword is compared without regard to case, in ASCII.
            for (char ch : first) upper.push_back(static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
            if (upper != "HYPERLINK") return;
            std::string url, anchor;
            while (k < inst.size()) {
                skipSpaces();
                if (k >= inst.size()) break;
                // Looked at before the token is read, since token() takes the quotes away: a
                // quoted address that starts with a backslash is an address and not a switch.
                bool isSwitch = inst[k] == '\\';
                std::string t = token();
                if (isSwitch) {
                    // \l has the anchor after it. The arguments of the other switches named here
                    // are read and dropped, or they would be taken for the address.
                    if (t == "\\l")
                        anchor = token();
                    else if (t == "\\o" || t == "\\t" || t == "\\m")
                        token();
                } else if (url.empty()) {
                    url = t;
                }
            }
            // The address a.html with \l "top" gives "a.html#top"; an anchor alone gives "#top", a
            // place in the document itself.
            if (!anchor.empty()) url += "#" + anchor;
            if (url.empty()) return;
            links_.push_back(std::move(url));
            linkTitles_.push_back(toUtf8(fieldTitles_[static_cast<std::size_t>(g.field)]));
            // Set on the result's group, so the link ends with its closing brace.
            g.chr.link = static_cast<std::int32_t>(links_.size() - 1);
            charChange();
            return;
        }
        case W::Pict:
            pictures_.emplace_back();
            g.dest = Dest::Pict;
            g.pict = static_cast<std::int32_t>(pictures_.size() - 1);
            g.own |= kOwnPict;
            return;
        case W::NeXTGraphic:
            graphics_.emplace_back();
            g.dest = Dest::NeXTGraphic;
            g.graphic = static_cast<std::int32_t>(graphics_.size() - 1);
            g.own |= kOwnGraphic;
            graphicNameOpen_ = true;
            return;
        case W::Upr:
            g.dest = Dest::Upr;
            return;
        case W::Ud:
            if (g.dest == Dest::Upr) g.dest = Dest::Text;
            return;
        case W::ShpPict:
        // These groups are read as if their braces were plain ones, so the picture or the row
        // definition inside is found.
        case W::NestTableProps:
            return;
        case W::ListText:
            if (g.dest != Dest::Text) return;
            g.listText = true;
            g.listTextStart = text_.size();
            g.own |= kOwnListText;
            return;
        case W::CodeBlock:
            if (g.dest != Dest::Text) return skipRestOfGroup();
            codeLanguages_.emplace_back();
            g.para.code = static_cast<std::int32_t>(codeLanguages_.size() - 1);
            g.dest = Dest::CodeBlock;
            g.own |= kOwnCode;
            return;
        default:
            break;
    }

    // \u and \uc apply wherever text goes (also font and attachment names).
    switch (w) {
        case W::U: {
            flushLead();
            std::int32_t v = param;
            if (v < 0) v += 65536;
            char16_t unit = (v >= 0 && v <= 0xFFFF) ? static_cast<char16_t>(v) : u'\uFFFD';
            std::u16string symbol;
            // Word writes symbol-font characters at U+F020-U+F0FF (U+F0B7: Symbol's bullet).
            if (unit >= 0xF020 && unit <= 0xF0FF) {
                // A list marker's font may be named only in the list table (LibreOffice): its
                // bullets are Symbol's.
                const codepage::SymbolFont font = g.symbol != codepage::SymbolFont::None ? g.symbol
                                                  : g.listText && !cocoa_ ? codepage::SymbolFont::Symbol
                                                                          : codepage::SymbolFont::None;
                if (font != codepage::SymbolFont::None)
                    appendCodePoint(symbol,
                                    codepage::symbolCharacter(font, static_cast<std::uint8_t>(unit & 0xFF)));
            }
            if (g.pendingGraphic >= 0 && g.dest == Dest::Text) {
                std::int32_t gr = g.pendingGraphic;
                g.pendingGraphic = -1;
                emitGraphic(gr);
            } else if (!symbol.empty()) {
                for (char16_t c : symbol) put(c);
            } else {
                put(unit);
            }
            // Set last, so that the character just put is not itself counted as a fallback.
            ucSkip_ = top().uc;
            return;
        }
        case W::Uc:
            g.uc = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
            return;
        default:
            break;
    }

    switch (g.dest) {
        case Dest::FontTable:
            switch (w) {
                case W::F: {
                    FontDef f;
                    f.number = param;
                    // Each \f in the font table begins a definition, so fonts written without a
                    // group of their own are told apart too.
                    fonts_.push_back(std::move(f));
                    curFont_ = static_cast<std::int32_t>(fonts_.size() - 1);
                    fontByNumber_[param] = fonts_.size() - 1;
                    // The closing brace of this group then ends the definition.
                    g.own |= kOwnFont;
                    return;
                }
                case W::Fcharset:
                    if (curFont_ >= 0) {
                        fonts_[static_cast<std::size_t>(curFont_)].charset = param;
                        fonts_[static_cast<std::size_t>(curFont_)].hasCharset = true;
                    }
                    return;
                case W::Cpg:
                    if (curFont_ >= 0) fonts_[static_cast<std::size_t>(curFont_)].cpg = param;
                    return;
                default:
                    return;
            }
        case Dest::ColorTable:
            switch (w) {
                case W::Red:
                    // One component is enough to make the entry a real colour; those not given
                    // stay 0.
                    curColor_.r = param, curColor_.hasRgb = true;
                    return;
                case W::Green:
                    curColor_.g = param, curColor_.hasRgb = true;
                    return;
                case W::Blue:
                    curColor_.b = param, curColor_.hasRgb = true;
                    return;
                default:
                    return;
            }
        case Dest::ExpandedColorTable:
            switch (w) {
                case W::Csgray:
                    // The colour space word comes before its \c components, so earlier ones are
                    // discarded.
                    curExpanded_.gray = true, curExpanded_.comps.clear();
                    return;
                case W::Csrgb:
                    curExpanded_.gray = false, curExpanded_.comps.clear();
                    return;
                case W::C:
                    // Red, green, blue and opacity; more have no meaning here.
                    if (curExpanded_.comps.size() < 4) curExpanded_.comps.push_back(param);
                    return;
                default:
                    return;
            }
        case Dest::Pict: {
            if (g.pict < 0) return;
            Picture& pic = pictures_[static_cast<std::size_t>(g.pict)];
            switch (w) {
                case W::Pngblip:
                    pic.type = Picture::Type::Png;
                    return;
                case W::Jpegblip:
                    pic.type = Picture::Type::Jpeg;
                    return;
                case W::Picw:
                    pic.picw = param;
                    return;
                case W::Pich:
                    pic.pich = param;
                    return;
                case W::Picwgoal:
                    pic.goalw = param;
                    return;
                case W::Pichgoal:
                    pic.goalh = param;
                    return;
                case W::Picscalex:
                    pic.scalex = param;
                    return;
                case W::Picscaley:
                    pic.scaley = param;
                    return;
                case W::Bin: {
                    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(param, 0)),
                                                          static_cast<std::size_t>(end_ - p_));
                    // The plain reading steps over the bytes without keeping them.
                    if (styled_) pic.data.insert(pic.data.end(), p_, p_ + n);
                    p_ += n;
                    return;
                }
                default:
                    return;
            }
        }
        case Dest::NeXTGraphic: {
            if (g.graphic < 0) return;
            Graphic& gr = graphics_[static_cast<std::size_t>(g.graphic)];
            if (w == W::Width)
                gr.width = param;
            else if (w == W::Height)
                gr.height = param;
            return;
        }
        case Dest::ListTable:
        case Dest::ListMarker:
        case Dest::LevelText:
            switch (w) {
                case W::List:
                    // \list and \listlevel add an entry, and the words after them fill in the last
                    // one added. That is why each of these words first checks that there is one.
                    lists_.emplace_back();
                    return;
                case W::ListLevel:
                    if (!lists_.empty() && lists_.back().levels.size() < 16)
                        lists_.back().levels.emplace_back();
                    return;
                case W::ListId:
                    if (!lists_.empty()) lists_.back().id = param;
                    return;
                case W::LevelMarker:
                    if (!lists_.empty() && !lists_.back().levels.empty()) g.dest = Dest::ListMarker;
                    return;
                case W::LevelText:
                    if (!lists_.empty() && !lists_.back().levels.empty()) g.dest = Dest::LevelText;
                    return;
                case W::Levelstartat:
                    if (!lists_.empty() && !lists_.back().levels.empty())
                        lists_.back().levels.back().start = param;
                    return;
                case W::Levelnfc:
                    if (!lists_.empty() && !lists_.back().levels.empty())
                        lists_.back().levels.back().nfc = param;
                    return;
                default:
                    return;
            }
        case Dest::ListOverrideTable:
            switch (w) {
                case W::ListOverride:
                    overrides_.emplace_back();
                    return;
                case W::ListId:
                    if (!overrides_.empty()) overrides_.back().listId = param;
                    return;
                case W::Ls:
                    if (!overrides_.empty()) overrides_.back().ls = param;
                    return;
                default:
                    return;
            }
        case Dest::Pn:
        case Dest::PnText:
        case Dest::PnTextAfter:
            switch (w) {
                case W::Pnf:
                    selectFont(g, param);
                    return;
                case W::PnTxtb:
                    if (g.dest == Dest::Pn) g.dest = Dest::PnText;
                    return;
                case W::Pnlvlblt:
                    if (g.para.pn >= 0) pnMarkers_[static_cast<std::size_t>(g.para.pn)].bullet = true;
                    return;
                case W::PnNumber:
                    if (g.para.pn >= 0) {
                        const std::string_view n = name;
                        // The several number words share one value, so the name decides here: what
                        // is none of the first four is \pnlcltr, lower-case letters.
                        pnMarkers_[static_cast<std::size_t>(g.para.pn)].nfc = n == "pndec"     ? 0
                                                                              : n == "pnucrm"  ? 1
                                                                              : n == "pnlcrm"  ? 2
                                                                              : n == "pnucltr" ? 3
                                                                                               : 4;
                    }
                    return;
                case W::Pnstart:
                    if (g.para.pn >= 0) pnMarkers_[static_cast<std::size_t>(g.para.pn)].start = param;
                    return;
                case W::Pnlvl:
                    // \pnlvl counts from 1 and the levels here from 0: \pnlvl1 is level 0.
                    if (g.para.pn >= 0)
                        pnMarkers_[static_cast<std::size_t>(g.para.pn)].level = std::clamp(param - 1, 0, 8);
                    return;
                case W::PnTxta:
                    if (g.dest == Dest::Pn) g.dest = Dest::PnTextAfter;
                    return;
                default:
                    return;
            }
        case Dest::FieldInst:
        case Dest::LinkTitle:
        case Dest::MarkdownSource:
        case Dest::GraphicSource:
        case Dest::GraphicDescription:
        case Dest::Upr:
        case Dest::CodeBlock:
            return;
        case Dest::Text:
            break;
    }

    // Body text.
    switch (w) {
        case W::Par:
            put(u'\n');
            return;
        case W::Line:
            put(u'\u2028');
            return;
        case W::Tab:
            put(u'\t');
            return;
        case W::Page:
            put(u'\f');
            return;
        case W::Cell:
            cellEnd(1);
            return;
        case W::NestCell:
            // A nested cell is at depth 2 or more, even if its paragraph did not say so with
            // \itap.
            cellEnd(std::max(2, itapOf(g.para)));
            return;
        case W::Row:
            rowEnd(1);
            return;
        case W::NestRow:
            rowEnd(std::max(2, itapOf(g.para)));
            return;
        case W::Emdash:
            put(u'\u2014');
            return;
        case W::Endash:
            put(u'\u2013');
            return;
        case W::Bullet:
            put(u'\u2022');
            return;
        case W::Lquote:
            put(u'\u2018');
            return;
        case W::Rquote:
            put(u'\u2019');
            return;
        case W::Ldblquote:
            put(u'\u201C');
            return;
        case W::Rdblquote:
            put(u'\u201D');
            return;
        case W::Emspace:
            put(u'\u2003');
            return;
        case W::Enspace:
            put(u'\u2002');
            return;
        case W::Qmspace:
            put(u'\u2005');
            return;
        case W::Zwj:
            put(u'\u200D');
            return;
        case W::Zwnj:
            put(u'\u200C');
            return;
        case W::Ltrmark:
            put(u'\u200E');
            return;
        case W::Rtlmark:
            put(u'\u200F');
            return;
        case W::Ansi:
            setDocCp(codepage::kWindowsLatin1);
            return;
        case W::Mac:
            setDocCp(codepage::kMacRoman);
            macCharset_ = true;
            return;
        case W::Pc:
            setDocCp(437);
            return;
        case W::Pca:
            setDocCp(850);
            return;
        case W::Ansicpg:
            setDocCp(param);
            return;
        case W::Deff:
            deff_ = param;
            return;
        case W::Cocoartf:
            cocoa_ = true;
            return;
        case W::F:
            selectFont(g, param);
            charChange();
            return;
        case W::Plain: {
            // The link comes from the field around the text and not from its formatting, so \plain
            // must not end it.
            std::int32_t link = g.chr.link;
            g.chr = CharState{};
            g.chr.link = link;
            // The default font brings its code page too; without this, bytes after \plain would
            // still be read in the page of the font before.
            selectFont(g, deff_);
            charChange();
            return;
        }
        case W::V:
            g.chr.hidden = on, charChange();
            return;
        case W::Chftn: {
            // The mark of a note: its number, in the note and where it is referenced. A mark
            // in the body stands for the next note, which \ftnalt may make an endnote.
            const bool inNote = g.footnote != 0;
            const std::u16string mark =
                g.footnote < 0 ? noteMark(endnoteFormat_, -g.footnote)
                               : noteMark(footnoteFormat_, inNote ? g.footnote : footnoteCount_ + 1);
            const std::size_t start = text_.size();
            for (char16_t ch : mark) put(ch);
            // Remembered in case the note that follows turns out to be an endnote.
            if (!inNote) referenceMark_ = ReferenceMark{start, text_.size(), charactersPut_, true};
            return;
        }
        case W::Ftnalt:
            // An endnote: numbered in a sequence of its own, and so is the mark referring to it.
            if ((g.own & kOwnFootnote) && g.footnote > 0) {
                // The footnote number taken at \footnote is free again. With one footnote before,
                // the mark in the body read 2 and the count was 2; the count goes back to 1 and
                // the first endnote gets 1 in its own sequence.
                --footnoteCount_;
                g.footnote = -(++endnoteCount_);
                // The mark is rewritten only if the note starts exactly where the mark ended, with
                // nothing put in between. Any other mark may refer to something else.
                if (referenceMark_.set && referenceMark_.end == text_.size() &&
                    referenceMark_.charactersPut == charactersPut_ && openFootnote_ &&
                    openFootnote_->start == text_.size()) {
                    const std::u16string mark = noteMark(endnoteFormat_, endnoteCount_);
                    const std::size_t old = referenceMark_.end - referenceMark_.start;
                    text_.resize(referenceMark_.start);
                    text_ += mark;
                    // Runs that began beyond the new, shorter text are drawn back to its end, so
                    // that the starts stay in order.
                    for (auto it = runs_.rbegin(); it != runs_.rend() && it->start > text_.size(); ++it)
                        it->start = text_.size();
                    // Kept in step with the text, since cellEnd(), rowEnd() and finishField()
                    // compare this count to see whether anything was put.
                    charactersPut_ = charactersPut_ - old + mark.size();
                    openFootnote_->start = text_.size();
                }
                referenceMark_.set = false;
            }
            return;
        case W::FootnoteFormat:
            footnoteFormat_ = noteFormat(name);
            return;
        case W::EndnoteFormat:
            endnoteFormat_ = noteFormat(name);
            return;
        case W::Fs:
            // The clamp keeps the product within 32 bits: 100000 * 500 is 50 million, the bound of
            // \fsmilli as well.
            g.chr.sizeMilli = hasParam ? std::clamp(param, 0, 100000) * 500 : 12000;
            charChange();
            return;
        case W::Fsmilli:
            if (hasParam) g.chr.sizeMilli = std::clamp(param, 0, 50000000);
            charChange();
            return;
        case W::B:
            g.chr.bold = on, charChange();
            return;
        case W::I:
            g.chr.italic = on, charChange();
            return;
        case W::Ul:
            g.chr.underline = on ? static_cast<std::uint8_t>(UnderlineStyle::Single) : 0;
            charChange();
            return;
        case W::Uldb:
            g.chr.underline = on ? static_cast<std::uint8_t>(UnderlineStyle::Double) : 0, charChange();
            return;
        case W::Ulth:
            g.chr.underline = on ? static_cast<std::uint8_t>(UnderlineStyle::Thick) : 0, charChange();
            return;
        case W::Ulw:
            g.chr.underline = on ? static_cast<std::uint8_t>(UnderlineStyle::Word) : 0, charChange();
            return;
        case W::Ulnone:
            g.chr.underline = 0, charChange();
            return;
        case W::Strike:
            g.chr.strike = on, charChange();
            return;
        case W::Cf:
            g.chr.fg = param, charChange();
            return;
        case W::Cb:
        case W::Highlight:
            g.chr.bg = param, charChange();
            return;
        case W::Ulc:
            g.chr.ulColor = param, charChange();
            return;
        case W::Strikec:
            g.chr.strikeColor = param, charChange();
            return;
        case W::Super:
            g.chr.supersub = 1, charChange();
            return;
        case W::Sub:
            g.chr.supersub = -1, charChange();
            return;
        case W::Nosupersub:
            g.chr.supersub = 0, charChange();
            return;
        case W::Up:
            // Half points; without a number it is 6, that is 3 points.
            g.chr.baseline = hasParam ? param : 6, charChange();
            return;
        case W::Dn:
            g.chr.baseline = hasParam ? -param : -6, charChange();
            return;
        case W::Pard:
            g.para = ParaState{};
            // cellEnd() needs to know whether the writer began a paragraph after a nested table.
            pardSinceRowEnd_ = true;
            return;
        case W::Ql:
            g.para.align = TextAlignment::Left;
            return;
        case W::Qc:
            g.para.align = TextAlignment::Center;
            return;
        case W::Qr:
            g.para.align = TextAlignment::Right;
            return;
        case W::Qj:
            g.para.align = TextAlignment::Justified;
            return;
        case W::Qnatural:
            g.para.align = TextAlignment::Natural;
            return;
        case W::Pardirnatural:
            g.para.direction = WritingDirection::Natural;
            return;
        case W::Ltrpar:
            g.para.direction = WritingDirection::LeftToRight;
            return;
        case W::Rtlpar:
            g.para.direction = WritingDirection::RightToLeft;
            return;
        case W::Li:
            g.para.li = param;
            return;
        case W::Ri:
            g.para.ri = param;
            return;
        case W::Fi:
            g.para.fi = param;
            return;
        case W::Sb:
            g.para.sb = param;
            return;
        case W::Sa:
            g.para.sa = param;
            return;
        case W::Sl:
            g.para.sl = param;
            return;
        case W::Slmult:
            g.para.slmult = param;
            return;
        case W::Tqr:
            g.para.pendingTabKind = TabStop::Kind::Right;
            return;
        case W::Tqc:
            g.para.pendingTabKind = TabStop::Kind::Center;
            return;
        case W::Tqdec:
            g.para.pendingTabKind = TabStop::Kind::Decimal;
            return;
        case W::Tx:
            if (styled_) addTab(param);
            return;
        case W::Pardeftab:
            g.para.deftab = param;
            return;
        case W::Ls:
            g.para.ls = param;
            return;
        case W::Ilvl:
            g.para.ilvl = param;
            return;
        case W::Outlinelevel:
            g.para.outline = static_cast<std::int8_t>(std::clamp(param, -1, 9));
            return;
        case W::Intbl:
            g.para.intbl = true;
            return;
        case W::Itap:
            // The bound also limits how many levels openCells() creates.
            g.para.itap = static_cast<std::int16_t>(std::clamp(param, 0, kMaxTableDepth));
            return;
        default:
            break;
    }

    // A row's definition.
    switch (w) {
        case W::Trowd:
            // Starts the definition anew, also dropping the cells of the last row's.
            rowDef(g) = RowDef{};
            return;
        case W::Trleft:
            rowDef(g).left = param;
            return;
        // Completes a cell. Width words may come in either order, so the unit is applied here:
        // 5000 fiftieths are 100 percent, 1440 twips are 72 points.
        case W::Cellx: {
            RowDef& d = rowDef(g);
            d.pending.right = param;
            d.pending.hasRight = true;
            if (d.pending.hasWidth) {
                // \clftsWidth came with it: 3 twips, 2 fiftieths of a percent.
                if (d.pending.props.widthInPercent)
                    d.pending.props.width /= 50.0;
                else
                    d.pending.props.width /= 20.0;
            }
            if (d.cells.size() < kMaxCellsPerRow) d.cells.push_back(d.pending);
            // Nothing carries over to the next cell, neither its borders nor its merge marks.
            d.pending = CellDef{};
            d.edge = CellEdge::None;
            return;
        }
        case W::Clvertalt:
            rowDef(g).pending.props.verticalAlignment = VerticalAlignment::Top;
            return;
        case W::Clvertalc:
            rowDef(g).pending.props.verticalAlignment = VerticalAlignment::Middle;
            return;
        case W::Clvertalb:
            rowDef(g).pending.props.verticalAlignment = VerticalAlignment::Bottom;
            return;
        case W::Clcbpat:
            rowDef(g).pending.background = param;
            return;
        case W::Clbrdrt:
        case W::Clbrdrl:
        case W::Clbrdrb:
        case W::Clbrdrr: {
            RowDef& d = rowDef(g);
            d.rowBorder = false;
            d.edge = w == W::Clbrdrt   ? CellEdge::Top
                     : w == W::Clbrdrl ? CellEdge::Left
                     : w == W::Clbrdrb ? CellEdge::Bottom
                                       : CellEdge::Right;
            return;
        }
        case W::OtherBorder:
            // Outside tables a paragraph's border must not create a table level, as the existence
            // of levels is what the border words below test.
            if (itapOf(g.para) > 0 || !levels_.empty()) rowDef(g).rowBorder = true;
            return;
        case W::BorderStyle:
            if (levels_.empty()) return;
            // A style without a width gets half a point, so that the border shows. A width already
            // given is kept, and a later \brdrw replaces it.
            if (CellBorder* b = cellBorder(rowDef(g)); b && b->width == 0) b->width = 0.5;
            return;
        case W::Brdrnil:
            if (levels_.empty()) return;
            if (CellBorder* b = cellBorder(rowDef(g))) *b = CellBorder{};
            return;
        case W::Brdrw:
            if (levels_.empty()) return;
            if (CellBorder* b = cellBorder(rowDef(g)); b && param > 0) b->width = param / 20.0;
            return;
        case W::Brdrcf: {
            if (levels_.empty()) return;
            RowDef& d = rowDef(g);
            // The sides are numbered from 1, None being 0, and the colours stored from 0. A border
            // was found, so the side is not None.
            if (cellBorder(d)) d.pending.borderColor[static_cast<std::size_t>(d.edge) - 1] = param;
            return;
        }
        case W::ClwWidth: {
            CellDef& c = rowDef(g).pending;
            c.props.width = std::max(param, 0);
            c.hasWidth = true;
            return;
        }
        case W::ClftsWidth: {
            CellDef& c = rowDef(g).pending;
            // The unit is noted and applied at \cellx.
            c.props.widthInPercent = param == 2;
            if (param == 0 || param == 1) c.hasWidth = false, c.autoWidth = true, c.props.width = 0;
            return;
        }
        case W::Clpadl:
        case W::Clpadt:
        case W::Clpadr:
        case W::Clpadb: {
            Edges& e = rowDef(g).pending.props.padding;
            const double v = std::max(param, 0) / 20.0;
            // Word and LibreOffice swap the left and top words; the text system does not.
            if (w == W::Clpadl)
                (cocoa_ ? e.left : e.top) = v;
            else if (w == W::Clpadt)
                (cocoa_ ? e.top : e.left) = v;
            else if (w == W::Clpadr)
                e.right = v;
            else
                e.bottom = v;
            return;
        }
        case W::Clheight:
            rowDef(g).pending.props.minimumHeight = std::max(param, 0) / 20.0;
            return;
        case W::Clmrg:
            rowDef(g).pending.merged = true;
            return;
        case W::Clvmrg:
            rowDef(g).pending.vmerged = true;
            return;
        default:
            return;
    }
}

// The depth a paragraph ends at: its own \itap or \intbl, or that of a deeper row that has begun.
// A row counts once a cell of it has ended; a cell that is merely open does not, so that a plain
// paragraph can still close its table.
std::int32_t Parser::paragraphDepth(const ParaState& p) const {
    std::int32_t depth = itapOf(p);
    // Once a row has a cell, what comes before its end is in the row.
    for (std::size_t l = levels_.size(); l > static_cast<std::size_t>(depth); --l) {
        const TableLevel& lv = levels_[l - 1];
        if (lv.rowOpen && lv.rowCells.size() > (lv.cellOpen ? 1u : 0u)) return static_cast<std::int32_t>(l);
    }
    return depth;
}

// The cells at each level down to `depth`, opening tables, rows and cells where none is open.
std::vector<std::uint32_t> Parser::openCells(std::int32_t depth) {
    const auto d = static_cast<std::size_t>(std::clamp(depth, 0, kMaxTableDepth));
    if (levels_.size() < d) levels_.resize(d);
    std::vector<std::uint32_t> path;
    path.reserve(d);
    for (std::size_t l = 0; l < d; ++l) {
        TableLevel& lv = levels_[l];
        if (!lv.rowOpen) {
            if (lv.table < 0) {
                // Tables are numbered as they are opened; the number is an index into tableRows_,
                // whose count of ended rows numbers the next row.
                lv.table = static_cast<std::int32_t>(tableRows_.size());
                tableRows_.push_back(0);
                lv.lastRow.clear();
            }
            lv.rowOpen = true;
            lv.cellOpen = false;
            lv.rowCells.clear();
        }
        if (!lv.cellOpen) {
            CellRec r;
            r.table = lv.table;
            r.row = tableRows_[static_cast<std::size_t>(lv.table)];
            r.index = static_cast<std::int32_t>(lv.rowCells.size());
            // The index the record is about to get, taken before it is added.
            lv.rowCells.push_back(static_cast<std::uint32_t>(cellRecs_.size()));
            cellRecs_.push_back(std::move(r));
            lv.cellOpen = true;
        }
        // After the steps above each level has an open cell, the last of its row.
        path.push_back(lv.rowCells.back());
    }
    return path;
}

// Settles which cells a paragraph belongs to as it ends, and notes its end in them. Returns the
// index of the path, 0 outside tables. `sep` is where the line feed is going to stand, so the call
// comes before it is added.
std::uint32_t Parser::pathForParagraphEnd(const ParaState& p, std::size_t sep) {
    const std::int32_t depth = std::max(forcedDepth_, paragraphDepth(p));
    // Documents without tables leave here, before anything is allocated.
    if (depth == 0 && levels_.empty()) return 0;
    // Tables nested deeper than this paragraph are over; at depth 0 all of them are.
    closeDeeper(static_cast<std::size_t>(depth));
    if (depth == 0) return 0;
    std::vector<std::uint32_t> path = openCells(depth);
    for (std::uint32_t rec : path) {
        cellRecs_[rec].hasContent = true;
        cellRecs_[rec].lastSep = sep;  // none for the text's last paragraph, which has no end
    }
    // The paragraphs of one cell follow each other, so comparing with the last path is enough to
    // share it.
    if (paths_.back() != path) paths_.push_back(std::move(path));
    return static_cast<std::uint32_t>(paths_.size() - 1);
}

// Whether the next cell to end at this level merely continues another. It can be told just where
// the row's definition comes before its cells; an open cell has content of its own and counts as
// no continuation.
bool Parser::continuationAt(std::size_t level) const {
    if (levels_.size() < level) return false;
    const TableLevel& lv = levels_[level - 1];
    if (lv.rowOpen && lv.cellOpen) return false;
    // With no row open the next cell is the first of a new one.
    const std::size_t index = lv.rowOpen ? lv.rowCells.size() : 0;
    return index < lv.def.cells.size() && (lv.def.cells[index].merged || lv.def.cells[index].vmerged);
}

// Ends a cell by ending its last paragraph, except in two cases where the cell has no paragraph
// left to end. The count noted at the end tells rowEnd() whether anything follows the last cell.
void Parser::cellEnd(std::int32_t level) {
    // Tables are not built inside notes: there each cell is simply a paragraph.
    if (openFootnote_) {
        putText(u'\n');
        return;
    }
    const auto l = static_cast<std::size_t>(level);
    if (!paragraphHasText_ && rowEndChars_ == charactersPut_ && rowEndLevel_ > level && !pardSinceRowEnd_) {
        // Nothing after a nested table's last row: the cell ends with the table it holds. (Word
        // and LibreOffice begin a paragraph there, the empty one that ends the cell.)
        closeDeeper(l);
        if (levels_.size() >= l) levels_[l - 1].cellOpen = false;
    } else if (!paragraphHasText_ && continuationAt(l)) {
        // The empty cell a merged cell leaves in the row: no paragraph of its own.
        openCells(level);
        levels_[l - 1].cellOpen = false;
    } else {
        forcedDepth_ = level;
        putText(u'\n');
        forcedDepth_ = 0;
        // A table inside the cell ends with it, and the next one in the row at that depth is a new
        // table.
        closeDeeper(l);
        if (levels_.size() >= l) levels_[l - 1].cellOpen = false;
    }
    lastCellEndChars_ = charactersPut_;
    lastCellEndLevel_ = level;
}

// Ends a row. The marks set here let cellEnd() see that a nested table was the last thing in its
// cell.
void Parser::rowEnd(std::int32_t level) {
    if (openFootnote_) {
        putText(u'\n');
        return;
    }
    // Text after the row's last \cell, or a row with no \cell, makes one more cell.
    if (lastCellEndChars_ != charactersPut_ || lastCellEndLevel_ != level) cellEnd(level);
    const auto l = static_cast<std::size_t>(level);
    closeDeeper(l);
    if (levels_.size() >= l) closeRow(l);
    rowEndChars_ = charactersPut_;
    rowEndLevel_ = level;
    pardSinceRowEnd_ = false;
    lastCellEndChars_ = std::u16string::npos;  // a \row right after starts a row of its own
}

void Parser::closeDeeper(std::size_t depth) {
    // From the innermost outwards, as each inner row belongs to a cell of the outer one.
    for (std::size_t l = levels_.size(); l > depth; --l) {
        closeRow(l);
        // The next row at this depth starts a new table. So two tables with a paragraph between
        // them stay two, and a vertical merge does not reach from one into the other.
        levels_[l - 1].table = -1;
        levels_[l - 1].lastRow.clear();
    }
}

// Applies the definition to the cells the text gave the row. This has to wait for the row's end,
// as a nested row's definition comes after its cells.
void Parser::closeRow(std::size_t level) {
    TableLevel& lv = levels_[level - 1];
    if (!lv.rowOpen) return;
    const RowDef& def = lv.def;
    // Cells have right edges alone, so each one's left edge is where the one before ended. With
    // \trleft0, \cellx1440 and \cellx2880 the cells are 0 to 1440 and 1440 to 2880.
    std::int32_t left = def.left;
    for (std::size_t k = 0; k < lv.rowCells.size(); ++k) {
        const std::uint32_t ri = lv.rowCells[k];
        // The text has more cells than the definition; the rest keep their defaults and have no
        // edges.
        if (k >= def.cells.size()) break;
        const CellDef& d = def.cells[k];
        cellRecs_[ri].def = d;
        if (d.hasRight) {
            cellRecs_[ri].hasEdges = true;
            cellRecs_[ri].left = left;
            // An edge left of the one before would give a negative width; the cell gets none
            // instead.
            cellRecs_[ri].right = std::max(d.right, left);
            left = cellRecs_[ri].right;
        }
        if (d.merged && k > 0) {
            // Resolved, so that a third cell merged into the first points to the first and not to
            // the second. The leader then grows by each one's width.
            const std::uint32_t leader = resolveCell(lv.rowCells[k - 1]);
            cellRecs_[ri].alias = static_cast<std::int32_t>(leader);
            CellRec& lead = cellRecs_[leader];
            if (lead.hasEdges && cellRecs_[ri].hasEdges)
                lead.right = std::max(lead.right, cellRecs_[ri].right);
            lead.def.props.width += d.props.width;
        } else if (d.vmerged) {
            // The cell above is the one with the same left edge, or the same place in the row
            // where edges are missing. Where none fits, the cell stays one of its own.
            for (std::uint32_t above : lv.lastRow) {
                const CellRec& a = cellRecs_[above];
                const bool sameColumn = a.hasEdges && cellRecs_[ri].hasEdges ? a.left == cellRecs_[ri].left
                                                                             : a.index == cellRecs_[ri].index;
                if (!sameColumn) continue;
                const std::uint32_t leader = resolveCell(above);
                cellRecs_[ri].alias = static_cast<std::int32_t>(leader);
                // From the leader's row to this one: a leader in row 2 continued in row 4 spans 3
                // rows.
                cellRecs_[leader].rowSpan = cellRecs_[ri].row - cellRecs_[leader].row + 1;
                break;
            }
        }
    }
    // Where each cell's text ends: a tab when another cell of the row follows, as plain text
    // shows a row.
    std::vector<std::uint32_t> filled;
    for (std::uint32_t ri : lv.rowCells) {
        if (cellRecs_[ri].hasContent) filled.push_back(ri);
    }
    for (std::size_t k = 0; k < filled.size(); ++k) {
        bool tab = false;
        if (k + 1 < filled.size()) {
            const std::uint32_t a = resolveCell(filled[k]), b = resolveCell(filled[k + 1]);
            // No tab between two parts of one merged cell, nor beside a cell whose leader belongs
            // to an earlier row.
            tab = a != b && cellRecs_[a].row == cellRecs_[b].row;
        }
        if (cellRecs_[filled[k]].lastSep != std::u16string::npos)
            separators_.emplace_back(cellRecs_[filled[k]].lastSep, tab);
    }
    // The row just closed is what the next one's vertical merges look at.
    lv.lastRow = std::move(lv.rowCells);
    lv.rowCells.clear();
    lv.rowOpen = false;
    lv.cellOpen = false;
    ++tableRows_[static_cast<std::size_t>(lv.table)];
}

void Parser::finishTables() {
    if (levels_.empty()) return;
    // Whether text stands after the last paragraph end. It belongs to a paragraph with no end of
    // its own, so it has no separator to note.
    const bool open = paragraphHasText_ || (!text_.empty() && text_.back() != u'\n');
    if (open && !openFootnote_) finalPath_ = pathForParagraphEnd(finalPara_, std::u16string::npos);
    // Closes what the document left open, so that the last row gets its definition even without a
    // \row.
    closeDeeper(0);
    // In plain text the cells of a row are set apart by tabs, while styled text keeps a paragraph
    // end for each cell. One character replaces another, so the offsets stay right.
    if (!styled_) {
        for (const auto& [at, tab] : separators_) {
            if (at < text_.size()) text_[at] = tab ? u'\t' : u'\n';
        }
    }
}

// Ends a character of several bytes that was cut off by a brace, a word or the end of the data.
// However many of its bytes were read, one U+FFFD stands for them.
void Parser::flushLead() {
    skipTrail_ = false;
    if (lead_ < 0) return;
    lead_ = -1;
    utf8_.clear();
    put(u'\uFFFD');
}

// A byte that stood unescaped in the file. Only these are hex data in a picture; an escaped one is
// dropped there by controlSymbol().
void Parser::rawByte(std::uint8_t b) {
    Group& g = top();
    if (g.dest == Dest::Pict) {
        if (!styled_ || g.pict < 0) return;
        int v = hexValue(b);
        // Blanks and other bytes between the digits do not disturb the pair being read.
        if (v < 0) return;
        Picture& pic = pictures_[static_cast<std::size_t>(g.pict)];
        if (pic.nibble < 0) {
            pic.nibble = v;
        } else {
            pic.data.push_back(static_cast<std::uint8_t>(pic.nibble * 16 + v));
            pic.nibble = -1;
        }
        return;
    }
    textByte(b);
}

// Decodes one byte of text. What takes the byte away comes first: a waiting attachment, the rest
// of a dropped fallback, a symbol font. Then the byte completes a waiting character, stands for
// itself, or begins a new one.
void Parser::textByte(std::uint8_t b) {
    Group& g = top();
    if (g.pendingGraphic >= 0 && g.dest == Dest::Text) {
        // The character that stands for the attachment (Apple writes a raw 0xAC).
        std::int32_t gr = g.pendingGraphic;
        // Cleared before the attachment is put, so that one character stands for one attachment.
        g.pendingGraphic = -1;
        flushLead();
        emitGraphic(gr);
        return;
    }
    if (skipTrail_) {
        skipTrail_ = false;
        return;
    }
    if (ucSkip_ > 0 && lead_ < 0) {
        // A fallback in a double-byte page counts its character once, both bytes.
        --ucSkip_;
        const std::int32_t cp = effectiveCp(g);
        if (b >= 0x80 && cp != kUtf8 && codepage::isMultiByte(cp) && codepage::isLeadByte(cp, b))
            skipTrail_ = true;
        return;
    }
    if (g.symbol != codepage::SymbolFont::None && lead_ < 0) {
        std::u16string symbol;
        // Where the symbol font has no character for the byte, it is read in the code page as
        // below.
        appendCodePoint(symbol, codepage::symbolCharacter(g.symbol, b));
        if (!symbol.empty()) {
            for (char16_t c : symbol) put(c);
            return;
        }
    }
    const std::int32_t cp = effectiveCp(g);
    if (lead_ >= 0 && leadCp_ == kUtf8) {
        // Continuation bytes have the top bits 10. E2 82 AC is held back until its third byte and
        // then decoded as one character, the euro sign.
        if ((b & 0xC0) == 0x80) {
            utf8_.push_back(static_cast<char>(b));
            if (utf8_.size() < utf8Need_) return;
            lead_ = -1;
            for (char16_t u : fromUtf8(utf8_)) put(u);
            utf8_.clear();
            return;
        }
        flushLead();  // cut short: U+FFFD, and the byte stands for itself
    } else if (lead_ >= 0) {
        if (b < 0x40) {
            // No page has a second byte this low: the first stands alone, the byte for itself.
            flushLead();
        } else {
            char pair[2] = {static_cast<char>(lead_), static_cast<char>(b)};
            // Cleared before the characters are put, so that nothing still waits when the next
            // byte arrives.
            lead_ = -1;
            std::u16string decoded = codepage::decode(leadCp_, std::string_view(pair, 2));
            if (decoded == u"\x1A") decoded = u"\uFFFD";  // ICU's substitute for a pair it cannot map
            for (char16_t u : decoded) put(u);
            return;
        }
    }
    // ASCII is the same in the pages read here, so no table is needed.
    if (b < 0x80) {
        put(b);
        return;
    }
    if (cp == kUtf8) {
        // \ansicpg65001 and \cpg65001: characters of two to four bytes.
        const std::size_t need = b >= 0xC2 && b <= 0xDF   ? 2
                                 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4
                                                          : 0;
        // A continuation byte with no first byte, or one that begins no valid character (C0, C1,
        // F5 and up).
        if (need == 0) {
            put(u'\uFFFD');
            return;
        }
        lead_ = b;
        leadCp_ = kUtf8;
        utf8_.assign(1, static_cast<char>(b));
        utf8Need_ = need;
        return;
    }
    if (cp != tableCp_) {
        tableCp_ = cp;
        table_ = codepage::singleByteTable(cp);
        // An unknown page is read as Windows-1252 instead of losing its characters.
        if (!table_ && !codepage::isMultiByte(cp))
            table_ = codepage::singleByteTable(codepage::kWindowsLatin1);
    }
    if (table_) {
        put((*table_)[b]);
        return;
    }
    if (codepage::isLeadByte(cp, b)) {
        lead_ = b;
        leadCp_ = cp;
        return;
    }
    // In a multi-byte page a byte from 0x80 on may be a whole character, such as half-width
    // katakana in Shift-JIS.
    char one = static_cast<char>(b);
    for (char16_t u : codepage::decode(cp, std::string_view(&one, 1))) put(u);
}

// Sends a decoded character to what the group's destination collects. Each of these texts has a
// bound, past which characters are dropped, so that a damaged document whose group does not end
// cannot grow one without limit.
void Parser::put(char16_t u) {
    Group& g = top();
    switch (g.dest) {
        case Dest::Text:
            putText(u);
            return;
        case Dest::FontTable:
            if (curFont_ >= 0) {
                FontDef& f = fonts_[static_cast<std::size_t>(curFont_)];
                if (u == u';')
                    f.nameDone = true;
                else if (!f.nameDone && f.name.size() < 256)
                    f.name.push_back(u);
            }
            return;
        case Dest::ColorTable:
            // Each semicolon ends an entry, even an empty one. In ";\red255;" entry 0 is the
            // automatic colour and entry 1 is red, so leaving out the empty one would shift all
            // colour numbers.
            if (u == u';') {
                colors_.push_back(curColor_);
                curColor_ = RgbEntry{};
            }
            return;
        case Dest::ExpandedColorTable:
            if (u == u';') {
                expanded_.push_back(std::move(curExpanded_));
                curExpanded_ = ExpandedEntry{};
            }
            return;
        case Dest::FieldInst:
            // Kept whole, as its end may hold the anchor or the font that finishField() and
            // \fldrslt look for.
            if (g.field >= 0) {
                auto& inst = fieldInst_[static_cast<std::size_t>(g.field)];
                if (inst.size() < 65536) inst.push_back(u);
            }
            return;
        case Dest::LinkTitle:
            if (g.field >= 0) {
                auto& title = fieldTitles_[static_cast<std::size_t>(g.field)];
                if (title.size() < 65536) title.push_back(u);
            }
            return;
        case Dest::MarkdownSource:
            if (g.para.source >= 0) {
                auto& source = markdownSources_[static_cast<std::size_t>(g.para.source)];
                if (source.size() < kMaxKeptSource) source.push_back(u);
            }
            return;
        case Dest::GraphicSource:
        case Dest::GraphicDescription:
            if (g.graphic >= 0) {
                Graphic& gr = graphics_[static_cast<std::size_t>(g.graphic)];
                auto& kept = g.dest == Dest::GraphicSource ? gr.source : gr.description;
                if (kept.size() < kMaxKeptSource) kept.push_back(u);
            }
            return;
        case Dest::NeXTGraphic:
            if (graphicNameOpen_ && g.graphic >= 0) {
                auto& name = graphics_[static_cast<std::size_t>(g.graphic)].name;
                if (name.size() < 4096) name.push_back(u);
            }
            return;
        case Dest::PnText:
        case Dest::PnTextAfter:
            if (g.para.pn >= 0) {
                auto& marker = pnMarkers_[static_cast<std::size_t>(g.para.pn)];
                auto& m = g.dest == Dest::PnText ? marker.text : marker.after;
                if (m.size() < 64) m.push_back(u);
            }
            return;
        case Dest::ListMarker:
        case Dest::LevelText:
            if (!lists_.empty() && !lists_.back().levels.empty()) {
                auto& l = lists_.back().levels.back();
                auto& m = g.dest == Dest::ListMarker ? l.marker : l.text;
                if (m.size() < 256) m.push_back(u);
            }
            return;
        case Dest::CodeBlock:
            if (g.para.code >= 0) {
                auto& name = codeLanguages_[static_cast<std::size_t>(g.para.code)];
                // Printable ASCII without blanks, so that the cast to char loses nothing.
                if (name.size() < 64 && u > u' ' && u < 0x7F) name.push_back(static_cast<char>(u));
            }
            return;
        default:
            return;
    }
}

// Puts one character in the body. The steps depend on each other: the marker of a Word 6 bullet
// goes first, the run starts before the character it covers, the cells take the offset of the line
// feed before it is added, and the paragraph end takes the offset after it.
void Parser::putText(char16_t u) {
    const Group& g = top();
    if (u == u'\r') u = u'\n';  // \u13 or \'0d: a paragraph end, never a raw carriage return
    if (u != u'\n' && !paragraphHasText_) {
        // Hidden characters count too, so that both readers place the marker alike.
        const bool started = !text_.empty() && text_.back() != u'\n';
        paragraphHasText_ = true;
        if (g.para.pn >= 0 && !started && (styled_ || !g.chr.hidden)) {
            // A Word 6 bullet the writer gave no \pntext for.
            markText();
            text_ += pnMarkers_[static_cast<std::size_t>(g.para.pn)].text;
            text_.push_back(u'\t');
        }
    }
    if (u == u'\n') paragraphHasText_ = false;
    // Counted before hidden characters are left out, so that the styled and the plain reading
    // agree on whether a field or a cell was empty.
    ++charactersPut_;
    // Plain text is what shows: hidden text is left out of it. Paragraph ends always show.
    if (!styled_ && g.chr.hidden && u != u'\n') return;
    if (styled_ && g.chr.hidden && u == u'\n') {
        // The line feed gets a run of its own with the same format but shown; otherwise hiding the
        // text would join two paragraphs.
        CharState visible = g.chr;
        visible.hidden = 0;
        if (!runs_.empty() && runs_.back().start == text_.size())
            runs_.back().state = intern(visible);
        else
            runs_.push_back(Run{text_.size(), intern(visible)});
        chrChanged_ = true;  // what follows is hidden again
    } else {
        markText();
    }
    std::uint32_t path = 0;
    // Notes get no path: their text moves to the end, away from any table.
    if (u == u'\n' && !openFootnote_) path = pathForParagraphEnd(g.para, text_.size());
    text_.push_back(u);
    if (u == u'\n' && styled_) paraEnds_.push_back(ParaEnd{text_.size(), top().para, path});
}

void Parser::emitAttachment(Attachment a) {
    if (top().dest != Dest::Text) return;
    if (styled_) attachments_.push_back(PendingAttachment{text_.size(), std::move(a)});
    putText(kAttachmentCharacter);
}

// Puts the attachment a \NeXTGraphic group described. Its data comes from the caller's lookup by
// file name, as the RTF holds just the name.
void Parser::emitGraphic(std::int32_t index) {
    Attachment a;
    if (styled_) {
        const Graphic& gr = graphics_[static_cast<std::size_t>(index)];
        std::u16string name = gr.name;
        while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.pop_back();
        a.fileName = toUtf8(name);
        a.width = gr.width / 20.0;
        a.height = gr.height / 20.0;
        a.description = toUtf8(gr.description);
        a.markdownSource = toUtf8(gr.source);
        // The pointer is null in the plain reading, and the function itself may be empty; in both
        // cases the attachment has no data from here.
        if (lookup_ && *lookup_) a.data = (*lookup_)(a.fileName);
    }
    emitAttachment(std::move(a));
}

// Turns an embedded picture into an attachment once its group has closed and all its bytes are in.
void Parser::finishPicture(std::int32_t index) {
    Picture& pic = pictures_[static_cast<std::size_t>(index)];
    // Other formats, such as metafiles, put nothing in the text; PlainScanner follows the same
    // rule.
    if (pic.type == Picture::Type::Other) return;
    ++pictureCount_;
    Attachment a;
    if (styled_) {
        a.fileName =
            "image" + std::to_string(pictureCount_) + (pic.type == Picture::Type::Png ? ".png" : ".jpeg");
        // The goal size in points, then scaled: 2880 twips are 144 points, at \picscalex50 they
        // are 72.
        double w = pic.goalw > 0 ? pic.goalw / 20.0 : pic.picw;
        double h = pic.goalh > 0 ? pic.goalh / 20.0 : pic.pich;
        if (pic.scalex > 0) w = w * pic.scalex / 100.0;
        if (pic.scaley > 0) h = h * pic.scaley / 100.0;
        a.width = std::max(0.0, w);
        a.height = std::max(0.0, h);
        a.data = std::make_shared<const Bytes>(std::move(pic.data));
        pic.data = Bytes{};
    }
    emitAttachment(std::move(a));
}

// The expanded table's entry is taken where it has components, since it is finer and can have
// opacity; otherwise the one of the colour table. An unknown number gives none.
std::optional<Color> Parser::colorAt(std::int32_t index) const {
    if (index <= 0) return std::nullopt;
    auto i = static_cast<std::size_t>(index);
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    if (i < expanded_.size() && !expanded_[i].comps.empty()) {
        const auto& c = expanded_[i].comps;
        // 50000 is 0.5. A missing component is 0, a missing opacity 1.
        auto comp = [&](std::size_t k, double dflt) { return k < c.size() ? unit(c[k] / 100000.0) : dflt; };
        if (expanded_[i].gray) {
            double v = comp(0, 0);
            return Color{v, v, v, comp(1, 1)};
        }
        return Color{comp(0, 0), comp(1, 0), comp(2, 0), comp(3, 1)};
    }
    if (i < colors_.size() && colors_[i].hasRgb) {
        const auto& c = colors_[i];
        return Color{unit(c.r / 255.0), unit(c.g / 255.0), unit(c.b / 255.0), 1};
    }
    return std::nullopt;
}

CharAttributes Parser::convert(const CharState& s) const {
    CharAttributes a;
    // Text before any \f is in the document's default font.
    std::int32_t font = s.font >= 0 ? s.font : deff_;
    auto it = fontByNumber_.find(font);
    if (it != fontByNumber_.end()) {
        const auto& names = fontNames_[it->second];
        a.fontName = names.first;
        a.fontFamily = names.second;
    }
    a.fontSize = s.sizeMilli / 1000.0;
    a.bold = s.bold;
    a.italic = s.italic;
    a.underline = static_cast<UnderlineStyle>(s.underline);
    a.strikethrough = s.strike;
    a.hidden = s.hidden;
    a.foreground = colorAt(s.fg);
    a.background = colorAt(s.bg);
    a.underlineColor = colorAt(s.ulColor);
    a.strikethroughColor = colorAt(s.strikeColor);
    a.superscript = s.supersub;
    a.baselineOffset = s.baseline / 2.0;
    if (s.link >= 0 && static_cast<std::size_t>(s.link) < links_.size()) {
        a.link = links_[static_cast<std::size_t>(s.link)];
        a.linkTitle = linkTitles_[static_cast<std::size_t>(s.link)];
    }
    return a;
}

ParagraphAttributes Parser::convert(const ParaState& s, std::uint32_t path) const {
    ParagraphAttributes p;
    p.alignment = s.align;
    p.baseWritingDirection = s.direction;
    // Twips to points throughout, twenty to the point.
    p.headIndent = s.li / 20.0;
    // \fi is relative to \li: \li720\fi-360 gives 36 points for the paragraph and 18 for its first
    // line. Summed in 64 bits, as two parameters at their bound would overflow 32.
    p.firstLineHeadIndent = (s.li + static_cast<std::int64_t>(s.fi)) / 20.0;
    p.tailIndent = s.ri / 20.0;
    p.spacingBefore = s.sb / 20.0;
    p.spacingAfter = s.sa / 20.0;
    if (s.sl != 0) {
        if (s.slmult) {
            // In 240ths of a line: \sl360\slmult1 is one and a half lines.
            p.lineHeightMultiple = s.sl / 240.0;
        } else if (s.sl > 0) {
            // A positive \sl is the least height, a negative one, below, the exact one: \sl-240 is
            // 12 points, no more and no less.
            p.minimumLineHeight = s.sl / 20.0;
        } else {
            p.minimumLineHeight = p.maximumLineHeight = -s.sl / 20.0;
        }
    }
    p.defaultTabInterval = s.deftab / 20.0;
    if (s.tabs) {
        for (const auto& t : *s.tabs) p.tabStops.push_back(TabStop{t.pos / 20.0, t.kind});
    }
    if (s.ls > 0) {
        p.listItem.list = s.ls;
        p.listItem.level = std::max(0, s.ilvl);
        p.listItem.checked = s.checked;
        auto o = listByOverride_.find(s.ls);
        // A list the tables do not define still groups its paragraphs, but without a marker
        // format.
        if (o != listByOverride_.end()) {
            const ListDef& l = lists_[o->second];
            if (static_cast<std::size_t>(p.listItem.level) < l.levels.size()) {
                const ListLevelDef& level = l.levels[static_cast<std::size_t>(p.listItem.level)];
                p.listItem.markerFormat = markerFormatOf(level, p.listItem.level);
                p.listItem.start = level.start;
            }
        }
    }
    if (s.ls <= 0 && s.pnList >= 0 && static_cast<std::size_t>(s.pnList) < pnMarkers_.size()) {
        // Word 6 numbering: one list per kind of marker, after the lists of the list table.
        const PnMarker& m = pnMarkers_[static_cast<std::size_t>(s.pnList)];
        const std::string format = pnFormatOf(m);
        auto kind = std::find(pnKinds_.begin(), pnKinds_.end(), format);
        const auto k = kind - pnKinds_.begin();
        // Kinds beyond the 64 kept share the last number. The 1 is added because the base is
        // itself in use.
        p.listItem.list = pnListBase_ + 1 + static_cast<int>(k < 64 ? k : 63);
        p.listItem.level = m.level;
        p.listItem.markerFormat = format;
        p.listItem.start = m.start;
    }
    // Level 0 is heading 1; levels 6 to 9 stay ordinary paragraphs.
    if (s.outline >= 0 && s.outline < 6) p.headingLevel = s.outline + 1;
    if (s.code >= 0) {
        p.codeBlock = true;
        p.codeLanguage = codeLanguages_[static_cast<std::size_t>(s.code)];
    }
    if (s.source >= 0) p.markdownSource = toUtf8(markdownSources_[static_cast<std::size_t>(s.source)]);
    if (path > 0) {
        for (std::uint32_t rec : paths_[path]) p.cells.push_back(cellOf(rec));
    }
    return p;
}

// A Word 6 marker as the level of a list table would give it.
std::string Parser::pnFormatOf(const PnMarker& m) const {
    ListLevelDef level;
    // 23 is the number format of bullets. Where no format word came, the number counts as decimal.
    level.nfc = m.bullet ? 23 : std::max(0, m.nfc);
    level.text.push_back(u' ');  // where a level text has its length
    level.text += m.text;
    // In a level text a unit of the level's own value marks where its number goes. A "(" before
    // and a ")" after at level 0 become "(", 0, ")", which markerFormatOf() then takes apart.
    if (!m.bullet) level.text.push_back(static_cast<char16_t>(m.level));
    level.text += m.after;
    return markerFormatOf(level, m.level);
}

// Cocoa's marker format; for other writers' lists, one made from the number format and the
// level text ("\'02\'00." is the level's number and a full stop).
std::string Parser::markerFormatOf(const ListLevelDef& level, std::int32_t index) const {
    if (!level.marker.empty()) return toUtf8(level.marker);
    std::u16string text = level.text;
    if (!text.empty()) text.erase(text.begin());  // its length
    // In the list table the level text ends with a semicolon, which is not part of the marker.
    if (!text.empty() && text.back() == u';') text.pop_back();
    ListMarkerStyle style = ListMarkerStyle::Disc;
    switch (level.nfc) {
        case 0:
            style = ListMarkerStyle::Decimal;
            break;
        case 1:
            style = ListMarkerStyle::UpperRoman;
            break;
        case 2:
            style = ListMarkerStyle::LowerRoman;
            break;
        case 3:
            style = ListMarkerStyle::UpperAlpha;
            break;
        case 4:
            style = ListMarkerStyle::LowerAlpha;
            break;
        case 23: {
            // The bullet the level shows picks the style.
            char16_t c = 0;
            // The first character that is not a blank or a control code is the bullet.
            for (char16_t u : text) {
                if (u > u' ') {
                    c = u;
                    break;
                }
            }
            if (c == u'o' || c == u'\u25E6' || c == u'\u25CB' || c == u'\uF06F')
                style = ListMarkerStyle::Circle;
            else if (c == u'\u25AA' || c == u'\u25A0' || c == u'\uF0A7' || c == u'\uF0A8')
                style = ListMarkerStyle::Square;
            else if (c == u'-' || c == u'\u2013' || c == u'\u2043' || c == u'\u2212')
                style = ListMarkerStyle::Hyphen;
            else if (c == u'\u2610' || c == u'\u2611')
                style = ListMarkerStyle::CheckBox;
            return listMarkerFormat(style);
        }
        default:
            // Neither a format nor a text: the marker is left empty, for nothing is known of it.
            return level.nfc < 0 && text.empty() ? std::string() : listMarkerFormat(ListMarkerStyle::Disc);
    }
    // Text around this level's number; other levels' numbers stay out.
    const auto at = text.find(static_cast<char16_t>(std::clamp(index, 0, 8)));
    std::u16string prefix, suffix;
    if (at != std::u16string::npos) {
        // Units below the blank are places for numbers, not characters. The level text "(0)" with
        // its number as a unit gives the prefix "(" and the suffix ")".
        for (char16_t u : text.substr(0, at))
            if (u >= u' ') prefix.push_back(u);
        for (char16_t u : text.substr(at + 1))
            if (u >= u' ') suffix.push_back(u);
    }
    return listMarkerFormat(style, toUtf8(prefix), toUtf8(suffix));
}

void Parser::prepareTables() {
    // Columns come from the edges of all the table's cells: a cell that spans two columns has
    // the edges of both (LibreOffice and Word write spans so).
    tableGrids_.assign(tableRows_.size(), {});
    // One cell without edges is enough for the whole table to go by the cells' places, as its
    // column could not be found among the others' edges.
    std::vector<char> byIndex(tableRows_.size(), 0);
    for (const CellRec& r : cellRecs_) {
        auto& grid = tableGrids_[static_cast<std::size_t>(r.table)];
        if (!r.hasEdges) {
            byIndex[static_cast<std::size_t>(r.table)] = 1;
            continue;
        }
        grid.push_back(r.left);
        grid.push_back(r.right);
    }
    for (std::size_t t = 0; t < tableGrids_.size(); ++t) {
        auto& grid = tableGrids_[t];
        if (byIndex[t]) {
            grid.clear();
            continue;
        }
        std::sort(grid.begin(), grid.end());
        // The distinct edges are the grid lines. With 0, 1440 and 2880 a cell from 0 to 2880
        // starts in column 0 and spans 2, the cells of the next row take columns 0 and 1.
        grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    }
    // Each cell of a row starts right of the one before, even where edges run backwards or
    // cells have no width: distinct cells stay distinct.
    std::vector<std::pair<std::int32_t, std::int32_t>> rowEnd(tableRows_.size(),
                                                              {-1, 0});  // row, next column
    for (CellRec& r : cellRecs_) {
        // A merged cell has no place of its own; cellOf() goes to its leader.
        if (r.alias >= 0) continue;
        const auto& grid = tableGrids_[static_cast<std::size_t>(r.table)];
        if (!grid.empty() && r.hasEdges) {
            auto column = [&](std::int32_t edge) {
                return static_cast<std::int32_t>(std::lower_bound(grid.begin(), grid.end(), edge) -
                                                 grid.begin());
            };
            r.column = column(r.left);
            r.columnSpan = std::max(1, column(r.right) - r.column);
        } else {
            r.column = r.index;
            r.columnSpan = 1;
        }
        auto& [row, next] = rowEnd[static_cast<std::size_t>(r.table)];
        // Holds within one row; the first cell of the next is free to start at its own column
        // again.
        if (row == r.row) r.column = std::max(r.column, next);
        row = r.row;
        next = r.column + r.columnSpan;
    }
}

// The finished description of a cell. Because merged cells give their leader's, the paragraphs of
// all parts compare as being in one cell.
TableCell Parser::cellOf(std::uint32_t rec) const {
    const CellRec& r = cellRecs_[resolveCell(rec)];
    TableCell c = r.def.props;
    // Counted from 1, while the parser counts tables from 0.
    c.table = r.table + 1;
    c.row = r.row;
    c.rowSpan = std::max(1, r.rowSpan);
    c.column = r.column;
    c.columnSpan = r.columnSpan;
    // A cell with no width of its own gets the distance of its edges: 1440 twips are 72 points.
    if (!r.def.hasWidth && !r.def.autoWidth && r.hasEdges) c.width = (r.right - r.left) / 20.0;
    c.background = colorAt(r.def.background);
    CellBorder* borders[] = {&c.left, &c.top, &c.right, &c.bottom};
    for (std::size_t k = 0; k < 4; ++k) {
        // A border that is not drawn keeps no colour, so that two cells without it compare equal.
        if (borders[k]->width > 0) borders[k]->color = colorAt(r.def.borderColor[k]);
    }
    return c;
}

// Fills the look-ups that convert() needs. It is called once, after run(), when all tables are
// complete; the bases for Word 6 lists come last, since they depend on the list numbers in use.
void Parser::prepareConversion() {
    fontNames_.reserve(fonts_.size());
    for (const auto& f : fonts_) {
        std::u16string name = f.name;
        while (!name.empty() && name.back() == u' ') name.pop_back();
        while (!name.empty() && name.front() == u' ') name.erase(name.begin());
        std::string utf8 = toUtf8(name);
        std::string family = fontFamilyFromPostScriptName(utf8);
        fontNames_.emplace_back(std::move(utf8), std::move(family));
    }
    // \ls number -> list (the first override and the last list of an id win, as a map lookup).
    std::unordered_map<std::int32_t, std::size_t> listById;
    for (std::size_t i = 0; i < lists_.size(); ++i) listById[lists_[i].id] = i;
    for (const auto& o : overrides_) {
        auto it = listById.find(o.listId);
        if (it != listById.end()) listByOverride_.emplace(o.ls, it->second);
    }
    styleOfState_.assign(states_.size(), -1);
    // No more states are added from here on, so the memory is given back.
    stateIndex_ = {};
    prepareTables();
    // Word 6 lists are numbered after every list the list table names.
    for (const auto& o : overrides_) pnListBase_ = std::max(pnListBase_, std::clamp(o.ls, 0, 1 << 20));
    // Paragraphs may use list numbers that no override defines; those count too, or a Word 6 list
    // could be taken for one of them.
    for (const auto& pe : paraEnds_) pnListBase_ = std::max(pnListBase_, std::clamp(pe.state.ls, 0, 1 << 20));
    for (const PnMarker& m : pnMarkers_) {
        std::string format = pnFormatOf(m);
        if (pnKinds_.size() < 64 && std::find(pnKinds_.begin(), pnKinds_.end(), format) == pnKinds_.end())
            pnKinds_.push_back(std::move(format));
    }
}

// Documents switch between few states: converting each once saves most of the work.
std::uint32_t Parser::styleOf(std::uint32_t state) {
    std::int64_t& s = styleOfState_[state];
    if (s < 0) {
        CharAttributes a = convert(states_[state]);
        // Different states can convert to equal attributes, for example two colour numbers with
        // the same colour. Sharing them lets neighbouring runs be merged.
        auto same = std::find(styles_.begin(), styles_.end(), a);
        if (styles_.size() > 64) same = styles_.end();  // past a few, duplicates cost less than looking
        s = same != styles_.end() ? same - styles_.begin() : static_cast<std::int64_t>(styles_.size());
        if (same == styles_.end()) styles_.push_back(std::move(a));
    }
    return static_cast<std::uint32_t>(s);
}

// Joins neighbouring paragraphs of equal formatting into one run, so that the runs cover the text
// from start to end without gaps.
std::vector<ParagraphRun> Parser::paragraphRuns() {
    std::vector<ParagraphRun> paraRuns;
    std::size_t covered = 0;
    auto addPara = [&](std::size_t end, const ParaState& s, std::uint32_t path) {
        // An end that adds no characters gives no run.
        if (end <= covered) return;
        ParagraphAttributes a = convert(s, path);
        if (!paraRuns.empty() && paraRuns.back().attributes == a) {
            paraRuns.back().length += end - covered;
        } else {
            paraRuns.push_back(ParagraphRun{covered, end - covered, std::move(a)});
        }
        covered = end;
    };
    for (const auto& pe : paraEnds_) addPara(pe.end, pe.state, pe.cells);
    // The text after the last paragraph end, if there is any, with the formatting the document
    // ended in.
    addPara(text_.size(), finalPara_, finalPath_);
    return paraRuns;
}

std::vector<PlacedAttachment> Parser::placedAttachments() {
    std::vector<PlacedAttachment> atts;
    atts.reserve(attachments_.size());
    // Moves the attachments out, so it works once.
    for (auto& a : attachments_) atts.push_back(PlacedAttachment{a.position, std::move(a.attachment)});
    return atts;
}

AttributedText Parser::result() {
    prepareConversion();
    std::vector<CharRun> charRuns;
    charRuns.reserve(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        std::size_t start = runs_[i].start;
        std::size_t end = i + 1 < runs_.size() ? runs_[i + 1].start : text_.size();
        // A run that was overtaken at the same offset, or left at the end of the text, covers
        // nothing.
        if (end <= start) continue;
        const CharAttributes& a = styles_[styleOf(runs_[i].state)];
        // Comparing the attributes themselves joins runs whose states differ in ways that do not
        // show.
        if (!charRuns.empty() && charRuns.back().attributes == a) {
            charRuns.back().length += end - start;
        } else {
            charRuns.push_back(CharRun{start, end - start, a});
        }
    }
    // Has to come before the text is moved away, as it needs its length.
    std::vector<ParagraphRun> paraRuns = paragraphRuns();
    return AttributedText::fromParts(std::move(text_), std::move(charRuns), std::move(paraRuns),
                                     placedAttachments());
}

// The same result with the styles in a list of their own and runs that name them by index, so that
// a style used in many places is stored once.
SharedStyleText Parser::sharedResult() {
    prepareConversion();
    SharedStyleText out;
    const std::size_t length = text_.size();
    // As AttributedText::fromParts: no empty runs, equal neighbours merged, text no run covers in
    // the default style.
    std::uint32_t defaultStyle = 0;
    bool haveDefault = false;
    auto add = [&](std::size_t start, std::size_t len, std::uint32_t style) {
        if (len == 0) return;
        if (!out.runs.empty() &&
            (out.runs.back().style == style || styles_[out.runs.back().style] == styles_[style]))
            out.runs.back().length += len;
        else
            out.runs.push_back(StyleRun{start, len, style});
    };
    // Covers the stretch with the default style, which is added to the list the first time it is
    // needed.
    auto gap = [&](std::size_t from, std::size_t to) {
        if (to <= from) return;
        if (!haveDefault) {
            defaultStyle = static_cast<std::uint32_t>(styles_.size());
            styles_.emplace_back();
            haveDefault = true;
        }
        add(from, to - from, defaultStyle);
    };
    std::size_t covered = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        // Held within the text, since the runs are handed out as they are, without passing through
        // fromParts.
        std::size_t start = std::min(runs_[i].start, length);
        std::size_t end = std::min(i + 1 < runs_.size() ? runs_[i + 1].start : length, length);
        if (end <= start) continue;
        gap(covered, start);
        add(start, end - start, styleOf(runs_[i].state));
        covered = end;
    }
    gap(covered, length);
    // Gives the memory back before the paragraphs are converted, which need none of the runs.
    runs_ = {};
    std::vector<ParagraphRun> paraRuns = paragraphRuns();
    out.text = AttributedText::fromParts(std::move(text_), {}, std::move(paraRuns), placedAttachments());
    // Moved last: add() above still compares styles in the list.
    out.styles = std::move(styles_);
    return out;
}

// The characters of RTF found by following only what decides where text goes (groups, skipped
// destinations, code page, attachments): the same characters as the Parser without its styles,
// fonts and tables, several times faster. It gives up (false) where the Parser needs more of
// its state: a font in another code page or a symbol font, a multi-byte code page, \u with
// fallback characters, hidden text, footnotes, Word 6 numbering, a field with no result (it may
// be a SYMBOL field), very deep nesting. The rules here are the Parser's, case by case.
class PlainScanner {
  public:
    explicit PlainScanner(ByteView in) : p_(in.data()), end_(in.data() + in.size()) {
        text_.reserve(in.size() / 2);
    }
    bool run();
    std::u16string take() { return std::move(text_); }

  private:
    enum class To : std::uint8_t { Text, FontTable, Pict, Upr, Elsewhere };
    struct Level {
        To to = To::Text;
        std::uint8_t uc = 1;
        bool field = false;
        bool ownsField = false;
        bool ownsGraphic = false;
        // An attachment was described and waits for the character that stands for it.
        bool pendingGraphic = false;
        bool ownsPicture = false;
        std::int32_t picture = -1;   // in pictureTyped_
        std::size_t fieldStart = 0;  // characters before the field the group opens
    };
    // Real documents stay far below this; deeper ones are the Parser's.
    static constexpr std::size_t kDepth = 190;

    Level& top() { return stack_[depth_]; }
    bool open();
    void close();
    void skipGroup();
    bool controlWord();
    bool symbol(std::uint8_t c);
    bool word(W w, std::int32_t param);
    bool textByte(std::uint8_t b);
    // Characters for any other destination are dropped; font names are looked at just to notice
    // symbol fonts.
    void put(char16_t u) {
        if (top().to == To::Text)
            putText(u);
        else if (top().to == To::FontTable)
            fontNamePut(u);
    }
    void fontNamePut(char16_t u);
    void putText(char16_t u) {
        // The tab owed for the last cell is put now that the row is seen to go on. Had \row come
        // first, its line feed would have taken the tab's place.
        if (cellTab_) {
            cellTab_ = false;
            text_.push_back(u'\t');
        }
        text_.push_back(u == u'\r' ? u'\n' : u);  // as the Parser: a carriage return ends a paragraph
    }
    void setDocCp(std::int32_t cp) { docCp_ = cp > 0 ? cp : codepage::kWindowsLatin1; }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    // A fixed array, with the level outside all groups at 0; it needs no allocation, and open()
    // keeps within it.
    std::array<Level, kDepth + 1> stack_{};
    std::size_t depth_ = 0;
    bool star_ = false;
    bool starAtGroupStart_ = false;
    // A \cell was read, and whether a tab or the row's line feed follows is not known yet.
    bool cellTab_ = false;
    bool done_ = false;
    // For places that cannot return false themselves: close(), which skipGroup() calls too, and
    // the font names.
    bool failed_ = false;
    bool cocoa_ = false;      // the macOS text system wrote it: no symbol fonts
    bool mac_ = false;        // with Cocoa, \fcharset0 means the document's page
    bool latinFont_ = false;  // a \fcharset0 font that reads as Windows-1252 whatever the page
    const std::uint8_t* groupOpen_ = nullptr;
    std::u16string fontName_;
    std::int32_t docCp_ = codepage::kWindowsLatin1;
    std::int32_t tableCp_ = -1;
    const codepage::Table* table_ = nullptr;
    // Per picture, whether it is PNG or JPEG (which the Parser makes an attachment).
    std::vector<char> pictureTyped_;
    std::u16string text_;
};

// Where a stretch of bytes that stand for themselves ends: printable ASCII and tabs, but for
// backslashes and braces.
const std::uint8_t* endOfPlainRun(const std::uint8_t* p, const std::uint8_t* end) {
    auto stops = [](std::uint8_t b) {
        return (b < 0x20 && b != '\t') || b >= 0x80 || b == '\\' || b == '{' || b == '}';
    };
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t'), backslash = _mm_set1_epi8('\\'),
                  open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    // Sixteen bytes at a time; the loop after it handles the rest, or everything where SSE2 is
    // missing. Both must stop at the same bytes.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: bytes from 0x80 on count as below the blank.
        const __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, space));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, special)));
        // Each bit of the mask stands for one byte, the first byte in the lowest bit, so the count
        // of trailing zeros is the distance to the first byte that stops the run.
        if (mask) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && !stops(*p)) ++p;
    return p;
}

bool PlainScanner::run() {
    while (p_ < end_ && *p_ != '{') ++p_;
    // As the Parser: blanks between the first brace and \rtf are not text.
    if (const std::uint8_t* rtf = rtfAfterBlanks(p_, end_)) {
        p_ = rtf;
        open();
    }
    while (p_ < end_ && !done_ && !failed_) {
        const std::uint8_t c = *p_;
        switch (c) {
            case '{':
                ++p_;
                if (!open()) return false;
                break;
            case '}':
                ++p_;
                close();
                break;
            case '\\':
                ++p_;
                if (!controlWord()) return false;
                break;
            case '\r':
            case '\n':
            case 0:
                ++p_;
                break;
            default: {
                const Level& g = top();
                // Fewer conditions than in the Parser: symbol fonts, hidden text and Word 6
                // markers have made the scanner give up before they could matter here.
                if (g.to == To::Text && !g.pendingGraphic && !cellTab_ && !star_ && c < 0x80) {
                    const std::uint8_t* s = p_;
                    p_ = endOfPlainRun(p_, end_);
                    // The first byte may itself be one that stops a run, such as a control code;
                    // it then goes through textByte().
                    if (p_ > s) {
                        const std::size_t at = text_.size();
                        text_.resize(at + static_cast<std::size_t>(p_ - s));
                        char16_t* out = text_.data() + at;
                        // Each ASCII byte becomes one UTF-16 unit of the same value.
                        for (const std::uint8_t* q = s; q < p_; ++q) *out++ = *q;
                        break;
                    }
                }
                ++p_;
                star_ = false;
                // Picture data puts no characters, so its digits need no decoding.
                if (g.to != To::Pict && !textByte(c)) return false;
                break;
            }
        }
    }
    // A last cell that nothing follows still ends its paragraph.
    if (cellTab_) text_.push_back(u'\n');
    // A failure noted inside a group at the very end of the data is reported here, after the loop
    // has ended.
    return !failed_;
}

bool PlainScanner::open() {
    star_ = false;
    groupOpen_ = p_;
    // The Parser takes over and reads the document again from its start.
    if (depth_ >= kDepth) return false;
    Level copy = top();
    copy.ownsField = false;
    copy.ownsGraphic = false;
    copy.pendingGraphic = false;
    copy.ownsPicture = false;
    stack_[++depth_] = copy;
    return true;
}

void PlainScanner::close() {
    star_ = false;
    groupOpen_ = nullptr;
    if (depth_ == 0) return;
    // A copy, as the steps below also look at the level that becomes the top again.
    Level closing = top();
    // A field that put nothing may be a SYMBOL field, whose character the Parser makes.
    if (closing.ownsField && text_.size() == closing.fieldStart) failed_ = true;
    // As in the Parser, an attachment whose placeholder did not come is put at the end of its
    // group.
    if (closing.pendingGraphic && closing.to == To::Text) putText(kAttachmentCharacter);
    --depth_;
    if (depth_ == 0) done_ = true;
    // Whether the picture is of a kind that gives an attachment is known just at its end, since
    // \pngblip comes after \pict.
    if (closing.ownsPicture && pictureTyped_[static_cast<std::size_t>(closing.picture)] &&
        top().to == To::Text)
        putText(kAttachmentCharacter);
    if (closing.ownsGraphic && top().to == To::Text) top().pendingGraphic = true;
}

void PlainScanner::skipGroup() {
    // The closing brace has been passed, so the level is closed here; where it is missing the data
    // has ended.
    if (skipToEndOfGroup(p_, end_)) close();
}

bool PlainScanner::controlWord() {
    if (p_ >= end_) return true;
    const std::uint8_t c = *p_;
    if (!isAlpha(c)) {
        ++p_;
        return symbol(c);
    }
    const ControlWord cw = readControlWord(p_, end_);
    const W found = cw.name.size() <= kMaxWordLength ? wordTable().find(cw.name) : W::Unknown;
    return word(found, cw.param);
}

bool PlainScanner::symbol(std::uint8_t c) {
    star_ = false;
    switch (c) {
        case '\'': {
            const int hi = p_ < end_ ? hexValue(*p_) : -1;
            if (hi < 0) return true;
            ++p_;
            const int lo = p_ < end_ ? hexValue(*p_) : -1;
            if (lo < 0) return true;
            ++p_;
            if (top().to == To::Pict) return true;
            return textByte(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        case '*':
            star_ = true;
            // The pointer is past the asterisk, so two back is the backslash; what lies between
            // the group's brace and it must be blank.
            starAtGroupStart_ = onlyBlanks(groupOpen_, p_ - 2);
            return true;
        case '\n':
        case '\r':
            return word(W::Par, 0);
        case '\\':
        case '{':
        case '}':
            put(c);
            return true;
        case '~':
            put(u'\u00A0');
            return true;
        case '_':
            put(u'\u2011');
            return true;
        case '\t':
            put(u'\t');
            return true;
        default:
            return true;
    }
}

bool PlainScanner::textByte(std::uint8_t b) {
    Level& g = top();
    if (g.pendingGraphic && g.to == To::Text) {
        g.pendingGraphic = false;
        putText(kAttachmentCharacter);
        return true;
    }
    if (b < 0x80) {
        put(b);
        return true;
    }
    // The page can change in the course of the header, so the table is looked up again when it
    // differs.
    if (docCp_ != tableCp_) {
        tableCp_ = docCp_;
        table_ = codepage::singleByteTable(docCp_);
        if (!table_ && !codepage::isMultiByte(docCp_))
            table_ = codepage::singleByteTable(codepage::kWindowsLatin1);
    }
    if (!table_) return false;  // lead bytes: the Parser's
    // Which font is in force is not followed here. Once a font has been seen that reads these
    // bytes as Windows-1252 in a document of another page, the byte might mean either.
    if (latinFont_ && docCp_ != codepage::kWindowsLatin1 && g.to == To::Text) return false;
    put((*table_)[b]);
    return true;
}

void PlainScanner::fontNamePut(char16_t u) {
    // A new name starts after the semicolon.
    if (u == u';') {
        fontName_.clear();
        return;
    }
    if (fontName_.size() >= 64) return;
    fontName_.push_back(u);
    // Every name so far: the Parser's ends at a ';' or where its font's group closes.
    if (!cocoa_ && codepage::symbolFontNamed(fontName_) != codepage::SymbolFont::None) failed_ = true;
}

// Returns false where the scanner has to give up; true means that the word was carried out or is
// of no interest for the characters. Words that merely format fall through to the end.
bool PlainScanner::word(W w, std::int32_t param) {
    const bool starred = star_;
    star_ = false;
    if (starred) {
        switch (starredWord(w, starAtGroupStart_)) {
            case Starred::Ignore:
                return true;
            case Starred::Skip:
                skipGroup();
                return true;
            case Starred::Read:
                break;
        }
    }
    Level& g = top();
    // The raw bytes are stepped over in pictures as well, as no data is kept.
    if (w == W::Bin) {
        p_ += std::min<std::size_t>(static_cast<std::size_t>(std::max(param, 0)),
                                    static_cast<std::size_t>(end_ - p_));
        return true;
    }
    switch (w) {
        case W::Unknown:
            return true;
        // Hidden text, footnotes and Word 6 numbering move or leave out characters: the Parser's.
        case W::V:
        case W::Footnote:
        case W::Chftn:
        case W::Pn:
            return false;
        // Nested tables and merged cells shape the text of their rows: the Parser's.
        case W::NestCell:
        case W::NestRow:
        case W::NestTableProps:
        case W::Clmrg:
        case W::Clvmrg:
            return false;
        case W::Itap:
            // One level of tables is within reach; deeper ones need the Parser's cells.
            return param <= 1;
        case W::CodeBlock:
        case W::LinkTitle:
        case W::MarkdownSource:
        case W::AttachmentDescription:
            // Their text does not belong to the body in the Parser either, where it goes into
            // lists of its own.
            skipGroup();
            return true;
        case W::SkipDest:
            skipGroup();
            return true;
        case W::FontTbl:
            g.to = To::FontTable;
            return true;
        case W::ColorTbl:
        case W::ExpandedColorTbl:
        case W::ListTable:
        case W::ListOverrideTable:
            g.to = To::Elsewhere;
            return true;
        case W::Field:
            g.field = true;
            g.ownsField = true;
            // close() compares this with the length then, to see whether the field put anything.
            g.fieldStart = text_.size();
            return true;
        case W::FldInst:
            if (!g.field) {
                skipGroup();
                return true;
            }
            g.to = To::Elsewhere;
            return true;
        case W::FldRslt:
            g.to = To::Text;
            return true;
        case W::Pict:
            pictureTyped_.push_back(0);
            g.to = To::Pict;
            g.picture = static_cast<std::int32_t>(pictureTyped_.size() - 1);
            g.ownsPicture = true;
            return true;
        case W::NeXTGraphic:
            g.to = To::Elsewhere;
            g.ownsGraphic = true;
            return true;
        case W::Upr:
            g.to = To::Upr;
            return true;
        case W::Ud:
            if (g.to == To::Upr) g.to = To::Text;
            return true;
        case W::U: {
            std::int32_t v = param;
            if (v < 0) v += 65536;
            const char16_t unit = (v >= 0 && v <= 0xFFFF) ? static_cast<char16_t>(v) : u'\uFFFD';
            if (g.pendingGraphic && g.to == To::Text) {
                g.pendingGraphic = false;
                putText(kAttachmentCharacter);
            } else {
                put(unit);
            }
            return g.uc == 0;  // fallback characters to drop: the Parser's
        }
        case W::Uc:
            g.uc = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
            return true;
        default:
            break;
    }
    if (g.to == To::FontTable) {
        // A font in a code page of its own changes how \' bytes read: the Parser's.
        if (w == W::Cpg) return false;
        // A definition without its semicolon must not run into the name of the next font.
        if (w == W::F) fontName_.clear();
        if (w == W::Fcharset) {
            // Goes by what the header has said so far, \mac or \cocoartf, just as the Parser knows
            // no more than that when a font is used.
            if (param == 0 && !cocoa_ && !mac_) latinFont_ = true;
            // A character set that implies a page of its own is left to the Parser; 0 means that
            // the document's page applies.
            return codepage::forCharset(param) == 0;
        }
        return true;
    }
    if (g.to == To::Pict) {
        if (w == W::Pngblip || w == W::Jpegblip) pictureTyped_[static_cast<std::size_t>(g.picture)] = 1;
        return true;
    }
    // Inside the other destinations no word puts characters.
    if (g.to != To::Text) return true;
    switch (w) {
        case W::Par:
            putText(u'\n');
            return true;
        case W::Line:
            putText(u'\u2028');
            return true;
        case W::Tab:
            putText(u'\t');
            return true;
        case W::Page:
            putText(u'\f');
            return true;
        case W::Cell:
            // The cell before an empty one ends with its tab; the empty one's waits.
            if (cellTab_) text_.push_back(u'\t');
            cellTab_ = true;
            return true;
        case W::Row:
            // The last cell's tab gives way to the line feed: "a\cell b\cell\row" becomes a, tab,
            // b, line feed.
            cellTab_ = false;
            putText(u'\n');
            return true;
        case W::Emdash:
            putText(u'\u2014');
            return true;
        case W::Endash:
            putText(u'\u2013');
            return true;
        case W::Bullet:
            putText(u'\u2022');
            return true;
        case W::Lquote:
            putText(u'\u2018');
            return true;
        case W::Rquote:
            putText(u'\u2019');
            return true;
        case W::Ldblquote:
            putText(u'\u201C');
            return true;
        case W::Rdblquote:
            putText(u'\u201D');
            return true;
        case W::Emspace:
            putText(u'\u2003');
            return true;
        case W::Enspace:
            putText(u'\u2002');
            return true;
        case W::Qmspace:
            putText(u'\u2005');
            return true;
        case W::Zwj:
            putText(u'\u200D');
            return true;
        case W::Zwnj:
            putText(u'\u200C');
            return true;
        case W::Ltrmark:
            putText(u'\u200E');
            return true;
        case W::Rtlmark:
            putText(u'\u200F');
            return true;
        case W::Ansi:
            setDocCp(codepage::kWindowsLatin1);
            return true;
        case W::Mac:
            setDocCp(codepage::kMacRoman);
            mac_ = true;
            return true;
        case W::Cocoartf:
            cocoa_ = true;
            return true;
        case W::Pc:
            setDocCp(437);
            return true;
        case W::Pca:
            setDocCp(850);
            return true;
        case W::Ansicpg:
            setDocCp(param);
            return true;
        default:
            return true;
    }
}

}  // namespace

// Judges by the opening alone: a UTF-8 byte order mark and blanks may come first, then a brace,
// and \rtf after it. It says nothing about whether the rest can be read.
bool looksLikeRtf(ByteView data) {
    std::size_t i = 0;
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    if (i >= data.size() || data[i] != '{') return false;
    ++i;
    // Some writers put a blank or a line break between the brace and \rtf.
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    // The length is tested first, so the comparison stays within the data; "{\rt" is no RTF.
    return data.size() - i >= 4 && std::memcmp(data.data() + i, "\\rtf", 4) == 0;
}

// The lookup is called while parsing, for each attachment that a \NeXTGraphic group names.
AttributedText readRtf(ByteView rtf, const AttachmentLookup& lookup) {
    Parser parser(rtf, true, &lookup);
    parser.run();
    return parser.result();
}

SharedStyleText readRtfSharingStyles(ByteView rtf, const AttachmentLookup& lookup) {
    Parser parser(rtf, true, &lookup);
    parser.run();
    return parser.sharedResult();
}

// No value means that the quick pass met something it leaves to the Parser, not that the document
// is damaged.
std::optional<std::u16string> scanRtfPlainText(ByteView rtf) {
    PlainScanner scanner(rtf);
    if (!scanner.run()) return std::nullopt;
    return scanner.take();
}

std::u16string rtfPlainText(ByteView rtf) {
    if (auto text = scanRtfPlainText(rtf)) return std::move(*text);
    // Unstyled and without a lookup: the attachments still put their character, but no data is
    // fetched for them.
    Parser parser(rtf, false, nullptr);
    parser.run();
    return parser.takeText();
}

}  // namespace quillet
