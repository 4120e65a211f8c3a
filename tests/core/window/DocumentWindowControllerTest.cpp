/*
 * Checks a document window from set-up to saving, with headless views in place of desktop ones.
 * The recording views append what is asked of them to one shared log, so a test can compare the
 * exact order of steps. A typical test reads a file built in memory, opens the window, acts on it,
 * then saves and decodes the bytes to see the stored layout. Stored window frames count y from the
 * bottom of a 1080-point screen and the window from the top, so frames are converted both ways.
 * Focus for the search field waits on the main queue until it is drained.
 */
#include "core/window/DocumentWindowController.h"
#include "core/window/HeadlessWindowViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/filter/NoteFilter.h"
#include "core/format/KeyedArchive.h"
#include "tests/core/model/NoteCommandsTestSupport.h"

using namespace quillet;
using quillet::testing::DocumentWithServices;

namespace {

using Log = std::vector<std::string>;

// Shortens the six decimals of std::to_string: trailing zeros go first, then a bare point, so
// 100.000000 becomes 100 and 130.250000 becomes 130.25. The point stops the first step from eating
// the zeros of 100.
std::string describe(Rect r) {
    auto n = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    return n(r.x) + "," + n(r.y) + "," + n(r.width) + "," + n(r.height);
}

// Headless views that write what is asked of them into one log, so that the order of the set-up
// shows.
class RecordingEditor : public HeadlessNoteEditor {
  public:
    explicit RecordingEditor(Log& l) : log(l) {}
    // The base flips the ruler first, so the log shows the new state.
    void toggleRuler() override {
        HeadlessNoteEditor::toggleRuler();
        log.push_back(std::string("ruler ") + (isRulerVisible() ? "on" : "off"));
    }
    void setContinuousSpellCheckingEnabled(bool enabled) override {
        HeadlessNoteEditor::setContinuousSpellCheckingEnabled(enabled);
        log.push_back(std::string("spelling ") + (enabled ? "on" : "off"));
    }
    Log& log;
};

// Rounds frames to whole points, as a desktop window does.
class RecordingWindow : public HeadlessWindowFrame {
  public:
    explicit RecordingWindow(Log& l) : log(l) {}
    void setFrame(Rect f) override {
        // std::round takes halves away from zero: a converted y of 1080 - 200.5 - 700 = 179.5
        // becomes 180.
        f = Rect{std::round(f.x), std::round(f.y), std::round(f.width), std::round(f.height)};
        HeadlessWindowFrame::setFrame(f);
        log.push_back("window " + describe(f));
    }
    Log& log;
};

class RecordingSplitView : public HeadlessSplitView {
  public:
    RecordingSplitView(Log& l, double width, double height, double left)
        : HeadlessSplitView(width, height, left), log(l) {}
    void setSubviewFrame(std::size_t i, Rect f) override {
        HeadlessSplitView::setSubviewFrame(i, f);
        log.push_back("pane " + std::to_string(i) + " " + describe(f));
    }
    Log& log;
};

class RecordingTable : public HeadlessTableColumns {
  public:
    explicit RecordingTable(Log& l)
        : HeadlessTableColumns({{"name", 200, 50, 1000, false},
                                {"category", 90, 40, 300, false},
                                {"creationDate", 140, 60, 400, false},
                                {"modificationDate", 140, 60, 400, false},
                                {"editable", 24, 16, 40, false}}),
          log(l) {}
    void setColumnWidth(std::string_view id, double w) override {
        HeadlessTableColumns::setColumnWidth(id, w);
        log.push_back("width " + std::string(id));
    }
    void setColumnHidden(std::string_view id, bool hidden) override {
        HeadlessTableColumns::setColumnHidden(id, hidden);
        log.push_back((hidden ? "hide " : "show ") + std::string(id));
    }
    Log& log;
};

class RecordingScrollView : public HeadlessScrollView {
  public:
    explicit RecordingScrollView(Log& l) : log(l) {}
    void setLineScroll(double points) override {
        HeadlessScrollView::setLineScroll(points);
        log.push_back("line scroll " + std::to_string(static_cast<int>(points)));
    }
    Log& log;
};

class RecordingFocus : public HeadlessFocusTarget {
  public:
    explicit RecordingFocus(Log& l) : log(l) {}
    void takeFocus() override {
        HeadlessFocusTarget::takeFocus();
        log.push_back("search focus");
    }
    Log& log;
};

// The search-information bar above the split view.
class RecordingFilterWindow : public FilterWindow {
  public:
    RecordingFilterWindow(Log& l, HeadlessSplitView& s) : log(l), split(s) {}
    Rect splitViewFrame() const override { return split.frame(); }
    void setSplitViewFrame(Rect f) override {
        // Logged before the frame is passed on, because the split view then lays out its panes and
        // they log their own lines.
        log.push_back("split height " + std::to_string(static_cast<int>(f.height)));
        split.setFrame(f);
    }
    void setSplitViewNeedsDisplay() override {}
    void setWindowNeedsDisplay() override {}
    void setSearchInfoBarHidden(bool hidden) override {
        barHidden = hidden;
        log.push_back(hidden ? "bar hidden" : "bar shown");
    }
    std::optional<std::size_t> actionPopupSelectedIndex() const override { return std::nullopt; }
    void selectActionPopupItem(std::size_t) override {}
    void focusNoteView() override {}
    void noteViewPerformFindPanelAction(std::int64_t) override {}
    Log& log;
    HeadlessSplitView& split;
    bool barHidden = false;
};

// Also writes down what the document looks like when the menus are built.
class RecordingMenus : public WindowCategoryMenus {
  public:
    RecordingMenus(Log& l, DocumentSession*& d) : log(l), doc(d) {}
    void syncCategorySubmenu() override {
        log.push_back("synk menus, categories " + std::to_string(doc->document().categories.size()));
    }
    void setUpCategorySubMenu() override {
        log.push_back(std::string("set up menus, ") +
                      (doc->document().isDocumentEdited() ? "edited" : "unchanged"));
    }
    void startObservingColorPanel() override { log.push_back("colour panel on"); }
    void stopObservingColorPanel() override { log.push_back("colour panel off"); }
    Log& log;
    // A reference to the fixture's pointer, not a copy: the pointer is still null when this
    // recorder is built, and one test later swaps the document.
    DocumentSession*& doc;
};

class SortLog : public ArrayControllerListener {
  public:
    SortLog(Log& l, ArrayController& c) : log(l), list(c) {}
    // Reads the first sort descriptor at the moment the rows move; a rearrangement without any
    // descriptor leaves no entry.
    void rowsRearranged(const ArrangedChange&) override {
        const auto& d = list.sortDescriptors();
        if (!d.empty()) log.push_back("ordered by " + d[0].key + (d[0].ascending ? " up" : " down"));
    }
    Log& log;
    ArrayController& list;
};

Value sizeEntry(const std::string& name, float size) {
    auto e = Record::make();
    e->set("name", Value::string(name));
    // Marked as a 32-bit real, the form in which the window itself produces sizes, so a layout
    // saved unchanged compares equal.
    e->set("size", Value::real(size, true));
    return Value::map(e);
}

Value hiddenEntry(const std::string& name, bool hidden) {
    auto e = Record::make();
    e->set("name", Value::string(name));
    e->set("hidden", Value::boolean(hidden));
    return Value::map(e);
}

RecordPtr storedLayout() {
    auto layout = Record::make();
    // The y of 200.5 counts from the bottom of the screen, and the fractions show whether rounding
    // for display leaks into the saved file.
    layout->set("windowFrame", Value::rect({100.25, 200.5, 1000, 700}));
    // The panes fill a 1000-point width: 400 on the left, 1 for the divider, 599 on the right.
    layout->set("splitLeftFrame", Value::rect({0, 0, 400, 650}));
    layout->set("splitRightFrame", Value::rect({401, 0, 599, 650}));
    layout->set("columnSizes",
                Value::list(ValueList::make(
                    {sizeEntry("name", 250.5f), sizeEntry("category", 90), sizeEntry("creationDate", 130.25f),
                     sizeEntry("modificationDate", 140), sizeEntry("editable", 24)})));
    layout->set(
        "columnVisibilities",
        Value::list(ValueList::make(
            {hiddenEntry("name", false), hiddenEntry("category", false), hiddenEntry("creationDate", false),
             hiddenEntry("modificationDate", false), hiddenEntry("editable", true)})));
    layout->set("latestOrderedColumn", Value::string("creationDate"));
    layout->set("latestOrderedColumnAscending", Value::boolean(true));
    // Not a key the window sets; it has to come through a save untouched.
    layout->set("futureKey", Value::integer(5));
    return layout;
}

Bytes currentFile(const RecordPtr& layout) {
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    auto note = [](const std::string& name, double created) {
        auto n = Record::make();
        n->set("name", Value::string(name));
        n->set("creationDate", Value::date(created));
        n->set("modificationDate", Value::date(created));
        n->set("isEditable", Value::boolean(true));
        n->set("cat_uniqueID", Value::integer(1));
        return Value::map(n);
    };
    // Stored with the later note first, so ascending order by creationDate must turn the two
    // round.
    root->set("contentArray", Value::list(ValueList::make({note("late", 500), note("early", 100)})));
    auto cat = Record::make();
    cat->set("cat_category", Value::string("Work"));
    cat->set("cat_uniqueID", Value::integer(1));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));
    if (layout) root->set("OSXPlatformDictionary", Value::map(layout));
    return encodeKeyedArchive(Value::map(root));
}

