#pragma once

// The document window's widgets as the window logic sees them (window/WindowViews.h).

#include <QPointer>
#include <QSplitter>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/window/FrameGeometry.h"
#include "core/window/WindowViews.h"

class QAbstractScrollArea;
class QHeaderView;
class QToolButton;
class QWidget;

namespace quillet::gui {

Rect rectFromQRect(const QRect& r);

// The top-level window: its outer frame, and the screens.
class WidgetWindowFrame : public WindowFrameView {
  public:
    explicit WidgetWindowFrame(QWidget* window);
    ~WidgetWindowFrame() override;
    Rect frame() const override;
    void setFrame(Rect frame) override;
    Rect primaryScreenFrame() const override;
    std::vector<Rect> availableScreenFrames() const override;
    // The window system's frame is known only once the window is shown: a frame set before is
    // applied again then, so that the outer frame is the one asked for.
    void windowShown();
    // The window manager's decorations arrived after the frame was set and the window was
    // brought back to the outer frame asked for: what it shows now is that frame.
    std::function<void()> onPlaced;

  private:
    void apply(Rect frame);
    void followMargins();
    QPointer<QWidget> window_;
    std::optional<Rect> beforeShown_;
    FramePlacement placement_;
    std::optional<QSize> resizing_;
    std::unique_ptr<QObject> watcher_;
};

// The split view: the note table's pane on the left, the editor's on the right. The delegate
// lays the panes out when the split view changes size and hears of divider drags.
class SplitterView : public QSplitter, public SplitView {
  public:
    explicit SplitterView(QWidget* parent = nullptr);
    void setSplitDelegate(SplitViewDelegate* delegate) { delegate_ = delegate; }

    Rect frame() const override;
    std::size_t subviewCount() const override { return static_cast<std::size_t>(count()); }
    Rect subviewFrame(std::size_t index) const override;
    void setSubviewFrame(std::size_t index, Rect frame) override;
    double dividerThickness() const override { return handleWidth(); }
    bool isSubviewCollapsed(std::size_t index) const override;
    void setPositionOfDividerAtIndex(double position, std::size_t dividerIndex) override;
    void adjustSubviews() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The pane widths as asked for; the widgets take them at the next layout.
    QList<int> widths() const;
    SplitViewDelegate* delegate_ = nullptr;
    QList<int> pending_;
    bool laying_ = false;
};

// The note table's columns on its header. Identifiers are given in logical column order.
class HeaderColumnsView : public TableColumns {
  public:
    HeaderColumnsView(QHeaderView* header, std::vector<std::string> identifiers);
    std::vector<std::string> columnIdentifiers() const override;
    bool hasColumn(std::string_view identifier) const override { return logical(identifier) >= 0; }
    double columnWidth(std::string_view identifier) const override;
    void setColumnWidth(std::string_view identifier, double width) override;
    bool isColumnHidden(std::string_view identifier) const override;
    void setColumnHidden(std::string_view identifier, bool hidden) override;

    // Called when the user resized a column (not when a width or visibility was set here).
    std::function<void()> onUserResize;
    static constexpr int kMinimumWidth = 16;
    static constexpr int kMaximumWidth = 4000;

  private:
    int logical(std::string_view identifier) const;
    QPointer<QHeaderView> header_;
    std::vector<std::string> identifiers_;
    // The width last set or seen for each column: kept while hidden, and exact while the
    // section still shows it rounded.
    std::vector<double> widths_;
    bool setting_ = false;
};

// Three checkable buttons whose checked states are the segments.
class ColumnSwitchesView : public SegmentedControl {
  public:
    explicit ColumnSwitchesView(std::array<QToolButton*, 3> buttons) : buttons_(buttons) {}
    bool isSelectedForSegment(int segment) const override;
    void setSelectedForSegment(bool selected, int segment) override;
    // The window logic is setting a switch (not the user, by mouse, key or screen reader).
    bool isSettingSelection() const { return setting_; }

  private:
    std::array<QToolButton*, 3> buttons_;
    bool setting_ = false;
};

class WidgetFocusTarget : public FocusTarget {
  public:
    explicit WidgetFocusTarget(QWidget* widget) : widget_(widget) {}
    bool acceptsFocus() const override;
    void takeFocus() override;

  private:
    QPointer<QWidget> widget_;
};

// A scroll area, in the units of its scroll bars.
class ScrollAreaView : public ScrollView {
  public:
    explicit ScrollAreaView(QAbstractScrollArea* area) : area_(area) {}
    bool documentViewIsFlipped() const override { return true; }
    Rect documentViewFrame() const override;
    Rect contentViewBounds() const override;
    void scrollPoint(double x, double y) override;
    void setLineScroll(double points) override;

  private:
    QPointer<QAbstractScrollArea> area_;
};

}  // namespace quillet::gui
