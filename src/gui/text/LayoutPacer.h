#pragma once

// Lays out the rest of a shown document a slice of time at a time. Qt's text layout lays out
// what is on screen at once and the rest from a timer, but its steps double up to 200,000
// characters a tick, which for a long note holds every keystroke up for tens of milliseconds
// while the layout catches up. The pacer takes those ticks over: each turn of the event loop
// lays out paragraphs for at most a few milliseconds, and the scroll bars learn the size so far.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QTextDocument;

namespace quillet::gui {

class LayoutPacer : public QObject {
    Q_OBJECT
  public:
    // How long one turn of the event loop may spend laying out, in nanoseconds.
    static constexpr qint64 kSliceNs = 2'000'000;
    // Characters laid out at once where Qt's layout has stopped short of the end.
    static constexpr int kRunCharacters = 4000;

    explicit LayoutPacer(QObject* parent = nullptr);
    ~LayoutPacer() override;

    // Paces `document`'s layout from now on, a new width's layout included (and no longer the
    // one paced before); none stops.
    void pace(QTextDocument* document);
    QTextDocument* document() const { return document_; }
    // True while some of the document is still to be laid out by the slices.
    bool isPacing() const { return timer_.isActive(); }
    // Turns taken for the current document (tests).
    int turns() const { return turns_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void step();
    void release();

    QPointer<QTextDocument> document_;
    QPointer<QObject> layout_;
    // Where the next slice goes on: the start of the first paragraph not known to be laid out.
    int position_ = 0;
    int turns_ = 0;
    QTimer timer_;
};

}  // namespace quillet::gui
