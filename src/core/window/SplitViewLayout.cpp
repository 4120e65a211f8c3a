/*
 * Answers a split view's questions about divider limits and collapsing, and shares out the width
 * when the view is resized. The resize path computes frames for both panes, hands them over and
 * then calls adjustSubviews. The commands set no frames: they ask for a divider position just to
 * one side of half a pane's minimum, the threshold at which placeDivider chooses between
 * collapsing a pane and holding it at its minimum. The limits, the growing rule and the collapse
 * flags are shared by all of these paths.
 */
#include "core/window/SplitViewLayout.h"

#include <algorithm>

namespace quillet {

void SplitViewLayout::setUp() {
    minHSizeLeft_ = 200;
    maxHSizeLeft_ = 99999;
    minHSizeRight_ = 200;
    maxHSizeRight_ = 99999;
    growingRule_ = kBothPanesGrow;
    canCollapseLeft_ = true;
    canCollapseRight_ = true;
    // Turns on the two InsideLimits clamps. With the fields still at their initial zeros, clamping
    // would force a positive width to 0.
    awaked_ = true;
}

// A minimum above the maximum is not corrected: values below the minimum give the minimum,
// values above the maximum the maximum.
double SplitViewLayout::clamp(double v, std::int32_t min, std::int32_t max) {
    if (min > v) return min;
    if (v > max) return max;
    return v;
}

double SplitViewLayout::leftFrameInsideLimits(SplitView&, double width) const {
    return awaked_ ? clamp(width, minHSizeLeft_, maxHSizeLeft_) : width;
}

double SplitViewLayout::rightFrameInsideLimits(SplitView&, double width) const {
    return awaked_ ? clamp(width, minHSizeRight_, maxHSizeRight_) : width;
}

// --- Divider limits --------------------------------------------------------------------------------

double SplitViewLayout::splitViewConstrainMinCoordinateOfSubviewAt(SplitView&, double,
                                                                   std::size_t dividerIndex) {
    // Read without checking awaked_, so a minimum set by the owner limits the divider even before
    // setUp.
    return dividerIndex == 0 ? minHSizeLeft_ : minHSizeRight_;
}

double SplitViewLayout::splitViewConstrainMaxCoordinateOfSubviewAt(SplitView& splitView, double,
                                                                   std::size_t dividerIndex) {
    const double w = splitView.frame().width;
    const double t = splitView.dividerThickness();
    // The divider may go no further than leaves the right pane its minimum: with a width of 1000,
    // a divider of 1 and a right minimum of 200 that is 799, unless the left maximum is smaller.
    if (dividerIndex == 0) return std::min<double>(w - minHSizeRight_ - t, maxHSizeLeft_);
    return std::min<double>(w - minHSizeLeft_ - t, maxHSizeRight_);
}

bool SplitViewLayout::splitViewCanCollapseSubview(SplitView&, std::size_t subviewIndex) {
    return subviewIndex == 0 ? canCollapseLeft_ : canCollapseRight_;
}

// --- Layout ----------------------------------------------------------------------------------------

void SplitViewLayout::splitViewResizeSubviewsWithOldSize(SplitView& splitView, double, double) {
    // Sharing needs two panes; subviewFrame(1) must not be asked for when there are fewer.
    if (splitView.subviewCount() < 2) {
        splitView.adjustSubviews();
        return;
    }
    const Rect s = splitView.frame();
    Rect l = splitView.subviewFrame(0);
    Rect r = splitView.subviewFrame(1);
    const double w = s.width;
    const double t = static_cast<float>(splitView.dividerThickness());
    l.height = s.height;
    r.height = s.height;
    if (splitView.isSubviewCollapsed(1)) {
        l.width = w - t;
    } else if (splitView.isSubviewCollapsed(0)) {
        r.width = w - t;
    } else {
        switch (growingRule_) {
            case kRightPaneGrows:
                // The left pane keeps its width until the right one hits a limit. At w 450, t 1
                // and left 300, the right pane would get 149, is raised to 200, and the left
                // becomes 249. That second left width isn't clamped, so the parts still add up to
                // w.
                r.width = rightFrameInsideLimits(splitView, w - l.width - t);
                l.width = w - r.width - t;
                r.x = l.width + t;
                break;
            case kLeftPaneGrows:
                // The mirror case: the right pane keeps its width unless the left one hits a
                // limit, and then takes what remains, unclamped.
                l.width = leftFrameInsideLimits(splitView, w - r.width - t);
                r.width = w - l.width - t;
                r.x = l.width + t;
                break;
            case kBothPanesGrow:
                // The old left width plus half of the change.
                l.width = leftFrameInsideLimits(splitView, (w - r.width - t + l.width) * 0.5);
                // The right pane is clamped last and the left recomputed from it, so the right
                // limits win when both can't be met. Growing from 801 to 901 with panes of 300 and
                // 500 and a divider of 1 gives 350 and 550.
                r.width = rightFrameInsideLimits(splitView, w - l.width - t);
                l.width = w - r.width - t;
                r.x = l.width + t;
                break;
            default:
                break;
        }
    }
    splitView.setSubviewFrame(0, l);
    splitView.setSubviewFrame(1, r);
    splitView.adjustSubviews();
}

void SplitViewLayout::splitViewDidResizeSubviews(SplitView&) {
    // A copy: an observer may remove itself.
    auto observers = observers_;
    // Because the loop runs over the copy, an observer removed during it is still called this
    // time, and one added during it waits for the next notification.
    for (auto& [id, observer] : observers) observer();
}

SplitViewLayout::ObserverId SplitViewLayout::addDidResizeSubviewsObserver(std::function<void()> observer) {
    // Ids count up and are not handed out again after a removal, so a stale id can't remove a
    // later observer.
    const ObserverId id = nextObserver_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void SplitViewLayout::removeDidResizeSubviewsObserver(ObserverId id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

// --- Commands --------------------------------------------------------------------------------------

bool SplitViewLayout::collapseLeftView(SplitView& splitView) {
    // With a minimum of 200 this asks for 99, below the threshold of 100, so placeDivider
    // collapses the pane; if collapsing is off, it puts the divider at 200 instead.
    splitView.setPositionOfDividerAtIndex(minHSizeLeft_ * 0.5 - 1, 0);
    return true;
}

bool SplitViewLayout::expandToMinLeftView(SplitView& splitView) {
    // 101 for a minimum of 200: still too narrow, but past the threshold, so placeDivider raises
    // it to the full minimum.
    splitView.setPositionOfDividerAtIndex(minHSizeLeft_ * 0.5 + 1, 0);
    return true;
}

bool SplitViewLayout::toggleCollapseLeftView(SplitView& splitView) {
    if (splitView.isSubviewCollapsed(0)) {
        expandToMinLeftView(splitView);
    } else {
        collapseLeftView(splitView);
    }
    return true;
}

double SplitViewLayout::expandToMinRightView(SplitView& splitView) {
    const double w = splitView.frame().width;
    // Must be read before the divider moves, as the move changes this frame.
    const double before = splitView.subviewFrame(1).width;
    splitView.setPositionOfDividerAtIndex(w - minHSizeRight_ * 0.5 - 1, 0);
    return before;
}

double SplitViewLayout::expandToMinRightViewSplitViewPreviousFrame(SplitView& splitView,
                                                                   Rect& previousFrame) {
    const double before = expandToMinRightView(splitView);
    previousFrame = splitView.frame();
    return before;
}

double SplitViewLayout::collapseRightViewSplitViewPreviousFrame(SplitView& splitView, Rect& previousFrame) {
    const double w = splitView.frame().width;
    const double before = splitView.subviewFrame(1).width;
    // For w 1000, a minimum of 200 and a divider of 1 the position is 901, which leaves 98 for the
    // right pane, under half its minimum.
    splitView.setPositionOfDividerAtIndex(w - minHSizeRight_ * 0.5 + 1, 0);
    previousFrame = splitView.frame();
    return before;
}

bool SplitViewLayout::toggleCollapseExpandRightView(SplitView& splitView) {
    Rect discarded;
    if (splitView.isSubviewCollapsed(1)) {
        expandToMinRightViewSplitViewPreviousFrame(splitView, discarded);
    } else {
        collapseRightViewSplitViewPreviousFrame(splitView, discarded);
    }
    return true;
}

double SplitViewLayout::expandRightViewToValSplitViewPreviousFrame(SplitView& splitView, double width,
                                                                   Rect& previousFrame) {
    const double w = splitView.frame().width;
    const double t = splitView.dividerThickness();
    double v = width;
    // Under the shared rule the pane also gets its half of the growth since the frame was kept.
    if (growingRule_ == kBothPanesGrow) v = width + ((w - t) - (previousFrame.width - t)) * 0.5;
    v = rightFrameInsideLimits(splitView, v);
    // The left minimum takes precedence over the requested width: with w 450, t 1 and v 300 the
    // left pane would get 149, so v drops to 249.
    if (minHSizeLeft_ > w - v - t) v = w - minHSizeLeft_ - t;
    splitView.setPositionOfDividerAtIndex(w - v, 0);
    previousFrame = splitView.frame();
    return v;
}

double SplitViewLayout::toggleCollapseExpandRightViewToValSplitViewPreviousFrame(SplitView& splitView,
                                                                                 double width,
                                                                                 Rect& previousFrame) {
    // The two branches form a round trip: collapsing returns the old width and stores the frame,
    // and the caller passes both back to expand. The result is therefore the old width in one case
    // and the new width in the other.
    if (splitView.isSubviewCollapsed(1))
        return expandRightViewToValSplitViewPreviousFrame(splitView, width, previousFrame);
    return collapseRightViewSplitViewPreviousFrame(splitView, previousFrame);
}

}  // namespace quillet