// Goes through real bytes: the document is encoded as for a save and decoded again, so the result
// holds what a file would hold. EXPECT is used because ASSERT works only in functions that return
// void.
RecordPtr savedLayout(const DocumentSession& doc) {
    Value root;
    std::string error;
    Bytes bytes = doc.document().dataOfType();
    EXPECT_TRUE(decodeKeyedArchive(bytes, root, error)) << error;
    return root.asMap()->get("OSXPlatformDictionary").asMap();
}

class WindowControllerTest : public DocumentWithServices {
  protected:
    void SetUp() override {
        DocumentWithServices::SetUp();
        // The menus recorder reads the document through this pointer, so it must be set before a
        // window opens.
        docPtr = doc.get();
        // Both are on, so that the set-up has a ruler step and a spelling step to log.
        defaults.setBool("StartWithRuler", true);
        defaults.setBool("StartWithSpelling", true);
    }
    // The controller goes while the document and the views it was given still exist.
    void TearDown() override { controller.reset(); }

    void read(const RecordPtr& layout) {
        Bytes bytes = currentFile(layout);
        // ASSERT leaves only this helper; the calling test goes on with whatever the document then
        // holds.
        ASSERT_TRUE(doc->document().readFromData(bytes));
    }

    // Hands over the fixture's own views, so a test can change them as a user would and read them
    // after any step.
    DocumentWindowViews views() {
        return DocumentWindowViews{.window = window,
                                   .splitView = split,
                                   .tableColumns = table,
                                   .columnVisibilityToolbarControl = control,
                                   .toolbarSearchField = &search,
                                   .infoWindow = &info,
                                   .noteScrollView = &noteScroll,
                                   .leftListView = &listScroll,
                                   .categoryScrollView = &categoryScroll,
                                   .filterWindow = &filterWindow,
                                   .categoryMenus = &menus,
                                   .noteEditor = &recordingEditor,
                                   .categoryViewNeedsDisplay = [this] { log.push_back("label redrawn"); }};
    }

