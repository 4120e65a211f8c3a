/*
 * Joins a document window's views to a DocumentSession for as long as the controller lives: the
 * constructor registers with the document, setUpWindow() applies the stored layout and starts the
 * observers, and the destructor stops them and disconnects. Changes of panes and columns go to
 * storeLayout(), which gathers the layout through the public getters and hands it to the document.
 * An applied rectangle is kept twice, as it was read and as the view showed it, so an untouched
 * window is stored with the values it came with. layoutSettled() has to run after the frames are
 * applied, because it records the second half.
 */
#include "core/window/DocumentWindowController.h"

#include "core/app/AppDefaults.h"
#include "core/model/DocumentSession.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/Records.h"
#include "core/window/EditorCommands.h"
#include "core/window/FrameGeometry.h"

namespace quillet {

namespace {

// A missing rectangle (or a value of another kind) reads as the all-zero one.
Rect rectForKey(const Record& layout, std::string_view key) {
    // asRect() gives a null pointer for a value that is no rectangle, so setUpWindow() can read an
    // incomplete layout without testing each key first.
    const Rect* r = layout.get(key).asRect();
    return r ? *r : Rect{};
}

// Rectangles with no area only come from keys a file lacked; the designed frame stays then.
bool hasArea(Rect r) {
    // Both sides have to be above zero: a rectangle of 0 by 500 fails, and so does one with a
    // negative width.
    return r.width > 0 && r.height > 0;
}

}  // namespace

// Members are initialised in the order the class declares them, so views_ is filled before
// columns_ takes its references from it. The initialisers have to name views_, because the
// parameter has been moved from by then. The callbacks that capture this need no guard: the
// members holding them end with the controller.
DocumentWindowController::DocumentWindowController(DocumentSession& document, DocumentWindowViews views)
    : document_(document),
      views_(std::move(views)),
      columns_(views_.tableColumns, views_.columnVisibilityToolbarControl, document.mainQueue(), document),
      tableDelegate_(document) {
    splitLayout_.setUp();
    tableDelegate_.categoryViewNeedsDisplay = views_.categoryViewNeedsDisplay;
    tableDelegate_.selectedNoteChanged = [this] { selectedNoteChanged(); };
    tableDelegate_.columnsResized = [this] { storeLayout(); };
    columns_.columnsChanged = [this] { storeLayout(); };
    document_.setWindow(this);
    if (views_.noteEditor) {
        // The editor in use is remembered before it is replaced; the destructor needs it to put it
        // back.
        previousEditor_ = &document_.noteEditor();
        document_.setNoteEditor(views_.noteEditor);
    }
    if (views_.filterWindow) {
        previousFilterWindow_ = document_.noteFilter.filterWindow;
        document_.noteFilter.filterWindow = views_.filterWindow;
    }
    // The order reads its comparison preference where the document reads its preferences.
    document_.noteSortOrder.setDefaults(&document_.userDefaults());
    // A keystroke in a long list shows what is found at once; the rest fills in.
    document_.noteFilter.completeSearchesLaterOn(&document_.mainQueue());
}

// The window, the editor and the filter window are given back only while the document still uses
// those of this controller; one that was set since then stays in place.
DocumentWindowController::~DocumentWindowController() {
    document_.noteFilter.completeSearchesLaterOn(nullptr);
    releaseObservers();
    if (document_.window() == this) {
        document_.setWindow(nullptr);
        // Without a window a save writes the stored layout as it was read again.
        document_.document().setWindowLayout(std::nullopt);
    }
    if (views_.noteEditor && &document_.noteEditor() == views_.noteEditor)
        document_.setNoteEditor(previousEditor_);
    if (views_.filterWindow && document_.noteFilter.filterWindow == views_.filterWindow) {
        document_.noteFilter.filterWindow = previousFilterWindow_;
    }
}

// Each id or flag is cleared once its observer is gone, so a second call does nothing. They also
// start out cleared, which lets the destructor call this when setUpWindow() never ran. An id of 0
// stands for no observer.
void DocumentWindowController::releaseObservers() {
    if (splitObserver_) splitLayout_.removeDidResizeSubviewsObserver(splitObserver_);
    splitObserver_ = 0;
    if (observingColorPanel_ && views_.categoryMenus) views_.categoryMenus->stopObservingColorPanel();
    observingColorPanel_ = false;
    if (observingSortCompare_) document_.noteSortOrder.stopObserving();
    observingSortCompare_ = false;
}

// --- Set-up ----------------------------------------------------------------------------------------

void DocumentWindowController::setUpWindow() {
    // Read before anything else, because the change mark is cleared further down and could not be
    // restored without it.
    const bool editedBeforeSetUp = document_.document().isDocumentEdited();
    UserDefaults& defaults = document_.userDefaults();
    NoteEditor& editor = document_.noteEditor();
    editor.setRulerVisible(defaults.boolForKey(prefs::kStartWithRuler));
    editor.setContinuousSpellCheckingEnabled(defaults.boolForKey(prefs::kStartWithSpelling));

    document_.addCategoryIfCategoryIsEmpty();

    SplitViewLayout& split = splitLayout_;
    split.setMinHSizeLeft(kMinLeftWidth);
    split.setMaxHSizeLeft(kMaxLeftWidth);
    split.setMinHSizeRight(kMinRightWidth);
    split.setMaxHSizeRight(kMaxRightWidth);
    split.setGrowingRule(SplitViewLayout::kRightPaneGrows);
    split.setCanCollapseLeft(false);
    split.setCanCollapseRight(false);

    if (views_.categoryMenus) views_.categoryMenus->syncCategorySubmenu();

    // A stored layout wins over the legacy window frame, which is used just when there is no
    // stored one. The window gets its frame before the panes, so they are placed inside a window
    // that already has its size.
    if (document_.document().storedLayout) {
        const Record& layout = *document_.document().storedLayout;
        document_.document().legacyWindowFrame = rectForKey(layout, key::windowFrame);
        applyWindowFrame(document_.document().legacyWindowFrame);
        document_.document().legacyLeftPaneFrame = rectForKey(layout, key::splitLeftFrame);
        if (hasArea(document_.document().legacyLeftPaneFrame)) {
            views_.splitView.setSubviewFrame(0, document_.document().legacyLeftPaneFrame);
            // The shown half stays all-zero until layoutSettled() fills it in. Up to then
            // splitLeftFrame() finds no match for a pane that has a size and returns its current
            // frame.
            keptPaneFrames_[0] = KeptRect{document_.document().legacyLeftPaneFrame, {}};
        }
        document_.document().legacyRightPaneFrame = rectForKey(layout, key::splitRightFrame);
        if (hasArea(document_.document().legacyRightPaneFrame) && views_.splitView.subviewCount() > 1) {
            views_.splitView.setSubviewFrame(1, document_.document().legacyRightPaneFrame);
            keptPaneFrames_[1] = KeptRect{document_.document().legacyRightPaneFrame, {}};
        }
        AdjustWindowObjectSize();
        columns_.applyColumnSize(layout.get(key::columnSizes));
        columns_.applyColumnVisibility(layout.get(key::columnVisibilities));
        // Where the document has legacy pane frames they are applied again here, so that they and
        // not the column changes have the last word on the pane sizes.
        AdjustWindowObjectSize();
        // A layout without this key leaves the sort order as it is.
        if (layout.contains(key::latestOrderedColumn)) {
            document_.document().latestOrderedColumn = layout.stringForKey(key::latestOrderedColumn);
            document_.document().latestOrderedColumnAscending =
                layout.boolForKey(key::latestOrderedColumnAscending);
            document_.noteSortOrder.orderByColumnWithIdentifierAscending(
                document_.document().latestOrderedColumn, document_.document().latestOrderedColumnAscending);
        }
    } else if (document_.document().hasLegacyWindowFrame) {
        applyWindowFrame(document_.document().legacyWindowFrame);
        AdjustWindowObjectSize();
    }

    // Added after the frames are applied, so that placing the panes above does not run
    // splitViewResized() and pass for a move of the divider.
    splitObserver_ = split.addDidResizeSubviewsObserver([this] { splitViewResized(); });
    if (views_.noteScrollView) views_.noteScrollView->setLineScroll(kEditorLineScroll);
    if (views_.categoryMenus) {
        views_.categoryMenus->startObservingColorPanel();
        observingColorPanel_ = true;
    }
    document_.noteSortOrder.startObserving(defaults);
    observingSortCompare_ = true;

    // Resizing panes and columns above is no edit of the document; edits it came with (recovered
    // from the journal) stay edits.
    document_.document().updateChangeCount(ChangeType::Cleared);
    if (editedBeforeSetUp) document_.document().updateChangeCount(ChangeType::Done);

    if (views_.categoryMenus) views_.categoryMenus->setUpCategorySubMenu();
    // The posted task may run after the controller is gone. The token in alive_ ends with it, the
    // weak pointer then locks to null, and the captured this is not touched.
    std::weak_ptr<int> alive = alive_;
    document_.mainQueue().post([this, alive] {
        if (alive.lock()) focusSearchField();
    });
    document_.noteSortOrder.assignSortPrototype();
    // The layout shows the search-information bar; it goes until a filter is set.
    document_.noteFilter.setPrevFilterInaction(true);
    document_.noteFilter.showSearchInfoView(false);

    // Comes last so that the frames recorded as shown are those left by all the steps above.
    layoutSettled();
}

// The window can end up away from the stored rectangle, for instance when that lies outside the
// available screens. The frame is therefore read back from the window and kept beside the stored
// one, which lets windowFrame() tell whether it has changed since. A rectangle without area
// changes nothing and keeps nothing.
void DocumentWindowController::applyWindowFrame(Rect stored) {
    if (!hasArea(stored)) return;
    WindowFrameView& window = views_.window;
    const std::vector<Rect> screens = window.availableScreenFrames();
    const Rect onScreen =
        moveFrameOntoScreens(storedFrameToScreen(stored, window.primaryScreenFrame()), screens);
    window.setFrame(onScreen);
    keptWindowFrame_ = KeptRect{stored, window.frame()};
}

// Works from the frames held by the document, not from the layout record. Without a left frame
// nothing happens, even if there is a right one, and the right frame also needs a second pane to
// go to.
void DocumentWindowController::AdjustWindowObjectSize() {
    if (!document_.document().hasLegacyLeftPaneFrame) return;
    if (hasArea(document_.document().legacyLeftPaneFrame)) {
        views_.splitView.setSubviewFrame(0, document_.document().legacyLeftPaneFrame);
        keptPaneFrames_[0] = KeptRect{document_.document().legacyLeftPaneFrame, {}};
    }
    if (document_.document().hasLegacyRightPaneFrame && hasArea(document_.document().legacyRightPaneFrame) &&
        views_.splitView.subviewCount() > 1) {
        views_.splitView.setSubviewFrame(1, document_.document().legacyRightPaneFrame);
        keptPaneFrames_[1] = KeptRect{document_.document().legacyRightPaneFrame, {}};
    }
}

// Only the shown halves are renewed; the stored ones stay as read. storeLayout() has to follow,
// because its getters compare against the new values and then return the rectangles that were
// read.
void DocumentWindowController::layoutSettled() {
    if (keptWindowFrame_) keptWindowFrame_->shown = views_.window.frame();
    for (std::size_t i = 0; i < 2; ++i) {
        if (keptPaneFrames_[i]) keptPaneFrames_[i]->shown = views_.splitView.subviewFrame(i);
    }
    storeLayout();
}

WindowLayout DocumentWindowController::currentLayout() const {
    return WindowLayout{windowFrame(), splitLeftFrame(), splitRightFrame(), getColumnSize(),
                        getColumnVisibility()};
}

void DocumentWindowController::storeLayout() {
    document_.document().setWindowLayout(currentLayout());
}

// --- Reactions -------------------------------------------------------------------------------------

void DocumentWindowController::scrollToBottom() {
    if (views_.noteScrollView) scrollViewToBottom(*views_.noteScrollView);
}

void DocumentWindowController::scrollCategoryViewToBottom() {
    if (views_.categoryScrollView) scrollViewToBottom(*views_.categoryScrollView);
}

void DocumentWindowController::scrollListViewToBottom() {
    if (views_.leftListView) scrollViewToBottom(*views_.leftListView);
}

void DocumentWindowController::selectedNoteChanged() {
    applyRulerRule(document_, documentShowRule);
}

void DocumentWindowController::noteTitleHasChanged(Record& note) {
    // The date is set before objectDidChange(), so that whatever reacts to the change already
    // finds the new one.
    note.set(key::modificationDate, Value::date(document_.now().seconds));
    document_.noteList.objectDidChange(note);
    document_.noteList.controlTextDidChange();
}

void DocumentWindowController::theNoteHasChanged() {
    // The document counts as edited even with no note selected, so this comes before the early
    // return.
    document_.document().updateChangeCount(ChangeType::Done);
    const RecordArray selected = document_.noteList.selectedObjects();
    if (selected.empty()) return;
    selected.front()->set(key::modificationDate, Value::date(document_.now().seconds));
    document_.noteList.objectDidChange(*selected.front());
}

void DocumentWindowController::splitViewResized() {
    storeLayout();
    document_.document().updateChangeCount(ChangeType::Done);
}

void DocumentWindowController::filterChanged() {
    SearchInfoBar* bar = views_.searchInfoBar;
    if (!bar) return;
    const NoteFilter& filter = document_.noteFilter;
    const bool shown = filter.searchInfoShown();
    // The split view gives up the bar's height when the bar appears and gets it back when it goes.
    // The height moves only on a switch between the two states; otherwise each further change of a
    // filter would shrink the split view again.
    if (shown != searchInfoBarShown_) {
        Rect f = bar->splitViewFrame();
        f.height += shown ? -NoteFilter::kSearchInfoBarHeight : NoteFilter::kSearchInfoBarHeight;
        bar->setSplitViewFrame(f);
        searchInfoBarShown_ = shown;
    }
    bar->setSearchInfoBar(shown, filter.usedFilterDisplay());
}

void DocumentWindowController::focusSearchField() {
    FocusTarget* field = views_.toolbarSearchField;
    if (field && field->acceptsFocus()) field->takeFocus();
}

void DocumentWindowController::openInfoWindow() {
    Panel* panel = views_.infoWindow;
    if (!panel) return;
    // A panel that is already open stays where the user has put it.
    if (!panel->isVisible()) panel->center();
    panel->makeKeyAndOrderFront();
}

// The flag tells windowDidBecomeMain() whether the panel was open at this moment, so a panel that
// was already closed is not brought up again.
void DocumentWindowController::windowDidResignMain() {
    Panel* panel = views_.infoWindow;
    if (panel && panel->isVisible()) {
        infoWindowWasVisible = true;
        panel->orderOut();
    } else {
        infoWindowWasVisible = false;
    }
}

void DocumentWindowController::windowDidBecomeMain() {
    if (infoWindowWasVisible && views_.infoWindow) views_.infoWindow->makeKeyAndOrderFront();
}

// --- Layout for a save -----------------------------------------------------------------------------

Rect DocumentWindowController::windowFrame() const {
    // The comparison below is exact, so the smallest move makes the current frame count. A window
    // that had to be shifted onto a screen when it opened is still stored as it was read until it
    // is moved or resized.
    const Rect current = views_.window.frame();
    // Unmoved since it was applied: the rectangle that was read, to the last bit.
    if (keptWindowFrame_ && keptWindowFrame_->shown == current) return keptWindowFrame_->stored;
    return screenFrameToStored(current, views_.window.primaryScreenFrame());
}

Rect DocumentWindowController::splitLeftFrame() const {
    const Rect current = views_.splitView.subviewFrame(0);
    if (keptPaneFrames_[0] && keptPaneFrames_[0]->shown == current) return keptPaneFrames_[0]->stored;
    return current;
}

Rect DocumentWindowController::splitRightFrame() const {
    // With no second pane the all-zero rectangle is stored. hasArea() turns it down when the
    // layout is read again, so no pane is shrunk to nothing.
    if (views_.splitView.subviewCount() < 2) return Rect{};
    const Rect current = views_.splitView.subviewFrame(1);
    if (keptPaneFrames_[1] && keptPaneFrames_[1]->shown == current) return keptPaneFrames_[1]->stored;
    return current;
}

ListPtr DocumentWindowController::getColumnSize() const {
    return columns_.getColumnSize();
}

ListPtr DocumentWindowController::getColumnVisibility() const {
    return columns_.getColumnVisibility();
}

}  // namespace quillet
