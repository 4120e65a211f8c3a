/*
 * Ties Qt's rich-text widget to the note's own text model: loading, reading back, pasting and
 * copying all go through the text bridge, so that styles Qt cannot show are kept in the document.
 * Key presses are sorted first into focus moves, list continuation and plain paragraph breaks; the
 * rest goes to QTextEdit. List markers are real characters in the text, which is why Return has to
 * write the next one itself. Links are followed in two steps, with the anchor under the press
 * remembered until the release; attachments are found by reading the single character under a
 * double-click.
 */
#include "gui/text/NoteTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <utility>

#include "core/model/NoteEditor.h"
#include "core/text/RtfWriter.h"
#include "gui/text/NoteMime.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace fp = format_property;

namespace {

// Counts as spreadsheet columns do, with no zero digit, hence the n - 1 in both places. For 28 the
// first pass gives 27 % 26 = 1, "b", and leaves n = 1, which puts "a" in front: "ab". Zero or less
// gives an empty string.
QString alphabetic(int n, char first) {
    QString s;
    for (; n > 0; n = (n - 1) / 26) s.prepend(QChar(first + (n - 1) % 26));
    return s;
}

// Takes the largest value that still fits, over and over. The subtractive pairs stand in the table
// as values of their own, so 14 becomes "x" and then "iv" without a special case. Zero or less
// gives an empty string.
QString roman(int n) {
    static const std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString s;
    for (const auto& [value, digits] : kDigits) {
        for (; n >= value; n -= value) s += QLatin1String(digits);
    }
    return s;
}

// The marker of item `number` (from 1) of a list level whose marker format is `format`, as
// "{decimal}." gives "3.".
QString listMarker(const QString& format, int number) {
    static const QRegularExpression kToken(QStringLiteral("\\{([a-z-]+)\\}"));
    QString out = format;
    const QRegularExpressionMatch m = kToken.match(format);
    // A format without a token is a fixed marker and is returned as it stands.
    if (!m.hasMatch()) return out;
    const QString token = m.captured(1);
    QString marker;
    if (token == QLatin1String("decimal"))
        marker = QString::number(number);
    else if (token == QLatin1String("lower-alpha") || token == QLatin1String("lower-latin"))
        marker = alphabetic(number, 'a');
    else if (token == QLatin1String("upper-alpha") || token == QLatin1String("upper-latin"))
        marker = alphabetic(number, 'A');
    else if (token == QLatin1String("lower-roman"))
        marker = roman(number);
    else if (token == QLatin1String("upper-roman"))
        marker = roman(number).toUpper();
    else if (token == QLatin1String("octal"))
        marker = QString::number(number, 8);
    else if (token == QLatin1String("lower-hexadecimal"))
        marker = QString::number(number, 16);
    else if (token == QLatin1String("upper-hexadecimal"))
        marker = QString::number(number, 16).toUpper();
    else if (token == QLatin1String("circle"))
        marker = QStringLiteral("\u25E6");
    else if (token == QLatin1String("square"))
        marker = QStringLiteral("\u25AA");
    else if (token == QLatin1String("hyphen"))
        marker = QStringLiteral("\u2043");
    else if (token == QLatin1String("diamond"))
        marker = QStringLiteral("\u25C6");
    else if (token == QLatin1String("box"))
        marker = QStringLiteral("\u25AB");
    else if (token == QLatin1String("check"))
        marker = QStringLiteral("\u2713");
    else
        marker = QStringLiteral("\u2022");
    // Only the first token is replaced and the text around it stays, so "({decimal})" with 3 gives
    // "(3)". A token not known above has become a bullet by now.
    return out.replace(m.capturedStart(), m.capturedLength(), marker);
}

}  // namespace

NoteTextEdit::NoteTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAccessibleName(tr("Note text"));
    setAcceptRichText(true);
}

AttributedText NoteTextEdit::attributedText() const {
    return attributedTextFromDocument(*document());
}

void NoteTextEdit::setAttributedText(const AttributedText& text) {
    fillDocument(*document(), text);
    moveCursor(QTextCursor::Start);
}

