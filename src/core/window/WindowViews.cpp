#include "core/window/WindowViews.h"

#include <algorithm>

namespace quillet {

// --- Split view ------------------------------------------------------------------------------------

HeadlessSplitView::HeadlessSplitView(double width, double height, double leftWidth, double dividerThickness)
    : frame_{0, 0, width, height}, thickness_(dividerThickness) {
    panes_[0] = Rect{0, 0, leftWidth, height};
    panes_[1] = Rect{leftWidth + dividerThickness, 0, width - leftWidth - dividerThickness, height};
}

void HeadlessSplitView::setSubviewFrame(std::size_t index, Rect frame) {
    if (index < 2) panes_[index] = frame;
}

TwoPaneLayout placeDivider(SplitView& view, SplitViewDelegate* delegate, double position) {
    const Rect frame = view.frame();
    const double w = frame.width;
    const double h = frame.height;
    const double t = view.dividerThickness();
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
        if (canCollapseLeft && position < low * 0.5) {
            out.leftCollapsed = true;
        } else {
            position = low;
        }
    } else if (position > high) {
        const double rightMin = w - high - t;
        if (canCollapseRight && w - position - t < rightMin * 0.5) {
            out.rightCollapsed = true;
        } else {
            position = high;
        }
    }
    if (out.leftCollapsed) {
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
        if (total != available) left = total > 0 ? available * left / total : available * 0.5;
        out.left = Rect{0, 0, left, h};
        out.right = Rect{left + t, 0, available - left, h};
    }
    return out;
}

void HeadlessSplitView::setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) {
    if (dividerIndex != 0) return;
    apply(placeDivider(*this, delegate_, position));
}

void HeadlessSplitView::adjustSubviews() {
    ++adjustCalls;
    apply(adjustPanes(frame_, thickness_, TwoPaneLayout{panes_[0], panes_[1], collapsed_[0], collapsed_[1]}));
}

void HeadlessSplitView::apply(const TwoPaneLayout& layout) {
    panes_[0] = layout.left;
    panes_[1] = layout.right;
    collapsed_[0] = layout.leftCollapsed;
    collapsed_[1] = layout.rightCollapsed;
}

void HeadlessSplitView::setFrame(Rect frame) {
    const Rect old = frame_;
    frame_ = frame;
    if (delegate_) {
        delegate_->splitViewResizeSubviewsWithOldSize(*this, old.width, old.height);
    } else {
        adjustSubviews();
    }
}

void HeadlessSplitView::dragDivider(double position) {
    setPositionOfDividerAtIndex(position, 0);
    if (delegate_) delegate_->splitViewDidResizeSubviews(*this);
}

// --- Table columns -------------------------------------------------------------------------------

std::vector<std::string> HeadlessTableColumns::columnIdentifiers() const {
    std::vector<std::string> ids;
    ids.reserve(columns.size());
    for (const auto& c : columns) ids.push_back(c.identifier);
    return ids;
}

const HeadlessTableColumns::Column* HeadlessTableColumns::find(std::string_view identifier) const {
    for (const auto& c : columns) {
        if (c.identifier == identifier) return &c;
    }
    return nullptr;
}

HeadlessTableColumns::Column* HeadlessTableColumns::find(std::string_view identifier) {
    for (auto& c : columns) {
        if (c.identifier == identifier) return &c;
    }
    return nullptr;
}

double HeadlessTableColumns::columnWidth(std::string_view identifier) const {
    const Column* c = find(identifier);
    return c ? c->width : 0;
}

void HeadlessTableColumns::setColumnWidth(std::string_view identifier, double width) {
    if (Column* c = find(identifier))
        c->width = std::clamp(width, c->minWidth, std::max(c->minWidth, c->maxWidth));
}

bool HeadlessTableColumns::isColumnHidden(std::string_view identifier) const {
    const Column* c = find(identifier);
    return c && c->hidden;
}

void HeadlessTableColumns::setColumnHidden(std::string_view identifier, bool hidden) {
    if (Column* c = find(identifier)) c->hidden = hidden;
}

// --- Segmented control ---------------------------------------------------------------------------

bool HeadlessSegmentedControl::isSelectedForSegment(int segment) const {
    return segment >= 0 && static_cast<std::size_t>(segment) < selected.size() &&
           selected[static_cast<std::size_t>(segment)];
}

void HeadlessSegmentedControl::setSelectedForSegment(bool isSelected, int segment) {
    if (segment >= 0 && static_cast<std::size_t>(segment) < selected.size())
        selected[static_cast<std::size_t>(segment)] = isSelected;
}

// --- Scrolling -----------------------------------------------------------------------------------

void scrollViewToBottom(ScrollView& view) {
    double y = 0;
    if (view.documentViewIsFlipped()) {
        const Rect doc = view.documentViewFrame();
        y = doc.y + doc.height - view.contentViewBounds().height;
    }
    view.scrollPoint(0, y);
}

}  // namespace quillet
