#include "text/NoteTextEdit.h"

#include <QMimeData>
#include <QTextCursor>

#include "text/NoteMime.h"
#include "text/RtfWriter.h"
#include "text/TextBridge.h"

namespace quillet::gui {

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

}  // namespace quillet::gui
