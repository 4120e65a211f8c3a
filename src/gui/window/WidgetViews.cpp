/*
 * Puts Qt widgets behind small view interfaces that speak in Rects of doubles, for a window's
 * place, a two-pane splitter, header columns, switch buttons, focus and scrolling. Geometry read
 * from Qt is widened to double, and geometry sent back is rounded to whole pixels. Because Qt may
 * round, redistribute or delay what it is asked for, the window, splitter and column views
 * remember the requested values and reconcile them with what Qt reports later. Flags held during a
 * view's own changes keep the resulting signals from being taken for the user's.
 */
#include "gui/window/WidgetViews.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace quillet::gui {

namespace {
// Rounds to the nearest pixel with halves going away from zero, so 10.5 gives 11 and -10.5 gives
// -11.
int px(double v) {
    return static_cast<int>(std::lround(v));
}
}  // namespace

Rect rectFromQRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

// --- Window frame ---------------------------------------------------------------------------------

Rect WidgetWindowFrame::frame() const {
    return window_ ? rectFromQRect(window_->frameGeometry()) : Rect{};
}

namespace {
// QRect's right() and bottom() lie one pixel inside the true edge, but both rectangles share that
// offset, so it cancels out. An outer frame at 100,100 of 808x630 around an inside at 104,126 of
// 800x600 gives left 4, top 26, right 907 - 903 = 4 and bottom 729 - 725 = 4.
FrameMargins marginsOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {static_cast<double>(inner.left() - outer.left()), static_cast<double>(inner.top() - outer.top()),
            static_cast<double>(outer.right() - inner.right()),
            static_cast<double>(outer.bottom() - inner.bottom())};
}

// Hears of the window's moves and resizes, where the window manager's margins show up.
class FrameWatcher : public QObject {
  public:
    FrameWatcher(QWidget* window, std::function<void(QEvent::Type)> heard)
        : QObject(window), heard_(std::move(heard)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) heard_(event->type());
        // False lets the event travel on to the window, which still has to handle it.
        return false;
    }

  private:
    std::function<void(QEvent::Type)> heard_;
};
}  // namespace

WidgetWindowFrame::WidgetWindowFrame(QWidget* window) : window_(window) {
    if (!window) return;
    watcher_ = std::make_unique<FrameWatcher>(window, [this](QEvent::Type type) {
        // Only the resize that arrives at exactly the size followMargins asked for counts as
        // placed; other sizes leave the mark standing.
        if (type == QEvent::Resize && resizing_ && window_->size() == *resizing_) {
            resizing_.reset();
            // Once the layouts have followed the new size.
            QTimer::singleShot(0, window_, [this] {
                if (onPlaced) onPlaced();
            });
        }
        followMargins();
    });
}

WidgetWindowFrame::~WidgetWindowFrame() {
    // The watcher belongs to the window too; it goes with this view whichever goes first.
    if (!window_) (void)watcher_.release();
}

// Runs on each move or resize and from the timers in apply. It hands the current margins to
// placement_ and acts only when that answers with a new inner rectangle. The move and resize made
// here can send events that lead back into this method.
void WidgetWindowFrame::followMargins() {
    if (!window_ || !window_->isVisible()) return;
    const std::optional<Rect> again =
        placement_.marginsKnown(marginsOf(*window_), rectFromQRect(window_->geometry()));
    if (!again || !placement_.wanted()) return;
    const QSize size(std::max(1, px(again->width)), std::max(1, px(again->height)));
    // Set before resize(), which can deliver its event at once. An unchanged size sends no event,
    // so marking it would leave the mark waiting.
    if (size != window_->size()) resizing_ = size;
    // For a window, move() places the outer frame while resize() sets the inside, so the position
    // comes from the wanted outer frame and the size from the inner one.
    window_->move(px(placement_.wanted()->x), px(placement_.wanted()->y));
    window_->resize(size);
}

void WidgetWindowFrame::setFrame(Rect frame) {
    if (!window_) return;
    // The margins are not known before the window is shown, so the frame is kept for windowShown
    // to apply again. A later call before showing replaces it.
    if (!window_->isVisible()) beforeShown_ = frame;
    apply(frame);
}

void WidgetWindowFrame::windowShown() {
    if (!beforeShown_ || !window_) return;
    const Rect frame = *beforeShown_;
    // Cleared so that hiding and showing the window again does not bring it back to this old
    // frame.
    beforeShown_.reset();
    apply(frame);
}

void WidgetWindowFrame::apply(Rect frame) {
    // The outer frame includes the title bar and borders the window system adds to the widget,
    // as far as they are known yet (followMargins sees to the rest).
    const Rect inner = placement_.place(frame, marginsOf(*window_));
    window_->move(px(frame.x), px(frame.y));
    window_->resize(std::max(1, px(inner.width)), std::max(1, px(inner.height)));
    // The margins may also arrive without a move or resize of the window's inside.
    for (int ms : {50, 200, 600, 1500})
        QTimer::singleShot(ms, window_, [this, w = window_] {
            if (w) followMargins();
        });
}