    // The window is made and loaded as the desktop does it: the split view gets its delegate,
    // then the set-up runs.
    void open() {
        controller = std::make_unique<DocumentWindowController>(*doc, views());
        split.setDelegate(&controller->splitViewDelegate());
        controller->setUpWindow();
    }

    // First of the members, because the recorders below keep a reference to it.
    Log log;
    DocumentSession* docPtr = nullptr;
    RecordingEditor recordingEditor{log};
    RecordingWindow window{log};
    // 612 is the height while the search-information bar is showing; hiding the bar brings it to
    // 650.
    RecordingSplitView split{log, 1000, 612, 300};
    RecordingTable table{log};
    HeadlessSegmentedControl control;
    RecordingFocus search{log};
    HeadlessPanel info;
    RecordingScrollView noteScroll{log};
    HeadlessScrollView listScroll;
    HeadlessScrollView categoryScroll;
    RecordingFilterWindow filterWindow{log, split};
    RecordingMenus menus{log, docPtr};
    std::unique_ptr<DocumentWindowController> controller;
};

}  // namespace

TEST_F(WindowControllerTest, SetUpRunsInOrder) {
    read(storedLayout());
    // Attached after the file is read and before the window opens, so only the sorting done by the
    // set-up is logged. It lives on the stack and has to be taken off the list before the test
    // ends.
    SortLog sorted(log, doc->noteList);
    doc->noteList.addListener(&sorted);
    open();
    // The window frame comes before the panes, and the menus are set up once the layout and the
    // order are in place. Their entry says "unchanged", so no earlier step may mark the document
    // edited. Taking the bar away raises the split view from 612 to 650 points, and the panes are
    // laid out once more at the sizes they had.
    EXPECT_EQ(log, (Log{
                       "ruler on",
                       "spelling on",
                       "synk menus, categories 1",
                       // stored frame: 100.25, 200.5 from the bottom of a 1080-point screen
                       "window 100,180,1000,700",
                       "pane 0 0,0,400,650",
                       "pane 1 401,0,599,650",
                       "width name",
                       "width category",
                       "width creationDate",
                       "width modificationDate",
                       "width editable",
                       "show name",
                       "show category",
                       "show creationDate",
                       "show modificationDate",
                       "hide editable",
                       "ordered by creationDate up",
                       "line scroll 12",
                       "colour panel on",
                       "set up menus, unchanged",
                       // the bar goes and its height returns to the split view, laid out again
                       "split height 650",
                       "pane 0 0,0,400,650",
                       "pane 1 401,0,599,650",
                       "bar hidden",
                   }));
    // Focus for the search field once the set-up has returned.
    log.clear();
    queue.drain();
    EXPECT_EQ(log, (Log{"search focus"}));
    doc->noteList.removeListener(&sorted);

    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_TRUE(filterWindow.barHidden);
    EXPECT_FALSE(doc->noteFilter.prevFilterInaction());
    EXPECT_TRUE(recordingEditor.isContinuousSpellCheckingEnabled());
    EXPECT_TRUE(doc->noteSortOrder.sortDescriptorPrototype("name").has_value());
    const SplitViewLayout& d = controller->splitViewDelegate();
    // Left minimum and maximum, right minimum and maximum, then the growing rule, compared as one
    // list so that a failure prints the five together. The stored panes of 400 and 599 lie within
    // these limits.
    EXPECT_EQ((std::vector<int>{d.minHSizeLeft(), d.maxHSizeLeft(), d.minHSizeRight(), d.maxHSizeRight(),
                                d.growingRule()}),
              (std::vector<int>{360, 840, 380, 9999, 0}));
    EXPECT_FALSE(d.canCollapseLeft());
    EXPECT_FALSE(d.canCollapseRight());
    // 130.25 is exact in 32 bits, so no rounding is expected.
    EXPECT_EQ(table.columnWidth("creationDate"), 130.25);
    EXPECT_TRUE(table.isColumnHidden("editable"));
    EXPECT_FALSE(control.isSelectedForSegment(0));
    // Sorting touches the arranged list only; the document keeps the order of the file.
    EXPECT_EQ(doc->document().notes[0]->stringForKey(key::name), "late");
    EXPECT_EQ(doc->noteList.arrangedObjects()[0]->stringForKey(key::name), "early");
}

