#include "gui/text/LayoutPacer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace quillet::gui {

LayoutPacer::LayoutPacer(QObject* parent) : QObject(parent) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &LayoutPacer::step);
}

LayoutPacer::~LayoutPacer() {
    release();
}

void LayoutPacer::pace(QTextDocument* document) {
    if (document && document == document_ && layout_ == document->documentLayout()) {
        position_ = 0;
        timer_.start();
        return;
    }
    release();
    document_ = document;
    position_ = 0;
    turns_ = 0;
    if (!document_) return;
    layout_ = document_->documentLayout();
    layout_->installEventFilter(this);
    timer_.start();
}

void LayoutPacer::release() {
    timer_.stop();
    if (layout_) layout_->removeEventFilter(this);
    layout_ = nullptr;
}

bool LayoutPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != layout_ || event->type() != QEvent::Timer) return QObject::eventFilter(watched, event);
    // The layout's own ticks lay out far more than a frame's worth at once: the pacer's slices
    // do their work. Its other timer (reporting the size) is held back too; step() reports.
    if (timer_.isActive()) return true;
    // Done, and the layout ticks again: it started afresh (a new width). Unless its end is
    // still laid out (then the tick only reports the size), the slices take it over again.
    const QTextBlock last = document_ ? document_->lastBlock() : QTextBlock();
    if (!last.isValid() || !last.isVisible() || (last.layout() && last.layout()->lineCount() > 0))
        return false;
    position_ = 0;
    timer_.start();
    return true;
}

void LayoutPacer::step() {
    if (!document_ || !layout_) {
        release();
        return;
    }
    if (!document_->isLayoutEnabled()) {
        // Switched off (the document left the editor): Qt's own ticks take over again whenever
        // it is switched back on without being paced.
        release();
        return;
    }
    ++turns_;
    auto* layout = document_->documentLayout();
    QTextBlock block = document_->findBlock(position_);
    // A layout started afresh (the document was given a new width or its layout switched back
    // on) forgot what the earlier slices did: begin again from the top.
    if (block.isValid() && block != document_->begin()) {
        const QTextBlock before = block.previous();
        if (before.isVisible() && before.layout() && before.layout()->lineCount() == 0)
            block = document_->begin();
    }
    QElapsedTimer clock;
    clock.start();
    QRectF last;
    while (block.isValid() && clock.nsecsElapsed() < kSliceNs) {
        // Asking where a paragraph is lays out the document up to its end.
        last = layout->blockBoundingRect(block);
        if (block.isVisible() && block.layout()->lineCount() == 0) {
            // Qt's layout took itself for done with this paragraph not laid out: a change of a
            // few paragraphs (spelling marks drawn, a key typed) while it was still laying out
            // the rest went on through the paragraphs not yet laid out as if they were, and
            // ended its run. A run of paragraphs from here laid out as changed goes on instead.
            QTextBlock end = block;
            int length = 0;
            while (end.isValid() && length < kRunCharacters) {
                length += end.length();
                end = end.next();
            }
            const bool modified = document_->isModified();
            document_->markContentsDirty(block.position(), length);
            document_->setModified(modified);
            last = layout->blockBoundingRect(block);
        }
        block = block.next();
    }
    position_ = block.isValid() ? block.position() : document_->characterCount();
    // The scroll bars follow the size laid out so far: the editor asks the layout for it when
    // told. (Asking the layout for its size here would lay out the whole rest at once.)
    emit layout->documentSizeChanged(QSizeF(document_->textWidth(), last.bottom()));
    if (!block.isValid()) {
        timer_.stop();
        // Anything the held-back ticks would have drawn.
        emit layout->update();
    }
}

}  // namespace quillet::gui
