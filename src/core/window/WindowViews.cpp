#include "window/WindowViews.h"

#include <algorithm>

namespace quillet {

// --- Split view ------------------------------------------------------------------------------------

HeadlessSplitView::HeadlessSplitView(double width, double height, double leftWidth, double dividerThickness)
    : frame_{0, 0, width, height}, thickness_(dividerThickness) {
    panes_[0] = Rect{0, 0, leftWidth, height};
    panes_[1] = Rect{leftWidth + dividerThickness, 0, width - leftWidth - dividerThickness, height};
}

void HeadlessSplitView::setSubviewFrame(std::size_t index, Rect frame) {
    panes_[index] = frame;
}

void HeadlessSplitView::setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) {
    if (dividerIndex != 0) return;
    const double w = frame_.width;
    double low = 0;
    double high = w - thickness_;
    bool canCollapse[2] = {false, false};
    if (delegate_) {
        low = delegate_->splitViewConstrainMinCoordinateOfSubviewAt(*this, position, 0);
        high = delegate_->splitViewConstrainMaxCoordinateOfSubviewAt(*this, position, 0);
        canCollapse[0] = delegate_->splitViewCanCollapseSubview(*this, 0);
        canCollapse[1] = delegate_->splitViewCanCollapseSubview(*this, 1);
    }
    collapsed_[0] = collapsed_[1] = false;
    if (position < low) {
        // The left pane's minimum width is the lowest position.
        if (canCollapse[0] && position < low * 0.5) {
            collapsed_[0] = true;
        } else {
            position = low;
        }
    } else if (position > high) {
        // The right pane's minimum width is what the highest position leaves it.
        const double rightMin = w - high - thickness_;
        const double right = w - position - thickness_;
        if (canCollapse[1] && right < rightMin * 0.5) {
            collapsed_[1] = true;
        } else {
            position = high;
        }
    }
    const double h = frame_.height;
    if (collapsed_[0]) {
        panes_[0] = Rect{0, 0, 0, h};
        panes_[1] = Rect{thickness_, 0, w - thickness_, h};
    } else if (collapsed_[1]) {
        panes_[0] = Rect{0, 0, w - thickness_, h};
        panes_[1] = Rect{w, 0, 0, h};
    } else {
        panes_[0] = Rect{0, 0, position, h};
        panes_[1] = Rect{position + thickness_, 0, w - position - thickness_, h};
    }
}

void HeadlessSplitView::adjustSubviews() {
    ++adjustCalls;
    const double w = frame_.width;
    const double h = frame_.height;
    const double available = std::max(0.0, w - thickness_);
    double left = panes_[0].width;
    double right = panes_[1].width;
    if (collapsed_[0]) {
        left = 0;
    } else if (collapsed_[1]) {
        left = available;
    } else if (left + right != available) {
        const double total = left + right;
        left = total > 0 ? available * left / total : available * 0.5;
    }
    panes_[0] = Rect{0, 0, left, h};
    panes_[1] = Rect{left + thickness_, 0, available - left, h};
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
