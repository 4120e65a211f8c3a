#pragma once

// Styled text as the editor, search, import and export see a note body: the characters as
// UTF-16 code units, runs of character attributes covering the whole text, runs of paragraph
// attributes covering whole paragraphs, and attachments, each standing in the text as one
// U+FFFC. Runs, not per-character maps, so that large bodies stay cheap; the shape follows what
// a rich-text view (and later a QTextDocument: char formats, block formats, image resources)
// needs.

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
    bool hidden = false;        // kept in the text but not shown (RTF \v)

    bool operator==(const CharAttributes&) const = default;
};

enum class TextAlignment : std::uint8_t { Natural, Left, Center, Right, Justified };

struct TabStop {
    enum class Kind : std::uint8_t { Left, Center, Right, Decimal };
    double location = 0;  // points from the leading margin
    Kind kind = Kind::Left;
    bool operator==(const TabStop&) const = default;
};

// A paragraph's place in a list: which list (1-based, 0 = not in a list), its nesting level and
// the marker format of that level as the RTF list table names it ("{disc}", "{decimal}.").
struct ListItem {
    int list = 0;
    int level = 0;
    std::string markerFormat;
    bool operator==(const ListItem&) const = default;
};

struct ParagraphAttributes {
    TextAlignment alignment = TextAlignment::Natural;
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

    bool operator==(const ParagraphAttributes&) const = default;
};

// A file attached to the text (an image or any other file).
struct Attachment {
    std::string fileName;               // as the data names it; never used as a path unsanitised
    std::shared_ptr<const Bytes> data;  // null when the file is missing from the body
    double width = 0;                   // points, 0 when not known
    double height = 0;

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

    // UTF-8 of the characters (attachments stay U+FFFC, unpaired surrogates become U+FFFD).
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
