#pragma once

// The logic of a document window: the set-up once its views exist (stored layout, observers,
// search-information bar), the reactions to selection changes and edits, the information panel,
// and the layout the document stores when it is saved. The desktop window owns one, gives it its
// views, and calls setUpWindow() once they are in place.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/storage/DocumentWindow.h"
#include "core/value/Color.h"
#include "core/value/Value.h"
#include "core/window/DocumentTableColumns.h"
#include "core/window/NoteTableController.h"
#include "core/window/SplitViewLayout.h"
#include "core/window/WindowViews.h"

namespace quillet {

class DocumentSession;
class FilterWindow;
class NoteEditor;

// The window's parts. The first four are required; an absent optional part makes the steps
// that need it do nothing.
struct DocumentWindowViews {
    WindowFrameView& window;
    SplitView& splitView;
    TableColumns& tableColumns;
    SegmentedControl& columnVisibilityToolbarControl;
    FocusTarget* toolbarSearchField = nullptr;
    Panel* infoWindow = nullptr;
    ScrollView* noteScrollView = nullptr;
    ScrollView* leftListView = nullptr;
    ScrollView* categoryScrollView = nullptr;
    // The search-information bar and the find facility (given to the document's filter).
    FilterWindow* filterWindow = nullptr;
    WindowCategoryMenus* categoryMenus = nullptr;
    // The title field and editor; null keeps the document's headless one.
    NoteEditor* noteEditor = nullptr;
    // Redraws the selected note's category label.
    std::function<void()> categoryViewNeedsDisplay;
};

class DocumentWindowController : public DocumentWindow {
  public:
    // The split-view limits the document window sets.
    static constexpr std::int32_t kMinLeftWidth = 360;
    static constexpr std::int32_t kMaxLeftWidth = 840;
    static constexpr std::int32_t kMinRightWidth = 380;
    static constexpr std::int32_t kMaxRightWidth = 9999;
    static constexpr double kEditorLineScroll = 12;

    // Connects to the document (it then asks this window for its layout when saved). The split
    // view's delegate is loaded here; the split view should be given splitViewDelegate(). The
    // document and the views must outlive the controller.
    DocumentWindowController(DocumentSession& document, DocumentWindowViews views);
    // Releases the observers and disconnects from the document.
    ~DocumentWindowController() override;
    DocumentWindowController(const DocumentWindowController&) = delete;
    DocumentWindowController& operator=(const DocumentWindowController&) = delete;

    static constexpr std::string_view windowLayoutName() { return "Document"; }

    DocumentSession& document() const { return document_; }
    SplitViewLayout& splitViewDelegate() { return splitLayout_; }
    DocumentTableColumns& tableColumns() { return columns_; }
    NoteTableController& tableDelegate() { return tableDelegate_; }

    // The set-up once the window's views exist: editor options, a category, split-view limits,
    // menus, the stored layout, observers, no unsaved changes, focus to the search field (after
    // this event), sort prototypes, the search-information bar hidden.
    void setUpWindow();
    // Applies the pane frames an older file stored, when it stored them.
    void AdjustWindowObjectSize();
    // Scrolls the editor to its end.
    void scrollToBottom();
    // The ruler follows documentShowRule for a single editable note and hides for a locked one.
    void selectedNoteChanged();
    // The selected note's text was edited: an edit, and the first selected note's modification
    // date is now.
    void theNoteHasChanged();
    // The title of `note` was edited: a change of the note like one of its text, so its
    // modification date moves too.
    void noteTitleHasChanged(Record& note);
    // The user moved the split view's divider: an edit.
    void splitViewResized();
    void focusSearchField();
    // Shows the information panel (centred when it was not visible) as the key window.
    void openInfoWindow();
    // The information panel hides while the window is not the main one and comes back with it.
    void windowDidBecomeMain();
    void windowDidResignMain();

    // The current frames become those the stored ones stand for: until the window or a pane
    // changes from here, a save writes the rectangles that were read, unchanged. Set-up does this
    // itself; the desktop window calls it once more when it has first been shown and laid out
    // (the window manager may have placed it), before the user can move anything.
    void layoutSettled();

    // The colour of the date columns' text: dark gray.
    static constexpr Color kDateColumnColor{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};

    // The user's ruler choice for this window (a number 0 or 1; none counts as off).
    std::optional<std::int64_t> documentShowRule;
    bool infoWindowWasVisible = false;

    // --- The layout a save stores
    Rect windowFrame() const override;
    Rect splitLeftFrame() const override;
    Rect splitRightFrame() const override;
    ListPtr getColumnSize() const override;
    ListPtr getColumnVisibility() const override;
    void scrollCategoryViewToBottom() override;
    void scrollListViewToBottom() override;

  private:
    // A rectangle as it was read, and what the view showed once it was applied.
    struct KeptRect {
        Rect stored;
        Rect shown;
    };
    void applyWindowFrame(Rect stored);
    void releaseObservers();

    DocumentSession& document_;
    DocumentWindowViews views_;
    SplitViewLayout splitLayout_;
    DocumentTableColumns columns_;
    NoteTableController tableDelegate_;
    std::optional<KeptRect> keptWindowFrame_;
    std::optional<KeptRect> keptPaneFrames_[2];
    // What the document used before this window gave it its own.
    NoteEditor* previousEditor_ = nullptr;
    FilterWindow* previousFilterWindow_ = nullptr;
    SplitViewLayout::ObserverId splitObserver_ = 0;
    bool observingColorPanel_ = false;
    bool observingSortCompare_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
