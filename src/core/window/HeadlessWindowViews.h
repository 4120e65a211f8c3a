#pragma once

// The views of a document window kept in memory: the same state as the desktop's widgets, and a
// record of what was asked of them, for the tests and for tools.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/window/WindowViews.h"

namespace quillet {

// Two panes in memory, laid out like the desktop's split view.
class HeadlessSplitView : public SplitView {
  public:
    // Width and height of the split view; the left pane gets `leftWidth`, the right the rest.
    HeadlessSplitView(double width, double height, double leftWidth, double dividerThickness = 1);

    void setDelegate(SplitViewDelegate* delegate) { delegate_ = delegate; }

    Rect frame() const override { return frame_; }
    std::size_t subviewCount() const override { return 2; }
    Rect subviewFrame(std::size_t index) const override { return index < 2 ? panes_[index] : Rect{}; }
    void setSubviewFrame(std::size_t index, Rect frame) override;
    double dividerThickness() const override { return thickness_; }
    bool isSubviewCollapsed(std::size_t index) const override { return index < 2 && collapsed_[index]; }
    void setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) override;
    // Keeps the left pane's width when it fits (the right pane takes the rest); widths that do
    // not add up to the split view are scaled in proportion.
    void adjustSubviews() override;

    // The window resized the split view: the delegate lays out the panes (without one, they are
    // adjusted).
    void setFrame(Rect frame);
    // The user drags the divider: moved as by setPositionOfDividerAtIndex, then the delegate hears
    // of it.
    void dragDivider(double position);

    int adjustCalls = 0;

  private:
    void apply(const TwoPaneLayout& layout);

    Rect frame_;
    double thickness_;
    Rect panes_[2];
    bool collapsed_[2] = {false, false};
    SplitViewDelegate* delegate_ = nullptr;
};

class HeadlessTableColumns : public TableColumns {
  public:
    struct Column {
        std::string identifier;
        double width = 100;
        double minWidth = 10;
        double maxWidth = 1000;
        bool hidden = false;
    };
    HeadlessTableColumns() = default;
    explicit HeadlessTableColumns(std::vector<Column> initial) : columns(std::move(initial)) {}

    std::vector<std::string> columnIdentifiers() const override;
    bool hasColumn(std::string_view identifier) const override { return find(identifier) != nullptr; }
    double columnWidth(std::string_view identifier) const override;
    void setColumnWidth(std::string_view identifier, double width) override;
    bool isColumnHidden(std::string_view identifier) const override;
    void setColumnHidden(std::string_view identifier, bool hidden) override;

    std::vector<Column> columns;

  private:
    const Column* find(std::string_view identifier) const;
    Column* find(std::string_view identifier);
};

class HeadlessSegmentedControl : public SegmentedControl {
  public:
    bool isSelectedForSegment(int segment) const override;
    void setSelectedForSegment(bool selected, int segment) override;
    std::vector<bool> selected = {true, true, true};
};

class HeadlessWindowFrame : public WindowFrameView {
  public:
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame) override {
        frame_ = frame;
        ++setFrameCalls;
    }
    Rect primaryScreenFrame() const override { return screens.empty() ? Rect{} : screens.front(); }
    std::vector<Rect> availableScreenFrames() const override { return screens; }

    // Moves the window as its user would, without counting a call.
    void userSetFrame(Rect frame) { frame_ = frame; }

    std::vector<Rect> screens = {{0, 0, 1920, 1080}};
    int setFrameCalls = 0;

  private:
    Rect frame_{100, 100, 1100, 700};
};

class HeadlessScrollView : public ScrollView {
  public:
    bool documentViewIsFlipped() const override { return flipped; }
    Rect documentViewFrame() const override { return document; }
    Rect contentViewBounds() const override { return visible; }
    void scrollPoint(double x, double y) override { scrolledTo = Rect{x, y, 0, 0}; }
    void setLineScroll(double points) override { lineScroll = points; }

    bool flipped = true;
    Rect document{0, 0, 400, 2000};
    Rect visible{0, 0, 400, 300};
    std::optional<Rect> scrolledTo;  // origin only
    std::optional<double> lineScroll;
};

class HeadlessFocusTarget : public FocusTarget {
  public:
    bool acceptsFocus() const override { return accepts; }
    void takeFocus() override { ++focusCalls; }
    bool accepts = true;
    int focusCalls = 0;
};

class HeadlessPanel : public Panel {
  public:
    bool isVisible() const override { return visible; }
    void center() override { ++centerCalls; }
    void makeKeyAndOrderFront() override {
        visible = true;
        ++orderFrontCalls;
    }
    void orderOut() override { visible = false; }

    bool visible = false;
    int centerCalls = 0;
    int orderFrontCalls = 0;
};

}  // namespace quillet
