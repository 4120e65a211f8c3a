#include "gui/text/NoteTextEdit.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <utility>

#include "core/model/NoteEditor.h"
#include "core/text/RtfWriter.h"
#include "core/window/MenuValidation.h"
#include "gui/editor/ModelLists.h"
#include "gui/editor/TextCommands.h"
#include "gui/text/NoteMime.h"
#include "gui/text/NoteTextLayout.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace fp = format_property;

namespace {

// Markers rewritten at once after a Return (a screenful and more), and in each idle piece after.
constexpr int kRewritesAtOnce = 120;
constexpr int kRewritesAPiece = 150;

// A list Qt draws the markers of (the model's own lists carry theirs in the text).
QTextList* drawnListOf(const QTextBlock& block) {
    QTextList* list = block.textList();
    if (!list || list->format().style() == QTextListFormat::ListStyleUndefined) return nullptr;
    return list;
}

}  // namespace

NoteTextEdit::NoteTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAccessibleName(tr("Note text"));
    setAcceptRichText(true);
    titles_ = new QStringListModel(this);
    completer_ = new QCompleter(titles_, this);
    completer_->setWidget(this);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->popup()->setObjectName(QStringLiteral("noteTitlePopup"));
    completer_->popup()->setAccessibleName(tr("Note titles"));
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            &NoteTextEdit::completeTitle);
    renumberTimer_ = new QTimer(this);
    renumberTimer_->setSingleShot(true);
    renumberTimer_->setInterval(0);
    connect(renumberTimer_, &QTimer::timeout, this, [this] { renumberSome(kRewritesAPiece); });
}

NoteTextEdit::~NoteTextEdit() = default;

void NoteTextEdit::renumberAfter(int listId, int position) {
    auto renumbering = std::make_unique<ListRenumbering>(*document(), listId);
    const bool done = renumbering->run(kRewritesAtOnce, position);
    // The item that came or went changed the text from its paragraph to the last marker written
    // here; the rest of the list is as it was.
    if (auto* layout = dynamic_cast<NoteTextLayout*>(document()->documentLayout())) {
        const QTextBlock at = document()->findBlock(position);
        const int from = at.previous().isValid() ? at.previous().position() : at.position();
        layout->limitChange(from, std::max(renumbering->writtenTo(), at.position() + at.length()));
    }
    if (done) return;
    renumbering_ = std::move(renumbering);
    renumberTimer_->start();
}

void NoteTextEdit::finishListNumbers() {
    renumberSome(std::numeric_limits<int>::max());
}

void NoteTextEdit::renumberSome(int rewrites) {
    if (!renumbering_) return;
    renumberTimer_->stop();
    QTextDocument* doc = document();
    const int steps = doc->availableUndoSteps();
    if (renumbering_->document() != doc || steps < renumberUndoSteps_) {
        // Another note is shown (its numbers were written as it left), or the edit was undone
        // with what was written of its numbers: nothing is left to write.
        renumbering_.reset();
        return;
    }
    QTextCursor step(doc);
    if (steps == renumberUndoSteps_) {
        step.joinPreviousEditBlock();
        const bool done = renumbering_->run(rewrites);
        step.endEditBlock();
        renumberUndoSteps_ = doc->availableUndoSteps();
        if (done)
            renumbering_.reset();
        else
            renumberTimer_->start();
        return;
    }
    // Another edit came in between (one not seen here first): the list may have changed, and is
    // counted again from its start as a step of its own.
    const int listId = renumbering_->listId();
    renumbering_.reset();
    step.beginEditBlock();
    renumberModelList(*doc, listId);
    step.endEditBlock();
}

void NoteTextEdit::setZoom(double factor) {
    if (!(factor > 0) || factor == zoom_) return;
    zoom_ = factor;
    applyZoom();
}

void NoteTextEdit::applyZoom() {
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    if (zoom_ == 1) {
        // The text's own size: laid out for the screen, as without any zoom.
        if (!layout->paintDevice()) return;
        layout->setPaintDevice(nullptr);
    } else {
        // Laid out for a device of a higher (or lower) resolution, fonts, pictures, indents
        // and borders grow together while the text stays as it is.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = (screen ? screen->logicalDotsPerInchY() : 96) * zoom_;
        if (zoomDevice_.isNull()) zoomDevice_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        zoomDevice_.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        zoomDevice_.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        layout->setPaintDevice(&zoomDevice_);
    }
    // Laid out again without an edit: the undo history and the modified flag stay.
    const bool modified = document()->isModified();
    document()->markContentsDirty(0, document()->characterCount());
    document()->setModified(modified);
    viewport()->update();
}

