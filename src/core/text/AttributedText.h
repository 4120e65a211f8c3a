#pragma once

// Styled text as the editor, search, import and export see a note body: the characters as
// UTF-16 code units, runs of character attributes covering the whole text, runs of paragraph
// attributes covering whole paragraphs, and attachments, each standing in the text as one
// U+FFFC. Runs, not per-character maps, so that large bodies stay cheap; the shape follows what
// a rich-text view (and a QTextDocument: char formats, block formats, image resources) needs.
//
// Structure is paragraph-level, as in the Cocoa text system: a paragraph may be an item of a
// list (ListItem: the NSTextList of its level) and may sit in table cells (TableCell: the
// NSTextTableBlock of each enclosing table), and may be a heading or a line of a code block.
// Paragraphs end with '\n' (U+2029 is taken as an end too).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/Color.h"
#include "core/value/Value.h"

namespace quillet {

inline constexpr char16_t kAttachmentCharacter = u'\uFFFC';

enum class UnderlineStyle : std::uint8_t { None, Single, Double, Thick, Word };

struct CharAttributes {
    std::string fontName;    // PostScript name as the font table gives it ("Helvetica-Bold")
    std::string fontFamily;  // family derived from it ("Helvetica"); empty when no font is known
    double fontSize = 12;    // points
    bool bold = false;
    bool italic = false;
    UnderlineStyle underline = UnderlineStyle::None;
    bool strikethrough = false;
    std::optional<Color> foreground;  // none: the default text colour
    std::optional<Color> background;
    std::optional<Color> underlineColor;
    std::optional<Color> strikethroughColor;
    int superscript = 0;        // +1 superscript, -1 subscript, 0 neither
    double baselineOffset = 0;  // points, positive raises
    std::string link;           // URL of a link, empty when none
    std::string linkTitle;      // what the link says of where it leads (a tooltip), empty when none
    bool hidden = false;        // kept in the text but not shown (RTF \v)

    bool operator==(const CharAttributes&) const = default;
};

enum class TextAlignment : std::uint8_t { Natural, Left, Center, Right, Justified };

// A paragraph's base writing direction; natural takes it from the paragraph's first strong
// character, as the bidirectional algorithm does.
enum class WritingDirection : std::uint8_t { Natural, LeftToRight, RightToLeft };

struct TabStop {
    enum class Kind : std::uint8_t { Left, Center, Right, Decimal };
    double location = 0;  // points from the leading margin
    Kind kind = Kind::Left;
    bool operator==(const TabStop&) const = default;
};

// Lists, as the Cocoa text system keeps them (an NSTextList per paragraph and level). A marker
// format is the Cocoa one: a style name in braces with text around it, "{decimal}." or
// "({lower-roman})". The format string is what is stored, so that styles this enum does not
// name ("{diamond}", "{octal}") still go back to macOS unchanged.
enum class ListMarkerStyle : std::uint8_t {
    Disc,
    Circle,
    Square,
    Hyphen,
    CheckBox,  // "{box}" (and Cocoa's "{check}"): a checklist; each item is ticked or not
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman,
    Other,  // any other name in braces, or no braces at all
};

struct ListMarkerFormat {
    ListMarkerStyle style = ListMarkerStyle::Disc;
    std::string name;    // the name in braces as given ("lower-latin" reads as LowerAlpha)
    std::string prefix;  // text before the braces
    std::string suffix;  // text after them
};

ListMarkerFormat parseListMarkerFormat(std::string_view format);
// "{decimal}." from the parts; style Other uses `name`.
std::string listMarkerFormat(ListMarkerStyle style, std::string_view prefix = {},
                             std::string_view suffix = {});
// Numbers and letters, as against bullets, check boxes and Other.
bool isOrderedListMarker(ListMarkerStyle style);
// The marker an item shows: its ordinal (the list's start for the first item) in the format's
// style, with prefix and suffix: "3.", "iv)", "•", "☐" / "☑" for a check box.
std::u16string listMarkerText(std::string_view format, int ordinal, bool checked = false);

// A paragraph's place in a list: which list (1-based, 0 = not in a list), its nesting level
// (0 = outermost) and what that level of the list looks like. The text keeps the marker the
// paragraph shows ("\t•\t", "\t3.\t") at its start, as the text system does, so plain text and
// search see it; `start` and `markerFormat` describe the level, repeated in each of its items.
struct ListItem {
    int list = 0;
    int level = 0;
    std::string markerFormat;  // "{disc}", "{decimal}."
    int start = 1;             // ordinal of the level's first item
    bool checked = false;      // a check-box item that is ticked

    bool operator==(const ListItem&) const = default;
};

// Tables, as the Cocoa text system keeps them (NSTextTableBlock): each paragraph of a cell
// carries the cell; a cell ends with its last paragraph's separator, so each cell holds at
// least one paragraph and a row's cells follow each other in the text. A table in a cell of
// another table gives its paragraphs two cells, outermost first.
enum class VerticalAlignment : std::uint8_t { Top, Middle, Bottom };

struct CellBorder {
    double width = 0;            // points; 0: no border
    std::optional<Color> color;  // none: the default (black)
    bool operator==(const CellBorder&) const = default;
};

struct Edges {
    double left = 0, top = 0, right = 0, bottom = 0;  // points
    bool operator==(const Edges&) const = default;
};

struct TableCell {
    int table = 0;  // 1-based, distinct for each table of the text (nested ones included)
    int row = 0;    // 0-based, of the cell's first row and column
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    double width = 0;  // content width in points (percent of the table's width when
                       // widthInPercent); 0: automatic
    bool widthInPercent = false;
    double minimumHeight = 0;  // points, 0: not set
    Edges padding;
    CellBorder left, top, right, bottom;
    std::optional<Color> background;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;