Rect WidgetWindowFrame::primaryScreenFrame() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? rectFromQRect(screen->geometry()) : Rect{};
}

// Leaves out areas such as task bars and docks, unlike primaryScreenFrame, which gives the whole
// screen.
std::vector<Rect> WidgetWindowFrame::availableScreenFrames() const {
    std::vector<Rect> out;
    for (QScreen* s : QGuiApplication::screens()) out.push_back(rectFromQRect(s->availableGeometry()));
    return out;
}

// --- Split view -----------------------------------------------------------------------------------

SplitterView::SplitterView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
        pending_.clear();
        if (delegate_) delegate_->splitViewDidResizeSubviews(*this);
    });
}

// Qt stretches or squeezes the sizes it is given to fill the splitter, so sizes() may differ from
// the request. With 805 pixels, a 5 pixel handle and panes of 300 and 500, setting the first to
// 200 and then the second to 600 must end at 200 and 600; starting the second step from pending_
// keeps the 200 exact.
QList<int> SplitterView::widths() const {
    return pending_.isEmpty() ? sizes() : pending_;
}

Rect SplitterView::frame() const {
    return {0, 0, static_cast<double>(width()), static_cast<double>(height())};
}

// Panes of 200 and 600 with a 5 pixel handle put the second one at x = 205. An index past the last
// pane gives an empty Rect.
Rect SplitterView::subviewFrame(std::size_t index) const {
    const QList<int> w = widths();
    if (index >= static_cast<std::size_t>(w.size())) return {};
    double x = 0;
    for (std::size_t i = 0; i < index; ++i) x += w[static_cast<int>(i)] + handleWidth();
    return {x, 0, static_cast<double>(w[static_cast<int>(index)]), static_cast<double>(height())};
}

// Only the width of the frame is used, since position and height follow from the splitter itself.
void SplitterView::setSubviewFrame(std::size_t index, Rect frame) {
    QList<int> w = widths();
    if (index >= static_cast<std::size_t>(w.size())) return;
    w[static_cast<int>(index)] = std::max(0, px(frame.width));
    pending_ = w;
    setSizes(w);
}

bool SplitterView::isSubviewCollapsed(std::size_t index) const {
    const QList<int> w = widths();
    return index < static_cast<std::size_t>(w.size()) && w[static_cast<int>(index)] == 0;
}

// The delegate's minimum is applied before its maximum, so the maximum wins if they conflict. In a
// splitter 805 wide with a 5 pixel handle, asking for 100 under a minimum of 150 gives a left pane
// of 150 and a right one of 650.
void SplitterView::setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) {
    if (dividerIndex != 0 || count() < 2) return;
    double p = position;
    if (delegate_) {
        p = std::max(p, delegate_->splitViewConstrainMinCoordinateOfSubviewAt(*this, position, 0));
        p = std::min(p, delegate_->splitViewConstrainMaxCoordinateOfSubviewAt(*this, position, 0));
    }
    const int left = px(p);
    const QList<int> w = {left, std::max(0, width() - left - handleWidth())};
    pending_ = w;
    setSizes(w);
}

void SplitterView::adjustSubviews() {
    if (count() < 2) return;
    QList<int> w = widths();
    const int room = width() - handleWidth();
    if (room <= 0) return;
    // The left pane keeps its width when it fits; the right one takes the rest.
    w[0] = std::min(w[0], room);
    // With room for 600, panes of 200 and 500 become 200 and 400; a left pane of 700 is cut to 600
    // and leaves the right one 0.
    w[1] = room - w[0];
    pending_ = w;
    setSizes(w);
}

void SplitterView::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    // Without a valid old size, as on the first resize, there is nothing to scale from, and Qt's
    // own distribution stands. laying_ keeps a resize caused by the delegate from calling it
    // again.
    if (!delegate_ || laying_ || !event->oldSize().isValid() || count() < 2) {
        pending_.clear();
        return;
    }
    laying_ = true;
    delegate_->splitViewResizeSubviewsWithOldSize(*this, event->oldSize().width(), event->oldSize().height());
    laying_ = false;
    // The delegate has finished, so from here sizes() is the truth again.
    pending_.clear();
}

// --- Columns --------------------------------------------------------------------------------------

HeaderColumnsView::HeaderColumnsView(QHeaderView* header, std::vector<std::string> identifiers)
    : header_(header), identifiers_(std::move(identifiers)), widths_(identifiers_.size(), 0) {
    // An identifier's place in the list is its column's logical section number, which stays the
    // same when columns are dragged into another order.
    for (std::size_t i = 0; i < identifiers_.size(); ++i)
        widths_[i] = header_->sectionSize(static_cast<int>(i));
    QObject::connect(header_, &QHeaderView::sectionResized, header_, [this](int section, int, int size) {
        if (setting_ || section < 0 || section >= static_cast<int>(widths_.size())) return;
        // Hiding a section reports size 0, which must not overwrite the width it is to come back
        // with.
        if (size > 0) widths_[static_cast<std::size_t>(section)] = size;
        if (size > 0 && onUserResize) onUserResize();
    });
}