QAbstractItemView* NoteTextEdit::titlePopup() const {
    return completer_->popup()->isVisible() ? completer_->popup() : nullptr;
}

int NoteTextEdit::titleLinkStart() const {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) return -1;
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    const qsizetype open = before.lastIndexOf(QStringLiteral("[["));
    if (open < 0 || before.indexOf(QStringLiteral("]]"), open) >= 0) return -1;
    return cursor.block().position() + static_cast<int>(open);
}

void NoteTextEdit::offerTitles() {
    const int start = titleLinkStart();
    if (start < 0 || !titlesFor || isReadOnly()) {
        completer_->popup()->hide();
        return;
    }
    const QString typed = document()->toPlainText().mid(start + 2, textCursor().position() - start - 2);
    const QStringList titles = titlesFor(typed);
    if (titles.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    titles_->setStringList(titles);
    QRect at = cursorRect();
    at.setWidth(std::max(240, completer_->popup()->sizeHintForColumn(0) +
                                  completer_->popup()->verticalScrollBar()->sizeHint().width()));
    completer_->complete(at);
    completer_->popup()->setCurrentIndex(titles_->index(0));
}

void NoteTextEdit::completeTitle(const QString& title) {
    const int start = titleLinkStart();
    const QString address = linkForTitle ? linkForTitle(title) : QString();
    if (start < 0 || address.isEmpty() || isReadOnly()) return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(textCursor().position(), QTextCursor::KeepAnchor);
    // "]]" already typed after the cursor belongs to the link too.
    if (document()->toPlainText().mid(textCursor().position(), 2) == QLatin1String("]]"))
        cursor.setPosition(textCursor().position() + 2, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    setLink(*this, title, address);
}

bool NoteTextEdit::linkTypedTitle() {
    // "[[Title]]" just typed, naming a note.
    const QTextCursor cursor = textCursor();
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    if (!before.endsWith(QLatin1String("]]")) || !linkForTitle) return false;
    const qsizetype open = before.lastIndexOf(QStringLiteral("[["));
    if (open < 0) return false;
    const QString title = before.mid(open + 2, before.size() - open - 4).trimmed();
    if (title.isEmpty() || title.contains(QLatin1String("]]"))) return false;
    const QString address = linkForTitle(title);
    if (address.isEmpty()) return false;
    QTextCursor range = cursor;
    range.setPosition(cursor.block().position() + static_cast<int>(open));
    range.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    setTextCursor(range);
    setLink(*this, title, address);
    return true;
}

bool NoteTextEdit::clickCheckbox(const QPoint& point) {
    {
        // A check-box item of the model: its box is the marker's character in the text.
        QTextCursor hit = cursorForPosition(point);
        const QTextBlock block = hit.block();
        const int length = markerLength(block);
        if (isModelChecklistItem(block) && length > 0 && hit.positionInBlock() > 0 &&
            hit.positionInBlock() < length) {
            if (!isReadOnly()) toggleModelCheckbox(hit, block);
            return true;
        }
    }
    const QPointF at(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
    const QTextBlock block = document()->findBlock(document()->documentLayout()->hitTest(at, Qt::FuzzyHit));
    if (!block.isValid() || !isChecklistItem(block) || !block.layout() || block.layout()->lineCount() == 0)
        return false;
    const QRectF box = document()->documentLayout()->blockBoundingRect(block);
    const QTextLine first = block.layout()->lineAt(0);
    const double top = box.top() + first.y();
    const double textStart = box.left() + first.x();
    const double height = first.height();
    // The box is drawn in the marker's room before the first line's text.
    if (at.y() < top || at.y() > top + height || at.x() > textStart || at.x() < textStart - 3 * height)
        return false;
    if (isReadOnly()) return true;
    QTextCursor c(block);
    QTextBlockFormat f;
    f.setMarker(block.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked
                    ? QTextBlockFormat::MarkerType::Unchecked
                    : QTextBlockFormat::MarkerType::Checked);
    c.mergeBlockFormat(f);
    return true;
}

bool NoteTextEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Ctrl+K is the Format menu's link here, not deleting to the end of the line; Ctrl+Return
        // ticks a checklist item.
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier)) {
            e->ignore();
            return true;
        }
    }
    return QTextEdit::event(e);
}

void NoteTextEdit::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // The view's zoom, as Ctrl++ and Ctrl+- set it; never the text's fonts.
        const int steps = event->angleDelta().y() / 120;
        double z = zoom_;
        for (int i = 0; i < std::abs(steps); ++i) z = nextZoom(z, steps > 0);
        setZoom(z);
        event->accept();
        return;
    }
    QTextEdit::wheelEvent(event);
}

