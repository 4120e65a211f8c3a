/*
 * Checks how SplitViewLayout sizes the two panes of a split view, with no real window involved.
 * Some tests ask the delegate for its clamps and limits directly; others build a SplitFixture,
 * drag or resize its HeadlessSplitView, and read back the pane frames that result. The fixture's
 * divider is 1 point wide, so two open panes add up to the view's width less 1, and the expected
 * numbers rely on that. Limits count only after setUp() has run, so both helpers call it before
 * the delegate is put to use.
 */
#include "core/window/HeadlessWindowViews.h"
#include "core/window/SplitViewLayout.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// The limits the document window sets.
void configureAsDocumentWindow(SplitViewLayout& d) {
    d.setUp();
    d.setMinHSizeLeft(360);
    d.setMaxHSizeLeft(840);
    d.setMinHSizeRight(380);
    d.setMaxHSizeRight(9999);
    d.setGrowingRule(0);
    d.setCanCollapseLeft(false);
    d.setCanCollapseRight(false);
}

// With documentWindow false the layout keeps its defaults: pane widths from 200 to 99999, the
// shared growing rule 2, and both panes collapsible. The collapse tests need this, since the
// document window's settings forbid collapsing.
struct SplitFixture {
    explicit SplitFixture(double width, double leftWidth, bool documentWindow = true)
        : view(width, 600, leftWidth, 1) {
        if (documentWindow) {
            configureAsDocumentWindow(delegate);
        } else {
            delegate.setUp();
        }
        view.setDelegate(&delegate);
    }
    double left() const { return view.subviewFrame(0).width; }
    double right() const { return view.subviewFrame(1).width; }
    double rightX() const { return view.subviewFrame(1).x; }
    void resizeTo(double width) { view.setFrame({0, 0, width, 600}); }

    HeadlessSplitView view;
    SplitViewLayout delegate;
};

}  // namespace

TEST(SplitViewLayout, LoadingSetsTheDefaults) {
    SplitViewLayout d;
    EXPECT_FALSE(d.awaked());
    d.setUp();
    EXPECT_TRUE(d.awaked());
    EXPECT_EQ(d.minHSizeLeft(), 200);
    EXPECT_EQ(d.maxHSizeLeft(), 99999);
    EXPECT_EQ(d.minHSizeRight(), 200);
    EXPECT_EQ(d.maxHSizeRight(), 99999);
    EXPECT_EQ(d.growingRule(), 2);
    EXPECT_TRUE(d.canCollapseLeft());
    EXPECT_TRUE(d.canCollapseRight());
}

// A layout that is not loaded returns the proposed width even when limits were set: 10 stays 10
// although the left minimum is 360.
TEST(SplitViewLayout, ClampsPassValuesThroughUntilLoaded) {
    HeadlessSplitView view(1000, 600, 400);
    SplitViewLayout d;
    d.setMinHSizeLeft(360);
    d.setMaxHSizeLeft(840);
    d.setMinHSizeRight(380);
    d.setMaxHSizeRight(400);
    EXPECT_EQ(d.leftFrameInsideLimits(view, 10), 10);
    EXPECT_EQ(d.rightFrameInsideLimits(view, 5000), 5000);

    configureAsDocumentWindow(d);
    struct Case {
        double in, left, right;
    };
    for (const Case& c : {Case{10, 360, 380}, Case{360, 360, 380}, Case{500.5, 500.5, 500.5},
                          Case{840, 840, 840}, Case{841, 840, 841}, Case{20000, 840, 9999}}) {
        EXPECT_EQ(d.leftFrameInsideLimits(view, c.in), c.left) << c.in;
        EXPECT_EQ(d.rightFrameInsideLimits(view, c.in), c.right) << c.in;
    }
}

