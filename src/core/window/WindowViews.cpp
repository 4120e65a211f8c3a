/*
 * Does the geometry for a two-pane split view and for scrolling to the end. placeDivider turns a
 * requested divider position into pane frames, asking the delegate for limits and collapse
 * permission. adjustPanes refits existing panes to a frame and keeps their collapsed state.
 */
#include "core/window/WindowViews.h"

#include <algorithm>

namespace quillet {

// --- Split view ------------------------------------------------------------------------------------

TwoPaneLayout placeDivider(SplitView& view, SplitViewDelegate* delegate, double position) {
    const Rect frame = view.frame();
    const double w = frame.width;
    const double h = frame.height;
    const double t = view.dividerThickness();
    // Without a delegate the divider can go from edge to edge and neither pane collapses.
    double low = 0;
    double high = w - t;
    bool canCollapseLeft = false;
    bool canCollapseRight = false;
    if (delegate) {
        low = delegate->splitViewConstrainMinCoordinateOfSubviewAt(view, position, 0);
        high = delegate->splitViewConstrainMaxCoordinateOfSubviewAt(view, position, 0);
        canCollapseLeft = delegate->splitViewCanCollapseSubview(view, 0);
        canCollapseRight = delegate->splitViewCanCollapseSubview(view, 1);
    }
    TwoPaneLayout out;
    if (position < low) {
        // With low at 200, a request for 150 snaps to 200 and one for 99 collapses the pane, if
        // that is allowed.
        if (canCollapseLeft && position < low * 0.5) {
            out.leftCollapsed = true;
        } else {
            position = low;
        }
    } else if (position > high) {
        // Turns the upper limit back into a right pane width: w 1000, high 799 and t 1 give 200,
        // so the pane collapses once less than 100 would be left.
        const double rightMin = w - high - t;
        if (canCollapseRight && w - position - t < rightMin * 0.5) {
            out.rightCollapsed = true;
        } else {
            position = high;
        }
    }
    if (out.leftCollapsed) {
        // The divider keeps its space beside a collapsed pane, so the open pane gets w - t.
        out.left = Rect{0, 0, 0, h};
        out.right = Rect{t, 0, w - t, h};
    } else if (out.rightCollapsed) {
        out.left = Rect{0, 0, w - t, h};
        out.right = Rect{w, 0, 0, h};
    } else {
        out.left = Rect{0, 0, position, h};
        out.right = Rect{position + t, 0, w - position - t, h};
    }
    return out;
}

TwoPaneLayout adjustPanes(Rect frame, double dividerThickness, const TwoPaneLayout& panes) {
    const double w = frame.width;
    const double h = frame.height;
    const double t = dividerThickness;
    // Keeps the width from going negative when the frame is narrower than the divider.
    const double available = std::max(0.0, w - t);
    TwoPaneLayout out = panes;
    if (panes.leftCollapsed) {
        out.left = Rect{0, 0, 0, h};
        out.right = Rect{t, 0, available, h};
    } else if (panes.rightCollapsed) {
        out.left = Rect{0, 0, available, h};
        out.right = Rect{w, 0, 0, h};
    } else {
        double left = panes.left.width;
        const double total = left + panes.right.width;
        // Scales both panes in proportion: 300 and 500 in 900 become 337.5 and 562.5. A matching
        // total skips the arithmetic, and two empty panes split the space evenly instead of
        // dividing by zero.
        if (total != available) left = total > 0 ? available * left / total : available * 0.5;
        out.left = Rect{0, 0, left, h};
        out.right = Rect{left + t, 0, available - left, h};
    }
    return out;
}

// --- Table columns -------------------------------------------------------------------------------

// --- Segmented control ---------------------------------------------------------------------------

// --- Scrolling -----------------------------------------------------------------------------------

void scrollViewToBottom(ScrollView& view) {
    double y = 0;
    // In an unflipped view y grows upwards, so 0 is already the bottom. A flipped one needs the
    // document's end less the visible height: 1000 high with 300 visible scrolls to 700.
    if (view.documentViewIsFlipped()) {
        const Rect doc = view.documentViewFrame();
        y = doc.y + doc.height - view.contentViewBounds().height;
    }
    view.scrollPoint(0, y);
}

}  // namespace quillet