TEST_F(WindowControllerTest, StoredLayoutIsStoredAgainUnchanged) {
    RecordPtr layout = storedLayout();
    read(layout);
    // Held as one value so that the whole record is compared at the end, futureKey and the
    // fractional frame included.
    const Value asRead = Value::map(doc->document().storedLayout);
    open();
    queue.drain();
    ASSERT_EQ(doc->window(), controller.get());
    RecordPtr saved = savedLayout(*doc);
    ASSERT_TRUE(saved);
    // The fractional window frame was shown rounded; unmoved, it is stored as it was read.
    EXPECT_EQ(saved->get("windowFrame"), Value::rect({100.25, 200.5, 1000, 700}));
    EXPECT_EQ(Value::map(saved), asRead);
}

TEST_F(WindowControllerTest, ChangedLayoutIsStoredFromTheWindow) {
    read(storedLayout());
    open();
    // Once its user moves it, the window is no longer where the file put it, so the stored frame
    // must be computed anew: 1080 - (100 + 650) = 330 from the bottom.
    window.userSetFrame({300, 100, 900, 650});
    split.dragDivider(450);
    table.setColumnHidden("editable", false);
    RecordPtr saved = savedLayout(*doc);
    EXPECT_EQ(saved->get("windowFrame"), Value::rect({300, 1080 - 750, 900, 650}));
    EXPECT_EQ(saved->get("splitLeftFrame"), Value::rect({0, 0, 450, 650}));
    // The divider takes 1 point: 1000 - 450 - 1 = 549.
    EXPECT_EQ(saved->get("splitRightFrame"), Value::rect({451, 0, 549, 650}));
    EXPECT_EQ(saved->get("columnVisibilities").asList()->items[4], hiddenEntry("editable", false));
    EXPECT_EQ(saved->get("futureKey"), Value::integer(5));
    // The divider drag is an edit.
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(WindowControllerTest, WindowSizeChangesAreNoEditButDividerDragsAre) {
    read(storedLayout());
    open();
    // The left pane keeps its 400 points, which leaves the right one 1200 - 400 - 1 = 799 instead
    // of 599.
    split.setFrame({0, 0, 1200, 650});
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_EQ(split.subviewFrame(0).width, 400);  // the right pane takes the change
    split.dragDivider(500);
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(WindowControllerTest, NewDocumentKeepsTheDesignedLayout) {
    open();
    queue.drain();
    // There is no stored frame, so the window is not told to move.
    EXPECT_EQ(window.setFrameCalls, 0);
    EXPECT_EQ(split.subviewFrame(0).width, 300);
    for (const auto& c : table.columns) EXPECT_FALSE(c.hidden);
    EXPECT_EQ(doc->document().categories.size(), 1u);  // a category was made
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_TRUE(filterWindow.barHidden);
    // No order is in force yet, though the columns already have their prototypes.
    EXPECT_TRUE(doc->noteList.sortDescriptors().empty());
    EXPECT_TRUE(doc->noteSortOrder.sortDescriptorPrototype("category").has_value());
    // Saved, it stores what the window shows, converted back.
    RecordPtr saved = savedLayout(*doc);
    // The designed frame starts 100 from the top and is 700 tall, so its lower edge is 1080 - 800
    // = 280 from the bottom.
    EXPECT_EQ(saved->get("windowFrame"), Value::rect({100, 1080 - 800, 1100, 700}));
    EXPECT_EQ(saved->get("splitLeftFrame"), Value::rect(split.subviewFrame(0)));
    EXPECT_EQ(saved->get("columnSizes").asList()->items.size(), 5u);
}

TEST_F(WindowControllerTest, OlderFilesApplyTheRectanglesTheirFlagsName) {
    struct Case {
        bool useTable, useNote;
        Log panes;
    };
    // The panes follow two separate flags: with neither set no pane is touched, and with only the
    // first set just the left one is.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"pane 0 0,0,420,612"}},
        {true, true, {"pane 0 0,0,420,612", "pane 1 421,0,579,612"}},
    };
    for (const Case& c : cases) {
        // The split view still points to the old controller's delegate. It is cleared before the
        // controller goes, or setFrame would call into a destroyed object. setFrame then brings
        // back the 612 points that the last case changed by hiding the bar.
        split.setDelegate(nullptr);
        controller.reset();
        split.setFrame({0, 0, 1000, 612});
        doc = std::make_unique<DocumentSession>(
            DocumentContext{queue, alerts, workspace, [] { return Date{1}; }});
        docPtr = doc.get();
        doc->setUserDefaults(&defaults);
        doc->document().hasLegacyWindowFrame = true;
        doc->document().legacyWindowFrame = {10, 20, 800, 600};
        doc->document().hasLegacyLeftPaneFrame = c.useTable;
        doc->document().legacyLeftPaneFrame = {0, 0, 420, 612};
        doc->document().hasLegacyRightPaneFrame = c.useNote;
        doc->document().legacyRightPaneFrame = {421, 0, 579, 612};
        // Drops anything the reset above wrote, so the log starts with the set-up of this case.
        log.clear();
        open();
        EXPECT_EQ(window.frame(), (Rect{10, 1080 - 620, 800, 600}));
        // What was applied between the window frame and the observers.
        auto from = std::find(log.begin(), log.end(), "window 10,460,800,600");
        auto to = std::find(log.begin(), log.end(), "line scroll 12");
        ASSERT_NE(from, log.end());
        ASSERT_NE(to, log.end());
        // The slice begins after the window line, which ASSERT_NE has shown to exist, so from + 1
        // is a valid start. A column or sorting step logged in between would also make this fail.
        EXPECT_EQ(Log(from + 1, to), c.panes) << c.useTable << c.useNote;
        EXPECT_FALSE(doc->document().isDocumentEdited());
    }
}

TEST_F(WindowControllerTest, MissingOrEmptyRectanglesKeepTheDesignedFrames) {
    RecordPtr layout = storedLayout();
    // Two ways of having no frame: the key is absent, or the rectangle is all zeros.
    layout->remove("windowFrame");
    layout->set("splitLeftFrame", Value::rect({}));
    read(layout);
    open();
    EXPECT_EQ(window.setFrameCalls, 0);
    EXPECT_EQ(doc->document().legacyWindowFrame, Rect{});
    // Saved, the window's own frame is stored rather than the empty one.
    RecordPtr saved = savedLayout(*doc);
    EXPECT_EQ(saved->get("windowFrame"), Value::rect({100, 1080 - 800, 1100, 700}));
}

TEST_F(WindowControllerTest, FrameOffEveryScreenIsMovedOntoOne) {
    RecordPtr layout = storedLayout();
    // On a second Mac screen far to the right.
    layout->set("windowFrame", Value::rect({5000, 200, 1000, 700}));
    read(layout);
    open();
    // x comes back from 5000 to 920, which puts the right edge at 920 + 1000 = 1920; y is
    // converted as usual, 1080 - 200 - 700 = 180.
    EXPECT_EQ(window.frame(), (Rect{920, 180, 1000, 700}));
    // Not moved by its user since: stored again as read.
    EXPECT_EQ(savedLayout(*doc)->get("windowFrame"), Value::rect({5000, 200, 1000, 700}));
}

TEST_F(WindowControllerTest, SavedOrderAndDirectionAreStoredAgain) {
    RecordPtr layout = storedLayout();
    layout->set("latestOrderedColumnAscending", Value::boolean(false));
    layout->set("latestOrderedColumn", Value::string("name"));
    read(layout);
    open();
    ASSERT_FALSE(doc->noteList.sortDescriptors().empty());
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].key, "name");
    EXPECT_FALSE(doc->noteList.sortDescriptors()[0].ascending);
    RecordPtr saved = savedLayout(*doc);
    EXPECT_EQ(saved->get("latestOrderedColumn"), Value::string("name"));
    // Descending order is stored by leaving the key out, so a missing key has to be read as false.
    EXPECT_FALSE(saved->contains("latestOrderedColumnAscending"));
}

