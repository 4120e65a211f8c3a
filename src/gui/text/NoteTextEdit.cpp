#include "text/NoteTextEdit.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>

#include <utility>

#include "text/NoteMime.h"
#include "text/RtfWriter.h"
#include "text/TextBridge.h"
#include "window/NoteEditor.h"

namespace quillet::gui {

namespace fp = format_property;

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

void NoteTextEdit::setNoteFont(const FontDescription& font) {
    const QTextCharFormat given = charFormatForAttributes(charAttributesForFont(font));
    QTextCharFormat change;
    for (int property :
         {int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize), int(QTextFormat::FontWeight),
          int(QTextFormat::FontItalic), int(fp::PostScriptName), int(fp::PostScriptFace)}) {
        change.setProperty(property, given.property(property));
    }
    change.setProperty(fp::NoFontFamily, false);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(change);
    QTextCharFormat typing = currentCharFormat();
    typing.merge(change);
    setCurrentCharFormat(typing);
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
    auto text = attributedTextFromMimeData(*source);
    if (!text) return;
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

void NoteTextEdit::mousePressEvent(QMouseEvent* event) {
    const bool follow = event->button() == Qt::LeftButton &&
                        (isReadOnly() || event->modifiers().testFlag(Qt::ControlModifier));
    pressedAnchor_ = follow ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void NoteTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    const QString anchor = std::exchange(pressedAnchor_, QString());
    if (event->button() == Qt::LeftButton && !anchor.isEmpty() &&
        anchorAt(event->position().toPoint()) == anchor)
        emit linkActivated(QUrl(anchor));
}

}  // namespace quillet::gui
