#pragma once

// The delegate of a split view with two panes side by side: a minimum and a maximum width for
// each pane, the rule by which a change of the split view's width is shared between them, which
// pane may collapse, and commands that collapse or expand a pane.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/window/WindowViews.h"

namespace quillet {

class SplitViewLayout : public SplitViewDelegate {
  public:
    // How a change of the split view's width is shared; other values change no width.
    enum GrowingRule : std::int32_t { kRightPaneGrows = 0, kLeftPaneGrows = 1, kBothPanesGrow = 2 };

    using ObserverId = std::uint64_t;

    // Sets the values used until the owner chooses its own, and starts clamping.
    void setUp();
    bool awaked() const { return awaked_; }

    std::int32_t minHSizeLeft() const { return minHSizeLeft_; }
    void setMinHSizeLeft(std::int32_t v) { minHSizeLeft_ = v; }
    std::int32_t maxHSizeLeft() const { return maxHSizeLeft_; }
    void setMaxHSizeLeft(std::int32_t v) { maxHSizeLeft_ = v; }
    std::int32_t minHSizeRight() const { return minHSizeRight_; }
    void setMinHSizeRight(std::int32_t v) { minHSizeRight_ = v; }
    std::int32_t maxHSizeRight() const { return maxHSizeRight_; }
    void setMaxHSizeRight(std::int32_t v) { maxHSizeRight_ = v; }
    std::int32_t growingRule() const { return growingRule_; }
    void setGrowingRule(std::int32_t v) { growingRule_ = v; }
    bool canCollapseLeft() const { return canCollapseLeft_; }
    void setCanCollapseLeft(bool v) { canCollapseLeft_ = v; }
    bool canCollapseRight() const { return canCollapseRight_; }
    void setCanCollapseRight(bool v) { canCollapseRight_ = v; }

    // --- What the split view asks
    double splitViewConstrainMinCoordinateOfSubviewAt(SplitView& splitView, double proposed,
                                                      std::size_t dividerIndex) override;
    double splitViewConstrainMaxCoordinateOfSubviewAt(SplitView& splitView, double proposed,
                                                      std::size_t dividerIndex) override;
    void splitViewResizeSubviewsWithOldSize(SplitView& splitView, double oldWidth, double oldHeight) override;
    bool splitViewCanCollapseSubview(SplitView& splitView, std::size_t subviewIndex) override;
    // Tells the observers (the split view's did-resize-subviews notification).
    void splitViewDidResizeSubviews(SplitView& splitView) override;

    // Observers of divider moves; removed by id.
    ObserverId addDidResizeSubviewsObserver(std::function<void()> observer);
    void removeDidResizeSubviewsObserver(ObserverId id);

    // --- Clamps (pass the value through until setUp)
    double leftFrameInsideLimits(SplitView& splitView, double width) const;
    double rightFrameInsideLimits(SplitView& splitView, double width) const;

    // --- Commands; each moves divider 0
    bool collapseLeftView(SplitView& splitView);
    bool expandToMinLeftView(SplitView& splitView);
    bool toggleCollapseLeftView(SplitView& splitView);
    // These return the right pane's width before the divider moved; the variants with a
    // previous frame store the split view's frame after the move in it.
    double expandToMinRightView(SplitView& splitView);
    double expandToMinRightViewSplitViewPreviousFrame(SplitView& splitView, Rect& previousFrame);
    double collapseRightViewSplitViewPreviousFrame(SplitView& splitView, Rect& previousFrame);
    bool toggleCollapseExpandRightView(SplitView& splitView);
    // Expands the right pane to `width` (plus half the split view's growth since `previousFrame`
    // under the shared rule), within the limits; returns the width used.
    double expandRightViewToValSplitViewPreviousFrame(SplitView& splitView, double width,
                                                      Rect& previousFrame);
    double toggleCollapseExpandRightViewToValSplitViewPreviousFrame(SplitView& splitView, double width,
                                                                    Rect& previousFrame);

  private:
    static double clamp(double v, std::int32_t min, std::int32_t max);

    bool awaked_ = false;
    bool canCollapseLeft_ = false;
    bool canCollapseRight_ = false;
    std::int32_t minHSizeLeft_ = 0;
    std::int32_t maxHSizeLeft_ = 0;
    std::int32_t minHSizeRight_ = 0;
    std::int32_t maxHSizeRight_ = 0;
    std::int32_t growingRule_ = 0;
    std::vector<std::pair<ObserverId, std::function<void()>>> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace quillet
