#pragma once

// The views of a document window as the window logic sees them: a few operations each, which
// the desktop window implements over its widgets. The headless implementations, which keep the
// same state in memory for the tests and for tools, are in window/HeadlessWindowViews.h.
//
// Coordinates: pane frames are in the split view's own coordinates with the origin at its
// top-left corner and y growing downwards (the macOS split view is flipped too, so stored pane
// frames need no conversion). Window frames are screen coordinates, also top-left and y down;
// window/FrameGeometry.h converts the stored form.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Window.h"
#include "core/value/Value.h"

namespace quillet {

class SplitView;

// What a split view asks of its delegate while it lays out its panes.
class SplitViewDelegate {
  public:
    virtual ~SplitViewDelegate() = default;
    // The lowest and the highest position the divider at `dividerIndex` may take.
    virtual double splitViewConstrainMinCoordinateOfSubviewAt(SplitView& splitView, double proposed,
                                                              std::size_t dividerIndex) = 0;
    virtual double splitViewConstrainMaxCoordinateOfSubviewAt(SplitView& splitView, double proposed,
                                                              std::size_t dividerIndex) = 0;
    // Lays the panes out after the split view changed size.
    virtual void splitViewResizeSubviewsWithOldSize(SplitView& splitView, double oldWidth,
                                                    double oldHeight) = 0;
    virtual bool splitViewCanCollapseSubview(SplitView& splitView, std::size_t subviewIndex) = 0;
    // The user moved a divider (not sent for layout after a change of the window's size).
    virtual void splitViewDidResizeSubviews(SplitView& splitView) = 0;
};

// A split view with its panes side by side, pane 0 on the left.
class SplitView {
  public:
    virtual ~SplitView() = default;
    virtual Rect frame() const = 0;
    virtual std::size_t subviewCount() const = 0;
    virtual Rect subviewFrame(std::size_t index) const = 0;
    virtual void setSubviewFrame(std::size_t index, Rect frame) = 0;
    virtual double dividerThickness() const = 0;
    virtual bool isSubviewCollapsed(std::size_t index) const = 0;
    // Moves the divider; the delegate's limits apply, and a collapsible pane collapses when the
    // position would leave it narrower than half its minimum width.
    virtual void setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) = 0;
    // Makes the panes fill the split view again.
    virtual void adjustSubviews() = 0;
};

// Where the two panes of a split view go.
struct TwoPaneLayout {
    Rect left, right;
    bool leftCollapsed = false;
    bool rightCollapsed = false;
};

// The panes after divider 0 is put at `position` in a split view of `frame`: the delegate's
// limits hold the divider, and a pane the delegate lets collapse does so when it would be
// narrower than half its minimum width (the lowest position for the left pane, what the highest
// position leaves for the right one). Without a delegate the divider stays inside the view.
// A collapsed pane has no width; the other one fills the view but for the divider.
TwoPaneLayout placeDivider(SplitView& view, SplitViewDelegate* delegate, double position);
// The panes made to fill a split view of `frame` again: a collapsed pane stays collapsed, widths
// that add up keep, others are scaled in proportion. Both take the view's height.
TwoPaneLayout adjustPanes(Rect frame, double dividerThickness, const TwoPaneLayout& panes);

// The note table's columns, by identifier.
class TableColumns {
  public:
    virtual ~TableColumns() = default;
    // Every column, hidden ones included, in display order.
    virtual std::vector<std::string> columnIdentifiers() const = 0;
    virtual bool hasColumn(std::string_view identifier) const = 0;
    virtual double columnWidth(std::string_view identifier) const = 0;
    // The column keeps the width within its own minimum and maximum.
    virtual void setColumnWidth(std::string_view identifier, double width) = 0;
    virtual bool isColumnHidden(std::string_view identifier) const = 0;
    virtual void setColumnHidden(std::string_view identifier, bool hidden) = 0;
};

// A segmented control whose segments are selected independently.
class SegmentedControl {
  public:
    virtual ~SegmentedControl() = default;
    virtual bool isSelectedForSegment(int segment) const = 0;
    virtual void setSelectedForSegment(bool selected, int segment) = 0;
};

// The document window's frame and the screens it can be on.
class WindowFrameView {
  public:
    virtual ~WindowFrameView() = default;
    // The window's outer frame in screen coordinates.
    virtual Rect frame() const = 0;
    // Sets it at once (redisplayed, not animated).
    virtual void setFrame(Rect frame) = 0;
    // The full frame of the primary screen, whose bottom-left corner is the origin of stored
    // window frames.
    virtual Rect primaryScreenFrame() const = 0;
    // The parts of every screen a window may occupy (panels excluded).
    virtual std::vector<Rect> availableScreenFrames() const = 0;
};

// A scroll view around a document view.
class ScrollView {
  public:
    virtual ~ScrollView() = default;
    // Whether the document view's coordinates run top-down.
    virtual bool documentViewIsFlipped() const = 0;
    virtual Rect documentViewFrame() const = 0;
    // The visible area (the content view's bounds).
    virtual Rect contentViewBounds() const = 0;
    // Scrolls so that the point of the document view is at the visible area's origin.
    virtual void scrollPoint(double x, double y) = 0;
    // How far one line step scrolls.
    virtual void setLineScroll(double points) = 0;
};

// Scrolls the view to the end of its document view.
void scrollViewToBottom(ScrollView& view);

// A control that can take the keyboard focus (the toolbar's search field).
class FocusTarget {
  public:
    virtual ~FocusTarget() = default;
    virtual bool acceptsFocus() const = 0;
    // Makes it the window's first responder.
    virtual void takeFocus() = 0;
};

// A panel that can also be taken off the screen (the document's information panel).
class Panel : public Window {
  public:
    // Hides the panel.
    virtual void orderOut() = 0;
};

// The category menus and the colour panel of the window's category panel.
class WindowCategoryMenus {
  public:
    virtual ~WindowCategoryMenus() = default;
    // Brings the category menus in step with the category list.
    virtual void syncCategorySubmenu() = 0;
    virtual void setUpCategorySubMenu() = 0;
    // Starts and stops following the colour panel's colour changes (colorChanged).
    virtual void startObservingColorPanel() = 0;
    virtual void stopObservingColorPanel() = 0;
};

}  // namespace quillet