TEST_F(WindowControllerTest, SortComparisonPreferenceReordersUntilTheWindowGoes) {
    RecordPtr layout = storedLayout();
    layout->set("latestOrderedColumn", Value::string("name"));
    read(layout);
    open();
    // The open window watches this preference and replaces the comparison in both the active order
    // and the column prototype, so the two stay in step.
    defaults.setInteger("tableSortCompare", 0);
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].comparison, textComparisonForPreference(0));
    EXPECT_EQ(doc->noteSortOrder.sortDescriptorPrototype("name")->comparison, textComparisonForPreference(0));
    defaults.setInteger("tableSortCompare", 1);
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].comparison, textComparisonForPreference(1));

    log.clear();
    // Destroying the controller takes down what the set-up put in place: the colour panel, the
    // window link, the editor, the filter window and the preference watch.
    controller.reset();
    EXPECT_EQ(log, (Log{"colour panel off"}));
    EXPECT_EQ(doc->window(), nullptr);
    EXPECT_EQ(&doc->noteEditor(), &editor);  // back to the one the document had
    EXPECT_EQ(doc->noteFilter.filterWindow, nullptr);
    defaults.setInteger("tableSortCompare", 0);
    // Still comparison 1: the change back to 0 no longer reaches the list.
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].comparison, textComparisonForPreference(1));
}