// The minimum is tested first and settles the result, with no second pass against the maximum: 400
// is below 500 and becomes 500, though the maximum is 300. A width that passes the minimum, such
// as 600, is cut to 300.
TEST(SplitViewLayout, MinimumAboveMaximumIsNotCorrected) {
    HeadlessSplitView view(1000, 600, 400);
    SplitViewLayout d;
    d.setUp();
    d.setMinHSizeLeft(500);
    d.setMaxHSizeLeft(300);
    EXPECT_EQ(d.leftFrameInsideLimits(view, 100), 500);
    EXPECT_EQ(d.leftFrameInsideLimits(view, 400), 500);
    EXPECT_EQ(d.leftFrameInsideLimits(view, 600), 300);
}

TEST(SplitViewLayout, DividerLimits) {
    struct Case {
        double width;
        std::size_t divider;
        double low, high;
    };
    // Divider 0 stays between the left minimum and the smaller of the left maximum and what the
    // right minimum leaves; other indexes use the other pane's values.
    for (const Case& c : {Case{1000, 0, 360, 619}, Case{2000, 0, 360, 840}, Case{1221, 0, 360, 840},
                          Case{1000, 1, 380, 639}, Case{20000, 1, 380, 9999}}) {
        SplitFixture f(c.width, 400);
        // The proposed coordinates 5 and 5000 do not shape the answer; the upper limit can even
        // exceed the proposal, as 9999 does. For width 1000 the high limit of divider 0 is 1000 -
        // 380 - 1 = 619, and at 1221 the same sum meets the left maximum of 840 exactly.
        EXPECT_EQ(f.delegate.splitViewConstrainMinCoordinateOfSubviewAt(f.view, 5, c.divider), c.low)
            << c.width;
        EXPECT_EQ(f.delegate.splitViewConstrainMaxCoordinateOfSubviewAt(f.view, 5000, c.divider), c.high)
            << c.width;
    }
}

TEST(SplitViewLayout, DraggingTheDividerStaysWithinTheLimits) {
    struct Case {
        double width, drag, left;
    };
    for (const Case& c :
         {Case{1000, 100, 360}, Case{1000, 500, 500}, Case{1000, 900, 619}, Case{2000, 1500, 840}}) {
        SplitFixture f(c.width, 400);
        f.view.dragDivider(c.drag);
        EXPECT_EQ(f.left(), c.left) << c.width << " " << c.drag;
        EXPECT_EQ(f.right(), c.width - c.left - 1);
        EXPECT_FALSE(f.view.isSubviewCollapsed(0));
        EXPECT_FALSE(f.view.isSubviewCollapsed(1));
    }
}

TEST(SplitViewLayout, GrowingRules) {
    struct Case {
        std::int32_t rule;
        double from, leftBefore, to, left, right;
    };
    // From 1000 to 900 under rule 2, half of the lost 100 would put the left pane at 350; its
    // minimum lifts that to 360, and the right pane gets 900 - 360 - 1 = 539. Under rule 0 at 700
    // the right minimum wins, leaving the left pane 319, below its own 360.
    const Case cases[] = {
        // The right pane takes the change; below both minimums the left pane gives way.
        {0, 1000, 400, 1100, 400, 699},
        {0, 1000, 400, 700, 319, 380},
        // The left pane takes the change, within its limits.
        {1, 1000, 400, 1100, 500, 599},
        {1, 1000, 400, 900, 360, 539},
        {1, 1000, 400, 2000, 840, 1159},
        // Shared equally while no limit is reached.
        {2, 1000, 400, 1100, 450, 649},
        {2, 1000, 400, 900, 360, 539},
    };
    for (const Case& c : cases) {
        SplitFixture f(c.from, c.leftBefore);
        f.delegate.setGrowingRule(c.rule);
        f.resizeTo(c.to);
        EXPECT_EQ(f.left(), c.left) << "rule " << c.rule << " to " << c.to;
        EXPECT_EQ(f.right(), c.right) << "rule " << c.rule << " to " << c.to;
        EXPECT_EQ(f.rightX(), c.left + 1);
        EXPECT_EQ(f.view.subviewFrame(0).height, 600);
        EXPECT_EQ(f.view.subviewFrame(1).height, 600);
    }
}

