#include "gui/window/NoteEditorWidget.h"

#include "gui/text/NoteTextEdit.h"

#include "gui/text/LayoutPacer.h"
#include "gui/text/NoteTextLayout.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <utility>

#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "gui/editor/SpellChecker.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace {
// Idle time after the last keystroke before the body is written (a save, a copy or a change of
// note writes it at once).
constexpr int kCommitDelayMs = 400;

// A missing body, an empty one and one that cannot be parsed all come out as empty text.
AttributedText bodyText(const Record& note) {
    const Bytes* body = note.get(key::dataBody).dataBytes();
    if (!body || body->empty()) return {};
    return attributedTextFromBody(ByteView(body->data(), body->size())).value_or(AttributedText());
}
}  // namespace

NoteEditorWidget::NoteEditorWidget(QLineEdit* titleField, QTextEdit* noteView, QObject* parent)
    : QObject(parent),
      title_(titleField),
      view_(noteView),
      commitTimer_(new QTimer(this)),
      pacer_(new LayoutPacer(this)) {
    commitTimer_->setSingleShot(true);
    commitTimer_->setInterval(kCommitDelayMs);
    connect(commitTimer_, &QTimer::timeout, this, [this] { commitPendingEdit(); });
    blank_ = new QTextDocument(this);
    view_->setDocument(blank_);
    view_->setReadOnly(true);
    title_->setEnabled(false);
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!note_) return;
        note_->set(key::name, Value::string(text.toStdString(), true));
        if (onTitleEdited) onTitleEdited();
    });
}

// Without a ruler widget only the flag flips, and isRulerVisible answers from that same flag.
void NoteEditorWidget::toggleRuler() {
    if (ruler_)
        ruler_->setHidden(!ruler_->isHidden());
    else
        rulerVisible_ = !rulerVisible_;
}

void NoteEditorWidget::setSpellChecker(gui::SpellChecker* checker) {
    spellChecker_ = checker;
}

void NoteEditorWidget::setContinuousSpellCheckingEnabled(bool enabled) {
    if (spellChecker_) spellChecker_->setEnabled(enabled);
}

bool NoteEditorWidget::isContinuousSpellCheckingEnabled() const {
    return spellChecker_ && spellChecker_->isEnabled();
}

// The note documents are children of this object and go with it, while the view may live on. It
// therefore gets an empty document of its own first.
NoteEditorWidget::~NoteEditorWidget() {
    if (view_) view_->setDocument(new QTextDocument(view_));
}

QTextDocument* NoteEditorWidget::documentFor(const RecordPtr& note) {
    const std::shared_ptr<const Bytes> body = note->get(key::dataBody).asData();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->note.lock() != note) continue;
        if (it->body != body) {
            // The body changed behind the editor: its old document no longer shows it.
            delete it->document;
            kept_.erase(it);
            break;
        }
        kept_.splice(kept_.begin(), kept_, it);
        return it->document;
    }
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new NoteTextLayout(document));
    document->setUndoRedoEnabled(false);
    const AttributedText text = bodyText(*note);
    if (text.empty()) applyTypingFont(document);
    gui::fillDocument(*document, text);
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    kept_.push_front({note, document, body, false});
    trimKept();
    return document;
}

// Records which body the document now stands for and moves it to the larger quota for edited
// notes. It has to run after a body is written too: otherwise documentFor would find a different
// pointer on return and throw away the document with its undo history.
void NoteEditorWidget::keep(const RecordPtr& note, QTextDocument* document) {
    for (auto& k : kept_) {
        if (k.document == document) {
            k.body = note->get(key::dataBody).asData();
            k.edited = true;
            break;
        }
    }
    trimKept();
}