    // The same cell of the same table (the paragraphs of one cell all carry it).
    bool sameCell(const TableCell& o) const { return table == o.table && row == o.row && column == o.column; }
    bool operator==(const TableCell&) const = default;
};

struct ParagraphAttributes {
    TextAlignment alignment = TextAlignment::Natural;
    WritingDirection baseWritingDirection = WritingDirection::Natural;
    double firstLineHeadIndent = 0;  // points, from the leading margin
    double headIndent = 0;
    double tailIndent = 0;          // points from the trailing margin (positive value)
    double spacingBefore = 0;       // points
    double spacingAfter = 0;        // points
    double lineHeightMultiple = 0;  // 0: not set
    double minimumLineHeight = 0;   // points, 0: not set
    double maximumLineHeight = 0;   // points, 0: not set
    double defaultTabInterval = 0;  // points, 0: not set
    std::vector<TabStop> tabStops;
    ListItem listItem;
    std::vector<TableCell> cells;  // the cells the paragraph sits in, outermost first
    int headingLevel = 0;          // 1 to 6 for a heading, 0 for body text
    bool codeBlock = false;        // a paragraph of a block of code
    std::string codeLanguage;      // the code block's language as its source named it ("cpp")
    // The Markdown the paragraph was read from where its text cannot say all of it (raw HTML,
    // the same in each paragraph it gave; a callout's title line): written back as it was while
    // the paragraphs hold the text it gives.
    std::string markdownSource;

    bool operator==(const ParagraphAttributes&) const = default;
};

// A file attached to the text (an image or any other file).
struct Attachment {
    std::string fileName;               // as the data names it; never used as a path unsanitised
    std::shared_ptr<const Bytes> data;  // null when the file is missing from the body
    double width = 0;                   // points, 0 when not known
    double height = 0;
    std::string description = {};     // a picture's alternative text (Markdown, HTML), empty when none
    std::string markdownSource = {};  // the <img> of a Markdown file it was read from, written back so

    bool operator==(const Attachment& o) const;
};

struct CharRun {
    std::size_t start = 0;
    std::size_t length = 0;
    CharAttributes attributes;
    bool operator==(const CharRun&) const = default;
};

struct ParagraphRun {
    std::size_t start = 0;
    std::size_t length = 0;
    ParagraphAttributes attributes;
    bool operator==(const ParagraphRun&) const = default;
};

struct PlacedAttachment {
    std::size_t position = 0;  // index of its U+FFFC in the text
    Attachment attachment;
    bool operator==(const PlacedAttachment&) const = default;
};

class AttributedText {
  public:
    AttributedText() = default;
    // Unstyled text with the given attributes (plain text import).
    AttributedText(std::u16string text, const CharAttributes& attributes);

    const std::u16string& text() const { return text_; }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // Contiguous, non-empty, ordered runs covering the whole text; neighbours differ.
    const std::vector<CharRun>& characterRuns() const { return charRuns_; }
    // Contiguous runs covering the whole text, each spanning whole paragraphs.
    const std::vector<ParagraphRun>& paragraphRuns() const { return paraRuns_; }
    // Ordered by position.
    const std::vector<PlacedAttachment>& attachments() const { return attachments_; }

    // Attributes at a position (must be < length()).
    const CharAttributes& characterAttributesAt(std::size_t pos) const;
    const ParagraphAttributes& paragraphAttributesAt(std::size_t pos) const;
    const Attachment* attachmentAt(std::size_t pos) const;

    // Building: append text (U+FFFC in it stays a bare character), an attachment, and set the
    // attributes of the paragraph(s) from the end of the last one set to the current end.
    void append(std::u16string_view s, const CharAttributes& attributes);
    void appendAttachment(Attachment a, const CharAttributes& attributes);
    void endParagraphs(const ParagraphAttributes& attributes);

    // Takes parts built by a reader: runs must be ordered; empty runs are dropped, equal
    // neighbours merged, uncovered text gets default attributes, and attachments whose position
    // does not hold U+FFFC are dropped.
    static AttributedText fromParts(std::u16string text, std::vector<CharRun> charRuns,
                                    std::vector<ParagraphRun> paraRuns,
                                    std::vector<PlacedAttachment> attachments);

    // The characters as plain text shows them: the text, except that a table cell followed by
    // another cell of its row ends in a tab, not a paragraph separator, so a row reads as one
    // tab-separated line. Same length as text(), position for position.
    std::u16string plainText() const;
    // UTF-8 of plainText() (attachments stay U+FFFC, unpaired surrogates become U+FFFD).
    std::string plainUtf8() const;

    bool operator==(const AttributedText&) const = default;

  private:
    std::u16string text_;
    std::vector<CharRun> charRuns_;
    std::vector<ParagraphRun> paraRuns_;
    std::vector<PlacedAttachment> attachments_;
};

// UTF-16 <-> UTF-8 (unpaired surrogates / invalid bytes become U+FFFD).
std::string toUtf8(std::u16string_view s);
std::u16string fromUtf8(std::string_view s);

// A font family from a PostScript name: "Helvetica-BoldOblique" -> "Helvetica".
std::string fontFamilyFromPostScriptName(std::string_view name);

}  // namespace quillet