// Leaves the frames as the delegate set them.
class UnadjustedSplitView : public HeadlessSplitView {
  public:
    using HeadlessSplitView::HeadlessSplitView;
    void adjustSubviews() override { ++adjustCalls; }
};

TEST(SplitViewLayout, OtherGrowingRulesChangeNoWidth) {
    UnadjustedSplitView view(1000, 600, 400);
    SplitViewLayout d;
    configureAsDocumentWindow(d);
    d.setGrowingRule(7);
    view.setDelegate(&d);
    view.setFrame({0, 0, 1100, 650});
    // Both panes take the new height of 650 but keep the widths 400 and 599, so 100 points of the
    // new width stay uncovered.
    EXPECT_EQ(view.subviewFrame(0), (Rect{0, 0, 400, 650}));
    EXPECT_EQ(view.subviewFrame(1), (Rect{401, 0, 599, 650}));
    EXPECT_EQ(view.adjustCalls, 1);
}

TEST(SplitViewLayout, LayoutTakesTheHeightOfTheSplitView) {
    SplitFixture f(1000, 400);
    f.view.setFrame({0, 0, 1000, 638});
    EXPECT_EQ(f.view.subviewFrame(0).height, 638);
    EXPECT_EQ(f.view.subviewFrame(1).height, 638);
    EXPECT_EQ(f.left(), 400);
    EXPECT_GE(f.view.adjustCalls, 1);
}

// A collapsed pane gets no half of the growth under the shared rule: at 1200 the open pane has
// 1200 - 1 = 1199.
TEST(SplitViewLayout, CollapsedPaneGivesTheOtherTheWholeWidth) {
    SplitFixture f(1000, 400, false);
    Rect previous;
    f.delegate.collapseRightViewSplitViewPreviousFrame(f.view, previous);
    ASSERT_TRUE(f.view.isSubviewCollapsed(1));
    f.resizeTo(1200);
    EXPECT_EQ(f.left(), 1199);

    SplitFixture g(1000, 400, false);
    g.delegate.collapseLeftView(g.view);
    ASSERT_TRUE(g.view.isSubviewCollapsed(0));
    g.resizeTo(1200);
    EXPECT_EQ(g.right(), 1199);
}

TEST(SplitViewLayout, CanCollapseByPane) {
    SplitFixture f(1000, 400, false);
    f.delegate.setCanCollapseLeft(false);
    EXPECT_FALSE(f.delegate.splitViewCanCollapseSubview(f.view, 0));
    EXPECT_TRUE(f.delegate.splitViewCanCollapseSubview(f.view, 1));
}

TEST(SplitViewLayout, CollapseCommandsWhenCollapsingIsAllowed) {
    SplitFixture f(1000, 400, false);
    EXPECT_TRUE(f.delegate.collapseLeftView(f.view));
    EXPECT_TRUE(f.view.isSubviewCollapsed(0));
    EXPECT_TRUE(f.delegate.toggleCollapseLeftView(f.view));
    EXPECT_FALSE(f.view.isSubviewCollapsed(0));
    // Expanding goes to the pane's minimum, 200 by default, and not back to the 400 it had before.
    EXPECT_EQ(f.left(), 200);
    f.delegate.toggleCollapseLeftView(f.view);
    EXPECT_TRUE(f.view.isSubviewCollapsed(0));

    SplitFixture g(1000, 400, false);
    Rect previous;
    // The return value is the right pane's width before the collapse, 1000 - 400 - 1 = 599, while
    // previous receives the frame of the whole split view.
    EXPECT_EQ(g.delegate.collapseRightViewSplitViewPreviousFrame(g.view, previous), 599);
    EXPECT_TRUE(g.view.isSubviewCollapsed(1));
    EXPECT_EQ(previous, (Rect{0, 0, 1000, 600}));
    // Expanding returns the width the pane had while collapsed.
    EXPECT_EQ(g.delegate.expandToMinRightView(g.view), 0);
    EXPECT_FALSE(g.view.isSubviewCollapsed(1));
    EXPECT_EQ(g.right(), 200);
    EXPECT_TRUE(g.delegate.toggleCollapseExpandRightView(g.view));
    EXPECT_TRUE(g.view.isSubviewCollapsed(1));
    g.delegate.toggleCollapseExpandRightView(g.view);
    EXPECT_FALSE(g.view.isSubviewCollapsed(1));
}