CharAttributes NoteTextEdit::typingAttributes() const {
    return charAttributesFromFormat(currentCharFormat(), *document());
}

void NoteTextEdit::setTypingAttributes(const CharAttributes& attributes) {
    setCurrentCharFormat(charFormatForAttributes(attributes));
}

// The format built from the font also sets underline, strikeout and more, so merging it whole
// would wipe those styles. Just its font properties are copied into `change` and merged over the
// text.
void NoteTextEdit::setNoteFont(const FontDescription& font) {
    const QTextCharFormat given = charFormatForAttributes(charAttributesForFont(font));
    QTextCharFormat change;
    for (int property :
         {int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize), int(QTextFormat::FontWeight),
          int(QTextFormat::FontItalic), int(fp::PostScriptName), int(fp::PostScriptFace)}) {
        change.setProperty(property, given.property(property));
    }
    // A merge can overwrite a property but not remove one, so the mark for "no family" is set to
    // false rather than left out.
    change.setProperty(fp::NoFontFamily, false);
    // A cursor of its own selects the text, so the user's selection stays where it is.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(change);
    QTextCharFormat typing = currentCharFormat();
    typing.merge(change);
    setCurrentCharFormat(typing);
}

// Reads a range of one character through the bridge, which limits it to the document; a position
// before the start or at the end therefore gives empty text and no attachment.
std::optional<Attachment> NoteTextEdit::attachmentAt(int position) const {
    const AttributedText one = attributedTextFromDocumentRange(*document(), position, position + 1);
    if (one.attachments().empty()) return std::nullopt;
    return one.attachments().front().attachment;
}

bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source && bestMimeContent(*source) != MimeContent::None;
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || isReadOnly()) return;
    if (bestMimeContent(*source) == MimeContent::PlainText) {
        // Plain text takes the style of where it lands, as typed text does.
        textCursor().insertText(source->text());
        ensureCursorVisible();
        return;
    }
    // The bridge may still find nothing usable in data that looked promising; the text and the
    // selection are then left untouched.
    auto text = attributedTextFromMimeData(*source);
    if (!text) return;
    // textCursor() gives a copy. The insertion moves that copy to the end of the new text, and
    // setting it back puts the visible cursor there.
    QTextCursor cursor = textCursor();
    insertAttributedText(cursor, *text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* NoteTextEdit::createMimeDataFromSelection() const {
    const AttributedText selection = attributedTextFromCursor(textCursor());
    const Bytes rtfd = writeFlattenedRtfd(selection);
    return mimeDataForNote(selection, rtfd);
}

// Works on a copy of the cursor inside one edit block, so a single undo takes back the new
// paragraph and its marker together. Returning false leaves the document unchanged, and
// keyPressEvent then handles Return as in ordinary text.
bool NoteTextEdit::continueList() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    QTextList* list = block.textList();
    if (!list || cursor.hasSelection() || !list->format().hasProperty(fp::ListMarkerFormat)) return false;
    // The item's marker leads its text: a tab, the marker, a tab.
    static const QRegularExpression kMarker(QStringLiteral("^\\t[^\\t\\n]{0,16}\\t"));
    const QRegularExpressionMatch marker = kMarker.match(block.text());
    // With the cursor inside or before the marker, a split would tear the marker apart, so that
    // case is left to the ordinary Return.
    if (!marker.hasMatch() || cursor.positionInBlock() < marker.capturedLength()) return false;

    cursor.beginEditBlock();
    // A block's length counts its separator, so length - 1 is the text alone. For a tab, a bullet
    // and a tab, the match is 3 long and the block 4: the item is empty.
    if (marker.capturedLength() == block.length() - 1) {
        // Return on an empty item ends the list there.
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        list->remove(block);
        // Leaving the list does not take away the paragraph's hanging indent and tab stops; the
        // default format does.
        cursor.setBlockFormat(blockFormatForParagraph(ParagraphAttributes{}));
    } else {
        QTextCursor first(block);
        // A cursor reports the format of the character before it, so it has to step past the
        // leading tab to see the marker's.
        first.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat markerFormat = first.charFormat();
        // The new paragraph inherits the block format and with it the list. Text after the cursor
        // moves along, and the marker goes in front of it.
        cursor.insertBlock();
        const QString format = QString::fromUtf8(list->format().property(fp::ListMarkerFormat).toByteArray());
        // itemNumber counts from 0 and the new block is already in the list. After Return in the
        // second item it is 2, so "{decimal}." gives "3.".
        const QString text =
            QLatin1Char('\t') + listMarker(format, list->itemNumber(cursor.block()) + 1) + QLatin1Char('\t');
        cursor.insertText(text, markerFormat);
    }
    cursor.endEditBlock();
    // What is typed next continues in the style it had, not in the marker's.
    const QTextCharFormat typing = currentCharFormat();
    setTextCursor(cursor);
    setCurrentCharFormat(typing);
    ensureCursorVisible();
    return true;
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
    // Tab types a tab here: Ctrl+Tab moves on, and Shift+Tab (outside a list, where it
    // outdents) and Ctrl+Shift+Tab move back.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if ((event->key() == Qt::Key_Tab && ctrl) ||
        (event->key() == Qt::Key_Backtab && (ctrl || !textCursor().currentList()))) {
        // Calls QWidget's version directly, as QTextEdit's override refuses to move the focus
        // while Tab types a tab.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab);
        event->accept();
        return;
    }
    // The keypad's Enter carries a modifier of its own, which is ignored here. Shift+Return and
    // the like are not new paragraphs and go on to QTextEdit.
    const bool newParagraph = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                              !(event->modifiers() & ~Qt::KeypadModifier);
    if (newParagraph && !isReadOnly() && continueList()) {
        event->accept();
        return;
    }
    // Has to be read before the key is handled, since the split changes which paragraph the cursor
    // is in.
    const bool endsOddly = newParagraph && textCursor().blockFormat().hasProperty(fp::ParagraphTerminator);
    QTextEdit::keyPressEvent(event);
    if (endsOddly) {
        // A paragraph that ended in another separator character keeps it at its end; the break
        // typed here is a plain one.
        QTextCursor previous(textCursor().block().previous());
        QTextBlockFormat format = previous.blockFormat();
        format.clearProperty(fp::ParagraphTerminator);
        // Joins the correction to the typed break, so that one undo takes back both.
        previous.joinPreviousEditBlock();
        previous.setBlockFormat(format);
        previous.endEditBlock();
    }
}

