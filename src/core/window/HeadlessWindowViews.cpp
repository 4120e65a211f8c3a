/*
 * Implements the window's view interfaces on plain members. In the split view, divider moves and
 * adjustments get their layout from placeDivider or adjustPanes, and apply() stores it; resizing
 * goes through the delegate when there is one. Table columns are looked up by identifier, and the
 * segmented control keeps one flag per segment. Unknown identifiers and indexes out of range are
 * ignored on writing and give a neutral value on reading.
 */
#include "core/window/HeadlessWindowViews.h"

#include <algorithm>

namespace quillet {

HeadlessSplitView::HeadlessSplitView(double width, double height, double leftWidth, double dividerThickness)
    : frame_{0, 0, width, height}, thickness_(dividerThickness) {
    panes_[0] = Rect{0, 0, leftWidth, height};
    // The divider lies between the panes: a width of 1100 with 300 on the left and a divider of 1
    // puts the right pane at x 301, 799 wide.
    panes_[1] = Rect{leftWidth + dividerThickness, 0, width - leftWidth - dividerThickness, height};
}

void HeadlessSplitView::setSubviewFrame(std::size_t index, Rect frame) {
    if (index < 2) panes_[index] = frame;
}

void HeadlessSplitView::setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) {
    // Two panes have a single divider, index 0.
    if (dividerIndex != 0) return;
    apply(placeDivider(*this, delegate_, position));
}

void HeadlessSplitView::adjustSubviews() {
    // Also counts the calls setFrame makes when there is no delegate.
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
    // Stored before the delegate is called, so it reads the new size from frame() and gets the old
    // one as arguments.
    frame_ = frame;
    if (delegate_) {
        delegate_->splitViewResizeSubviewsWithOldSize(*this, old.width, old.height);
    } else {
        adjustSubviews();
    }
}

void HeadlessSplitView::dragDivider(double position) {
    setPositionOfDividerAtIndex(position, 0);
    // Told after the move, so the delegate finds the panes in their new places. Setting the
    // position directly does not send this notice.
    if (delegate_) delegate_->splitViewDidResizeSubviews(*this);
}

std::vector<std::string> HeadlessTableColumns::columnIdentifiers() const {
    std::vector<std::string> ids;
    ids.reserve(columns.size());
    for (const auto& c : columns) ids.push_back(c.identifier);
    return ids;
}

const HeadlessTableColumns::Column* HeadlessTableColumns::find(std::string_view identifier) const {
    for (const auto& c : columns) {
        // The first column wins if an identifier occurs twice. The pointer leads into `columns`
        // and must not be kept across changes to that vector.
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
    // std::clamp needs its lower bound not to exceed the upper one, so a maximum below the minimum
    // is raised to it: with minimum 50 and maximum 20, any width becomes 50.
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

bool HeadlessSegmentedControl::isSelectedForSegment(int segment) const {
    // The bounds are tested first, so the vector is never indexed outside its size; such a segment
    // reads as not selected.
    return segment >= 0 && static_cast<std::size_t>(segment) < selected.size() &&
           selected[static_cast<std::size_t>(segment)];
}

void HeadlessSegmentedControl::setSelectedForSegment(bool isSelected, int segment) {
    // Changes this segment alone; the others keep their state, so several can be selected at once.
    if (segment >= 0 && static_cast<std::size_t>(segment) < selected.size())
        selected[static_cast<std::size_t>(segment)] = isSelected;
}

}  // namespace quillet