TEST_F(WindowControllerTest, RulerFollowsTheSelection) {
    enum Selection { OneEditable, OneLocked, Two };
    struct Case {
        bool rulerBefore;
        std::optional<std::int64_t> rule;
        Selection selection;
        bool rulerAfter;
    };
    // With one editable note the rule decides: 1 shows the ruler, 0 or no value hides it. A locked
    // note hides it even when the rule is 1, and with two notes the ruler stays as it was.
    const Case cases[] = {
        // The ruler the preference showed goes with the first editable note: no choice yet.
        {true, std::nullopt, OneEditable, false},
        {false, 1, OneEditable, true},
        {true, 1, OneEditable, true},
        {true, 0, OneEditable, false},
        {true, 1, OneLocked, false},
        {false, 1, OneLocked, false},
        {true, 0, Two, true},
        {false, 1, Two, false},
    };
    RecordPtr editable = addNote("editable");
    RecordPtr locked = addNote("locked");
    locked->set(key::isEditable, Value::boolean(false));
    open();
    for (const Case& c : cases) {
        // The starting state is set afresh for each case, because the previous case may have left
        // it either way.
        recordingEditor.setRulerVisible(c.rulerBefore);
        controller->documentShowRule = c.rule;
        if (c.selection == OneEditable) select({editable});
        if (c.selection == OneLocked) select({locked});
        if (c.selection == Two) select({editable, locked});
        controller->selectedNoteChanged();
        EXPECT_EQ(recordingEditor.isRulerVisible(), c.rulerAfter)
            << c.rulerBefore << " " << c.rule.value_or(-1) << " " << c.selection;
    }
}

