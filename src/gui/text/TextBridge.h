#pragma once

// The note editor shows a note's attributed text in a QTextDocument. Both directions carry every
// attribute the model holds: what Qt has a slot for is set there (so the editor shows and edits
// it), and the exact model values ride along in user properties, so that text filled into a
// document and read back unchanged comes back equal. A value the user has changed in the editor
// since (its Qt slot no longer matches what was filled) is read from Qt instead.

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

#include <cstddef>
#include <memory>

#include "core/text/AttributedText.h"
#include "core/value/Value.h"

class QImage;
class QTextCursor;
class QTextDocument;

namespace quillet::gui {

// Replaces everything in `doc` with `text`; the undo history is cleared.
void fillDocument(QTextDocument& doc, const quillet::AttributedText& text);

// Inserts `text` at the cursor (replacing its selection) as one undoable step, attachments and
// paragraph styles included. The cursor ends after the inserted text.
void insertAttributedText(QTextCursor& cursor, const quillet::AttributedText& text);

// The whole document as attributed text.
quillet::AttributedText attributedTextFromDocument(const QTextDocument& doc);

// The characters from `from` to `to` (document positions).
quillet::AttributedText attributedTextFromDocumentRange(const QTextDocument& doc, int from, int to);

// The cursor's selection (empty text without one).
quillet::AttributedText attributedTextFromCursor(const QTextCursor& cursor);

// The character format text in `attributes` is shown with; readers of the document get the same
// attributes back from it.
QTextCharFormat charFormatForAttributes(const quillet::CharAttributes& attributes);

// The attributes of text in `format`, in a document whose default font is `doc`'s.
quillet::CharAttributes charAttributesFromFormat(const QTextCharFormat& format, const QTextDocument& doc);

// The image attachment bytes hold, decoded as the editor shows it; null when they are no image.
// Formats without a signature (TGA, WBMP) are not guessed, so that other files do not show as
// noise.
QImage imageFromAttachmentData(const QByteArray& bytes);

// How many attachment pictures have been decoded for showing since the program started: a
// document decodes a picture only when it is painted or its image is asked for.
std::size_t attachmentPicturesDecoded();

// PNG bytes of an image (empty when it cannot be encoded).
QByteArray encodePng(const QImage& image);

// The block format a paragraph is shown with, and the paragraph attributes of a block format
// (its list membership and table cells aside: they live in the block's list and tables).
QTextBlockFormat blockFormatForParagraph(const quillet::ParagraphAttributes& attributes);
quillet::ParagraphAttributes paragraphAttributesFromFormat(const QTextBlockFormat& format);

// User properties on formats, for the model values Qt has no slot for (or keeps less precisely).
namespace format_property {
enum : int {
    // Character formats
    PostScriptName = QTextFormat::UserProperty + 1,  // QString
    PostScriptFace,           // QString: family, bold and italic the name was given for
    NoFontFamily,             // bool: the text had no font
    FontSize,                 // double: a size Qt cannot show (not positive)
    UnderlineStyle,           // int: the model's underline style (Qt shows it as single)
    Foreground,               // QList<double> r, g, b, a as the model held them
    Background,               // QList<double>
    UnderlineColor,           // QList<double>
    StrikethroughColor,       // QList<double>
    Superscript,              // int: the model's value when beyond +-1
    BaselineOffset,           // double: points
    LinkDecorationColor,      // QColor: foreground added only to show a link
    LinkDecorationUnderline,  // bool: underline added only to show a link
    AttachmentName,           // QByteArray: the attachment's file name, UTF-8 as held
    AttachmentData,           // std::shared_ptr<const quillet::Bytes>: its bytes; null when the body
                              // named the file but had none for it
    AttachmentWidth,          // double: points, 0 when not known
    AttachmentHeight,         // double
    Hidden,                   // bool: hidden text (RTF \v), kept so that a save keeps it hidden
    AttachmentDescription,    // QByteArray: a picture's alternative text, UTF-8
    AttachmentSource,         // QByteArray: the Markdown it was read from, UTF-8
    // Block formats
    ParagraphTerminator =
        QTextFormat::UserProperty + 64,  // int: the character ending the paragraph when not '\n'
    FirstLineHeadIndent,                 // double: points
    HeadIndent,                          // double
    TailIndent,                          // double
    SpacingBefore,                       // double
    SpacingAfter,                        // double
    LineHeightMultiple,                  // double
    MinimumLineHeight,                   // double
    MaximumLineHeight,                   // double
    DefaultTabInterval,                  // double
    TabStops,                            // QList<double>: location, kind, location, kind...
    ListItemChecked,                     // bool: a check-box item that is ticked
    // bool: an empty block Qt needs beside a table (before one that starts the text, after each
    // one) that is no paragraph of the text
    TableSpacer,
    // QTextCharFormat: the attributes of the paragraph's separator where a cell or a table
    // ends it, so that Qt has no character for it
    BreakFormat,
    // QByteArray: the Markdown the paragraph was read from, UTF-8
    MarkdownSource,
    // List formats
    ListNumber = QTextFormat::UserProperty + 128,  // int
    ListLevel,                                     // int
    ListMarkerFormat,                              // QByteArray: UTF-8
    ListStart,                                     // int: the level's first ordinal
    // Table formats
    TableNumber = QTextFormat::UserProperty + 160,  // int: the model's table id
    // Table cell formats
    CellModel,  // qlonglong: the number of the cell as the model held it, kept beside the document
};
}  // namespace format_property

// Qt lays documents out in pixels at 96 per inch; the model measures in points.
inline constexpr double kPixelsPerPoint = 96.0 / 72.0;

}  // namespace quillet::gui

Q_DECLARE_METATYPE(std::shared_ptr<const quillet::Bytes>)