AttributedText NoteTextEdit::attributedText() const {
    const_cast<NoteTextEdit*>(this)->finishListNumbers();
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
    finishListNumbers();
    if (bestMimeContent(*source) == MimeContent::PlainText) {
        // Plain text takes the style of where it lands, as typed text does.
        textCursor().insertText(source->text());
        ensureCursorVisible();
        return;
    }
    auto text = attributedTextFromMimeData(*source, typingAttributes());
    if (!text) return;
    QTextCursor cursor = textCursor();
    insertAttributedText(cursor, *text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* NoteTextEdit::createMimeDataFromSelection() const {
    // What is copied or dragged has its numbers.
    const_cast<NoteTextEdit*>(this)->finishListNumbers();
    const AttributedText selection = attributedTextFromCursor(textCursor());
    const Bytes rtfd = writeFlattenedRtfd(selection);
    return mimeDataForNote(selection, rtfd);
}

bool NoteTextEdit::continueList() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    QTextList* list = block.textList();
    if (!list || cursor.hasSelection() || !list->format().hasProperty(fp::ListMarkerFormat)) return false;
    // The item's marker leads its text: a tab, the marker, a tab.
    static const QRegularExpression kMarker(QStringLiteral("^\\t[^\\t\\n]{0,16}\\t"));
    const QRegularExpressionMatch marker = kMarker.match(block.text());
    if (!marker.hasMatch() || cursor.positionInBlock() < marker.capturedLength()) return false;

    cursor.beginEditBlock();
    if (marker.capturedLength() == block.length() - 1) {
        // Return on an empty item ends the list there.
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const int id = list->format().intProperty(fp::ListNumber);
        list->remove(block);
        cursor.setBlockFormat(blockFormatForParagraph(ParagraphAttributes{}));
        renumberAfter(id, cursor.position());
    } else {
        QTextCursor first(block);
        first.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat markerFormat = first.charFormat();
        cursor.insertBlock();
        // A new item is not ticked; its marker (and those after it) follow from its place.
        QTextBlockFormat unticked = cursor.blockFormat();
        unticked.clearProperty(fp::ListItemChecked);
        cursor.setBlockFormat(unticked);
        cursor.insertText(QStringLiteral("\t\t"), markerFormat);
        renumberAfter(list->format().intProperty(fp::ListNumber), cursor.position());
        cursor.setPosition(cursor.block().position() + markerLength(cursor.block()));
    }
    cursor.endEditBlock();
    renumberUndoSteps_ = document()->availableUndoSteps();
    // What is typed next continues in the style it had, not in the marker's.
    const QTextCharFormat typing = currentCharFormat();
    setTextCursor(cursor);
    setCurrentCharFormat(typing);
    ensureCursorVisible();
    return true;
}

bool NoteTextEdit::formatAsTyped() {
    // A marker typed at the start of a paragraph that is in no list: "* ", "- " and "1. " begin a
    // list, "[ ] " a checklist item, "# " to "### " a heading. The change is an edit of its own,
    // so one undo brings back what was typed.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || cursor.currentList() || cursor.currentTable()) return false;
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    enum class Kind { None, Bullets, Numbers, Checklist, Heading } kind = Kind::None;
    int level = 0;
    if (before == QLatin1String("* ") || before == QLatin1String("- "))
        kind = Kind::Bullets;
    else if (before == QLatin1String("1. "))
        kind = Kind::Numbers;
    else if (before == QLatin1String("[ ] ") || before == QLatin1String("[x] "))
        kind = Kind::Checklist;
    else if (before == QLatin1String("# ") || before == QLatin1String("## ") ||
             before == QLatin1String("### "))
        kind = Kind::Heading, level = static_cast<int>(before.size()) - 1;
    if (kind == Kind::None || cursor.blockFormat().headingLevel() > 0) return false;

    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (kind == Kind::Heading) {
        setHeadingLevel(cursor, level);
    } else {
        QTextListFormat list;
        list.setStyle(kind == Kind::Numbers ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        list.setIndent(1);
        cursor.createList(list);
        if (kind == Kind::Checklist) {
            QTextBlockFormat f;
            f.setMarker(before.startsWith(QLatin1String("[x")) ? QTextBlockFormat::MarkerType::Checked
                                                               : QTextBlockFormat::MarkerType::Unchecked);
            cursor.mergeBlockFormat(f);
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    return true;
}

bool NoteTextEdit::endEmptyItem() {
    // Return on an empty item of a list Qt draws ends the list there.
    QTextCursor cursor = textCursor();
    QTextList* list = drawnListOf(cursor.block());
    if (!list || cursor.hasSelection() || cursor.block().length() > 1) return false;
    cursor.beginEditBlock();
    list->remove(cursor.block());
    QTextBlockFormat f = cursor.blockFormat();
    f.setIndent(0);
    f.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    cursor.setBlockFormat(f);
    cursor.endEditBlock();
    return true;
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
    if (renumbering_) {
        const QString typed = event->text();
        const bool typing = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
            return c.isPrint();
        }) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typing && !isReadOnly()) {
            // Typed while the list's numbers are still being written: the same undo step.
            QTextCursor step(document());
            step.joinPreviousEditBlock();
            keyPress(event);
            step.endEditBlock();
            renumberUndoSteps_ = document()->availableUndoSteps();
            return;
        }
        finishListNumbers();
    }
    keyPress(event);
}

void NoteTextEdit::keyPress(QKeyEvent* event) {
    if (completer_->popup()->isVisible()) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
                // The pop-up takes these: choosing a title, or closing it.
                event->ignore();
                return;
            default:
                break;
        }
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QTextCursor c = textCursor();
        if (isModelChecklistItem(c.block())) {
            if (!isReadOnly()) toggleModelCheckbox(c, c.block());
            event->accept();
            return;
        }
        if (toggleCheckbox(*this)) {
            event->accept();
            return;
        }
    }
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        // In a table Tab and Shift+Tab go from cell to cell; at the start of a list item (or over
        // several) they change its level.
        if (textCursor().currentTable() && moveToNeighbourCell(*this, event->key() == Qt::Key_Tab)) {
            event->accept();
            return;
        }
        const QTextCursor c = textCursor();
        // The model's lists: Tab before the item's text, Shift+Tab anywhere in it.
        if (modelListOf(c.block()) && !isReadOnly() &&
            (c.hasSelection() || c.positionInBlock() <= markerLength(c.block()) ||
             event->key() == Qt::Key_Backtab)) {
            changeModelListLevel(*this, event->key() == Qt::Key_Tab ? 1 : -1);
            event->accept();
            return;
        }
        if (drawnListOf(c.block()) && !isReadOnly() &&
            (c.hasSelection() || c.positionInBlock() == 0 || event->key() == Qt::Key_Backtab)) {
            changeListLevel(*this, event->key() == Qt::Key_Tab ? 1 : -1);
            event->accept();
            return;
        }
    }
    // Tab types a tab here: Ctrl+Tab moves on, and Shift+Tab (outside a list, where it
    // outdents) and Ctrl+Shift+Tab move back.
    if ((event->key() == Qt::Key_Tab && ctrl) ||
        (event->key() == Qt::Key_Backtab && (ctrl || !textCursor().currentList()))) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab);
        event->accept();
        return;
    }
    const bool newParagraph = returnKey && !(event->modifiers() & ~Qt::KeypadModifier);
    if (newParagraph && !isReadOnly() && (continueList() || endEmptyItem())) {
        event->accept();
        return;
    }
    const bool endsOddly = newParagraph && textCursor().blockFormat().hasProperty(fp::ParagraphTerminator);
    const bool heading =
        newParagraph && textCursor().blockFormat().headingLevel() > 0 && textCursor().atBlockEnd();
    QTextEdit::keyPressEvent(event);
    if (endsOddly) {
        // A paragraph that ended in another separator character keeps it at its end; the break
        // typed here is a plain one.
        QTextCursor previous(textCursor().block().previous());
        QTextBlockFormat format = previous.blockFormat();
        format.clearProperty(fp::ParagraphTerminator);
        previous.joinPreviousEditBlock();
        previous.setBlockFormat(format);
        previous.endEditBlock();
    }
    if (heading) {
        // After a heading the text goes on as body text.
        QTextCursor c = textCursor();
        c.joinPreviousEditBlock();
        setHeadingLevel(c, 0);
        c.endEditBlock();
        setTextCursor(c);
    }
    if (isReadOnly() || event->text().isEmpty() || ctrl) return;
    if (event->text() == QLatin1String(" ")) formatAsTyped();
    if (event->text() == QLatin1String("]") && linkTypedTitle()) {
        completer_->popup()->hide();
        return;
    }
    offerTitles();
}

void NoteTextEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier) &&
        clickCheckbox(event->position().toPoint())) {
        event->accept();
        return;
    }
    const bool follow = event->button() == Qt::LeftButton &&
                        (isReadOnly() || event->modifiers().testFlag(Qt::ControlModifier));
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