TEST_F(WindowControllerTest, TableSelectionChangeRedrawsTheLabelThenAppliesTheRule) {
    open();
    RecordPtr note = addNote("n");
    select({note});
    // On before the change, so that hiding it leaves a log line; with no rule chosen, one editable
    // note switches it off.
    recordingEditor.setRulerVisible(true);
    log.clear();
    controller->tableDelegate().tableViewSelectionDidChange();
    EXPECT_EQ(log, (Log{"label redrawn", "ruler off"}));
}

TEST_F(WindowControllerTest, EditStampsTheFirstSelectedNote) {
    open();
    RecordPtr a = addNote("a");
    RecordPtr b = addNote("b");
    // Taken before the edit, to show that the second selected note is left alone.
    const Value bBefore = b->get(key::modificationDate);
    doc->document().updateChangeCount(ChangeType::Cleared);
    select({a, b});
    controller->theNoteHasChanged();
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(a->get(key::modificationDate), Value::date(clock));
    EXPECT_EQ(b->get(key::modificationDate), bBefore);

    // Nothing selected: only the edit.
    doc->document().updateChangeCount(ChangeType::Cleared);
    select({});
    controller->theNoteHasChanged();
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(WindowControllerTest, InformationPanelFollowsTheWindow) {
    open();
    controller->openInfoWindow();
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.centerCalls, 1);
    controller->openInfoWindow();  // already visible: brought forward, not centred again
    EXPECT_EQ(info.centerCalls, 1);
    EXPECT_EQ(info.orderFrontCalls, 2);

    // Losing main status hides the panel and remembers that it was showing, which is what lets the
    // window bring it back later.
    controller->windowDidResignMain();
    EXPECT_FALSE(info.visible);
    EXPECT_TRUE(controller->infoWindowWasVisible);
    controller->windowDidBecomeMain();
    EXPECT_TRUE(info.visible);

    // Closed by its user: it stays closed.
    info.orderOut();
    controller->windowDidResignMain();
    // The flag is written again at this resign, so the true from before does not bring a closed
    // panel back.
    EXPECT_FALSE(controller->infoWindowWasVisible);
    controller->windowDidBecomeMain();
    EXPECT_FALSE(info.visible);
}