void NoteTextEdit::mousePressEvent(QMouseEvent* event) {
    const bool follow = event->button() == Qt::LeftButton &&
                        (isReadOnly() || event->modifiers().testFlag(Qt::ControlModifier));
    // An empty anchor means that the release must not follow anything, as when editing without
    // Control held.
    pressedAnchor_ = follow ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void NoteTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // Taking the anchor also clears it, so each press can open a link at most once. The release
    // has to be on the same link, which lets the user drag away to cancel.
    const QString anchor = std::exchange(pressedAnchor_, QString());
    if (event->button() == Qt::LeftButton && !anchor.isEmpty() &&
        anchorAt(event->position().toPoint()) == anchor)
        emit linkActivated(QUrl(anchor));
}

void NoteTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        // A click on the right half of an attachment at 5 gives 6, so 6 is tried first and then 5.
        const int near = cursorForPosition(point).position();
        // The click lands before or after the attachment's character, by which half it hit.
        for (int position : {near, near - 1}) {
            if (position < 0) continue;
            QTextCursor from(document());
            from.setPosition(position);
            QTextCursor to(document());
            to.setPosition(position + 1);
            // The two cursors must enclose one character on one paragraph; otherwise a paragraph
            // break lies between them.
            if (to.block() != from.block()) continue;
            const int left = cursorRect(from).left();
            const int right = cursorRect(to).left();
            // The nearest cursor position is also reported for clicks in the empty space beside
            // the text, which must not open anything. Taking the smaller and larger edge makes
            // this work for right-to-left text too.
            if (point.x() < std::min(left, right) || point.x() > std::max(left, right)) continue;
            if (!to.charFormat().isImageFormat() || !attachmentAt(position)) continue;
            event->accept();
            emit attachmentActivated(position);
            return;
        }
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

}  // namespace quillet::gui