TEST(SplitViewLayout, CollapsingNotAllowedHoldsThePaneAtItsMinimum) {
    SplitFixture f(1000, 500);
    f.delegate.collapseLeftView(f.view);
    EXPECT_FALSE(f.view.isSubviewCollapsed(0));
    EXPECT_EQ(f.left(), 360);

    Rect previous;
    f.delegate.collapseRightViewSplitViewPreviousFrame(f.view, previous);
    EXPECT_FALSE(f.view.isSubviewCollapsed(1));
    EXPECT_EQ(f.right(), 380);
}

TEST(SplitViewLayout, ExpandRightPaneToARequestedWidth) {
    struct Case {
        std::int32_t rule;
        double width, requested, previousWidth, used, left;
    };
    const Case cases[] = {
        {0, 1000, 450, 1000, 450, 550},
        // Under the shared rule the pane also gets half the growth since the frame was kept.
        {2, 1100, 450, 1000, 500, 600},
        // Within the right limits (the divider's own limit then holds it one point further)...
        {0, 1000, 100, 1000, 380, 619},
        // ...and leaving the left pane its minimum.
        {0, 1000, 700, 1000, 639, 361},
    };
    for (const Case& c : cases) {
        SplitFixture f(c.width, 400);
        f.delegate.setGrowingRule(c.rule);
        Rect previous{0, 0, c.previousWidth, 600};
        // The divider is placed at the view's width less the used width, so its own point comes
        // out of the right pane: 450 used gives left 550 and right 449. In the shared case the
        // used width is 450 + (1100 - 1000) / 2 = 500. The current frame is written to previous,
        // ready for a later call.
        EXPECT_EQ(f.delegate.expandRightViewToValSplitViewPreviousFrame(f.view, c.requested, previous),
                  c.used)
            << c.requested;
        EXPECT_EQ(f.left(), c.left);
        EXPECT_EQ(previous, (Rect{0, 0, c.width, 600}));
    }
}

TEST(SplitViewLayout, ToggleRightPaneToAWidth) {
    SplitFixture f(1000, 400, false);
    Rect previous{0, 0, 1000, 600};
    // The collapse stores the view's frame in previous and the expansion measures growth from it.
    // The width has not changed in between, so 300 gains nothing and the divider goes to 1000 -
    // 300 = 700.
    EXPECT_EQ(f.delegate.toggleCollapseExpandRightViewToValSplitViewPreviousFrame(f.view, 300, previous),
              599);
    EXPECT_TRUE(f.view.isSubviewCollapsed(1));
    // Shared rule, same width as when the frame was stored: the requested width.
    EXPECT_EQ(f.delegate.toggleCollapseExpandRightViewToValSplitViewPreviousFrame(f.view, 300, previous),
              300);
    EXPECT_FALSE(f.view.isSubviewCollapsed(1));
    EXPECT_EQ(f.left(), 700);
}

TEST(SplitViewLayout, DividerDragsReachTheObservers) {
    SplitFixture f(1000, 400);
    int heard = 0;
    auto id = f.delegate.addDidResizeSubviewsObserver([&] { ++heard; });
    f.view.dragDivider(450);
    f.resizeTo(1200);  // a change of the window's size is no drag
    EXPECT_EQ(heard, 1);
    f.delegate.removeDidResizeSubviewsObserver(id);
    // At width 1200 the limits are 360 and 819, so 460 does move the divider and the unchanged
    // count is due to the removal alone.
    f.view.dragDivider(460);
    EXPECT_EQ(heard, 1);
}