TEST_F(WindowControllerTest, SearchFieldFocusOnlyWhenItAcceptsIt) {
    search.accepts = false;
    open();
    // The queued focus runs here, but a field that does not accept focus is left alone and the
    // count stays at 0.
    queue.drain();
    EXPECT_EQ(search.focusCalls, 0);
    search.accepts = true;
    controller->focusSearchField();
    EXPECT_EQ(search.focusCalls, 1);
}

TEST_F(WindowControllerTest, QueuedFocusAfterTheWindowWentDoesNothing) {
    open();
    // The focus call is still queued when the controller goes, so it has to notice that its window
    // is gone.
    controller.reset();
    queue.drain();
    EXPECT_EQ(search.focusCalls, 0);
}

TEST_F(WindowControllerTest, ScrollingToTheEnd) {
    open();
    // In a flipped view y grows downwards, so the end is at 2000 - 300 = 1700; in an unflipped one
    // it is at 0.
    noteScroll.document = {0, 0, 400, 2000};
    noteScroll.visible = {0, 0, 400, 300};
    controller->scrollToBottom();
    EXPECT_EQ(noteScroll.scrolledTo, (Rect{0, 1700, 0, 0}));
    listScroll.flipped = false;
    controller->scrollListViewToBottom();
    EXPECT_EQ(listScroll.scrolledTo, (Rect{0, 0, 0, 0}));
    // The document's own command reaches the category table through the window.
    doc->scrollCategoryViewToBottom();
    EXPECT_EQ(categoryScroll.scrolledTo, (Rect{0, 1700, 0, 0}));
}

TEST_F(WindowControllerTest, ColumnSwitchesThroughTheWindow) {
    read(storedLayout());
    open();
    // Stands in for a click: the segment changes first, then the action reads it.
    control.setSelectedForSegment(true, 0);
    controller->tableColumns().columnVisibilityClicked();
    EXPECT_FALSE(table.isColumnHidden("editable"));
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // The list follows the table's columns, where "editable" is the fifth.
    EXPECT_EQ(controller->getColumnVisibility()->items[4], hiddenEntry("editable", false));
}