void NoteEditorWidget::trimKept() {
    // The shown document (at the front) always stays; then the most recent edited ones for their
    // undo history, and a few looked-at ones so that going back to a long note is immediate.
    std::size_t edited = 0, viewed = 0;
    for (auto it = kept_.begin(); it != kept_.end();) {
        const bool shown = it == kept_.begin();
        // The shown document counts towards its quota as well. After looking at five notes without
        // editing, the oldest brings viewed to 5, over the limit of 4, and is deleted.
        const bool over = it->edited ? ++edited > kKeptDocuments : ++viewed > kKeptViewedDocuments;
        if (!shown && (over || it->note.expired())) {
            delete it->document;
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
}

void NoteEditorWidget::showNote(const RecordPtr& note) {
    if (note == note_ && note) {
        const QSignalBlocker block(title_);
        title_->setText(QString::fromStdString(note->stringForKey(key::name).value_or(std::string())));
        return;
    }
    // The numbers of a list still being written go with the note they belong to.
    if (auto* text = qobject_cast<NoteTextEdit*>(view_.data())) text->finishListNumbers();
    commitPendingEdit();
    if (view_->document()) disconnect(view_->document(), nullptr, this, nullptr);
    note_ = note;
    loading_ = true;
    QTextDocument* document = note ? documentFor(note) : blank_;
    view_->setDocument(document);
    // The new cursor's typing format is the text's own at its first character: without this
    // move, text typed before it took the editor's default font.
    view_->moveCursor(QTextCursor::Start);
    // The view's zoom goes with it from note to note.
    if (auto* text = qobject_cast<NoteTextEdit*>(view_.data())) text->applyZoom();
    // The first screen is laid out when painted; the rest of a long note in slices, so that
    // keys typed meanwhile never wait for it.
    pacer_->pace(note ? document : nullptr);
    {
        const QSignalBlocker block(title_);
        title_->setText(note ? QString::fromStdString(note->stringForKey(key::name).value_or(std::string()))
                             : QString());
    }
    title_->setEnabled(note != nullptr);
    loading_ = false;
    if (note && std::exchange(titleFocusWanted_, false)) {
        title_->setFocus(Qt::OtherFocusReason);
        title_->selectAll();
    }
    if (note)
        connect(document, &QTextDocument::contentsChange, this, [this](int, int, int) { bodyChanged(); });
}

void NoteEditorWidget::setEditable(bool editable) {
    view_->setReadOnly(!editable || !note_);
    // Set after setReadOnly, which resets these flags itself; a locked note can then still be
    // selected and copied with the keyboard.
    view_->setTextInteractionFlags(view_->isReadOnly()
                                       ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::TextEditorInteraction);
}

void NoteEditorWidget::bodyChanged() {
    if (loading_ || !note_) return;
    pending_ = true;
    keep(note_, view_->document());
    // Starting a running timer begins the wait again: changes at 0, 300 and 600 ms lead to one
    // write at 1000 ms.
    commitTimer_->start();
    if (onBodyEdited) onBodyEdited();
}

Bytes NoteEditorWidget::bodyForCurrentText() const {
    if (auto* text = qobject_cast<NoteTextEdit*>(view_.data())) text->finishListNumbers();
    return writeFlattenedRtfd(gui::attributedTextFromDocument(*view_->document()));
}

bool NoteEditorWidget::commitPendingEdit() {
    // The numbers of a list still being written are part of this edit, not one after it.
    if (auto* text = qobject_cast<NoteTextEdit*>(view_.data())) text->finishListNumbers();
    commitTimer_->stop();
    if (!pending_ || !note_) {
        pending_ = false;
        return false;
    }
    pending_ = false;
    const Value* old = note_->find(key::dataBody);
    const bool isMutable = old ? old->isMutable() : true;
    note_->set(key::dataBody, Value::data(bodyForCurrentText(), isMutable));
    keep(note_, view_->document());
    return true;
}

void NoteEditorWidget::focusTitleField() {
    // A new note is appended a moment later: until it is shown the title may be disabled (an
    // empty document), and the focus goes there as soon as it is not.
    titleFocusWanted_ = !title_->isEnabled();
    title_->setFocus(Qt::OtherFocusReason);
    title_->selectAll();
}

void NoteEditorWidget::focusNoteView() {
    view_->setFocus(Qt::OtherFocusReason);
}

AttributedText NoteEditorWidget::noteViewText() const {
    if (auto* text = qobject_cast<NoteTextEdit*>(view_.data())) text->finishListNumbers();
    return gui::attributedTextFromDocument(*view_->document());
}

void NoteEditorWidget::setNoteViewText(AttributedText text) {
    // bodyChanged ignores what happens while this is set, so the text is shown without being
    // marked for writing.
    loading_ = true;
    gui::fillDocument(*view_->document(), text);
    loading_ = false;
}

// An empty family or a size of zero leaves the document's own setting; bold and italic are applied
// in either case.
void NoteEditorWidget::applyTypingFont(QTextDocument* document) const {
    QFont font = document->defaultFont();
    if (!typing_.fontFamily.empty()) font.setFamily(QString::fromStdString(typing_.fontFamily));
    if (typing_.fontSize > 0) font.setPointSizeF(typing_.fontSize);
    font.setBold(typing_.bold);
    font.setItalic(typing_.italic);
    document->setDefaultFont(font);
}

void NoteEditorWidget::setTypingAttributes(const CharAttributes& attributes) {
    typing_ = attributes;
    // Only an empty document takes the new default font, since in a filled one it would also
    // restyle text that has no font of its own.
    if (view_->document()->isEmpty()) applyTypingFont(view_->document());
}

void NoteEditorWidget::setNoteViewFont(const FontDescription& font) {
    setTypingAttributes(charAttributesForFont(font));
}

}  // namespace quillet::gui