int HeaderColumnsView::logical(std::string_view identifier) const {
    for (std::size_t i = 0; i < identifiers_.size(); ++i) {
        if (identifiers_[i] == identifier) return static_cast<int>(i);
    }
    return -1;
}

// Lists the columns from left to right as displayed, hidden ones included.
std::vector<std::string> HeaderColumnsView::columnIdentifiers() const {
    std::vector<std::string> out;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int l = header_->logicalIndex(visual);
        if (l >= 0 && l < static_cast<int>(identifiers_.size()))
            out.push_back(identifiers_[static_cast<std::size_t>(l)]);
    }
    return out;
}

double HeaderColumnsView::columnWidth(std::string_view identifier) const {
    const int l = logical(identifier);
    if (l < 0) return 0;
    const double kept = widths_[static_cast<std::size_t>(l)];
    if (header_->isSectionHidden(l)) return kept;
    const int shown = header_->sectionSize(l);
    // The stored width may hold a fraction the header cannot show. A kept 120.4 against a shown
    // 120 returns 120.4, so reading and setting again does not drift; a shown 150 means the
    // section was resized, and 150 is returned.
    return px(kept) == shown ? kept : shown;
}

void HeaderColumnsView::setColumnWidth(std::string_view identifier, double width) {
    const int l = logical(identifier);
    if (l < 0) return;
    const double w =
        std::clamp(width, static_cast<double>(kMinimumWidth), static_cast<double>(kMaximumWidth));
    // The clamped width is stored unrounded, for columnWidth to give back.
    widths_[static_cast<std::size_t>(l)] = w;
    setting_ = true;
    if (header_->isSectionHidden(l)) {
        // A hidden section keeps the width it shows again with.
        header_->showSection(l);
        header_->resizeSection(l, px(w));
        header_->hideSection(l);
    } else {
        header_->resizeSection(l, px(w));
    }
    setting_ = false;
}

bool HeaderColumnsView::isColumnHidden(std::string_view identifier) const {
    const int l = logical(identifier);
    return l >= 0 && header_->isSectionHidden(l);
}

void HeaderColumnsView::setColumnHidden(std::string_view identifier, bool hidden) {
    const int l = logical(identifier);
    // A column already in the wanted state is left alone, so showing a visible one does not reset
    // its width.
    if (l < 0 || header_->isSectionHidden(l) == hidden) return;
    setting_ = true;
    if (hidden) {
        header_->hideSection(l);
    } else {
        header_->showSection(l);
        header_->resizeSection(l, px(widths_[static_cast<std::size_t>(l)]));
    }
    setting_ = false;
}

// --- Segments, focus, scrolling -------------------------------------------------------------------

bool ColumnSwitchesView::isSelectedForSegment(int segment) const {
    return segment >= 0 && segment < 3 && buttons_[static_cast<std::size_t>(segment)]->isChecked();
}

void ColumnSwitchesView::setSelectedForSegment(bool selected, int segment) {
    if (segment < 0 || segment >= 3) return;
    // setChecked emits its signal before returning, so the flag has to be up around the call.
    setting_ = true;
    buttons_[static_cast<std::size_t>(segment)]->setChecked(selected);
    setting_ = false;
}

bool WidgetFocusTarget::acceptsFocus() const {
    return widget_ && widget_->isEnabled() && widget_->focusPolicy() != Qt::NoFocus;
}

void WidgetFocusTarget::takeFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

// A scroll bar's maximum is the content length less one page, so adding the page gives the whole:
// content of 1000 in a view of 300 has maximum 700, and 700 + 300 = 1000. The numbers are in the
// scroll bars' own units.
Rect ScrollAreaView::documentViewFrame() const {
    if (!area_) return {};
    const QScrollBar* v = area_->verticalScrollBar();
    const QScrollBar* h = area_->horizontalScrollBar();
    return {0, 0, static_cast<double>(h->maximum() + h->pageStep()),
            static_cast<double>(v->maximum() + v->pageStep())};
}

Rect ScrollAreaView::contentViewBounds() const {
    if (!area_) return {};
    const QScrollBar* v = area_->verticalScrollBar();
    const QScrollBar* h = area_->horizontalScrollBar();
    return {static_cast<double>(h->value()), static_cast<double>(v->value()),
            static_cast<double>(h->pageStep()), static_cast<double>(v->pageStep())};
}

// The scroll bars limit the values to their range, so a point beyond the end scrolls to the end.
void ScrollAreaView::scrollPoint(double x, double y) {
    if (!area_) return;
    area_->horizontalScrollBar()->setValue(px(x));
    area_->verticalScrollBar()->setValue(px(y));
}

void ScrollAreaView::setLineScroll(double points) {
    // At least 1, so that a tiny line height still scrolls.
    if (area_) area_->verticalScrollBar()->setSingleStep(std::max(1, px(points)));
}

}  // namespace quillet::gui
