/*
 * Checks how column widths and visibility pass between the table, a segmented control and the
 * lists stored in a document. Applying a stored list sets columns and segments without marking the
 * document edited; a segment click sets the columns and marks it. A menu toggle flips its segment
 * at once and leaves the column to the main queue, so a test must drain the queue before the table
 * shows the change. Segments 0, 1 and 2 stand for editable, creationDate and modificationDate.
 */
#include "core/window/DocumentTableColumns.h"
#include "core/window/HeadlessWindowViews.h"

#include <gtest/gtest.h>

#include "core/model/FilteringArrayController.h"
#include "core/platform/MainQueue.h"

using namespace quillet;

namespace {

// Counts the calls that mark a document edited, so tests can tell an edit from a plain layout
// change.
class CountingDocument : public NoteListDocument {
  public:
    void markEdited() override { ++edits; }
    int edits = 0;
};

// Each row gives name, width, smallest width, largest width and whether the column is hidden.
std::vector<HeadlessTableColumns::Column> designedColumns() {
    return {{"name", 200, 50, 1000, false},
            {"category", 90, 40, 300, false},
            {"creationDate", 140, 60, 400, false},
            {"modificationDate", 140, 60, 400, false},
            {"editable", 24, 16, 40, false}};
}

// Builds one stored entry; key is "size" or "hidden" and says what the value sets.
Value entry(const std::string& name, std::string_view key, Value v) {
    auto e = Record::make();
    e->set("name", Value::string(name));
    e->set(key, std::move(v));
    return Value::map(e);
}

Value listOf(std::vector<Value> items) {
    return Value::list(ValueList::make(std::move(items)));
}

class TableColumnsTest : public ::testing::Test {
  protected:
    HeadlessTableColumns table{designedColumns()};
    HeadlessSegmentedControl control;
    HeadlessMainQueue queue;
    CountingDocument doc;
    // Built on the four members above, so it is declared last: made after them and destroyed
    // before them.
    DocumentTableColumns columns{table, control, queue, doc};
};

}  // namespace

TEST_F(TableColumnsTest, ProducesOneEntryPerColumnWithTheStoredKinds) {
    table.setColumnHidden("editable", true);
    table.setColumnWidth("name", 123.4);
    ListPtr sizes = columns.getColumnSize();
    ListPtr hidden = columns.getColumnVisibility();
    ASSERT_EQ(sizes->items.size(), 5u);
    ASSERT_EQ(hidden->items.size(), 5u);
    const char* order[] = {"name", "category", "creationDate", "modificationDate", "editable"};
    // Both lists follow the table's column order, and a size is kept as a 32-bit real.
    for (std::size_t i = 0; i < 5; ++i) {
        auto size = sizes->items[i].asMap();
        auto vis = hidden->items[i].asMap();
        EXPECT_EQ(size->stringForKey("name"), order[i]);
        EXPECT_EQ(vis->stringForKey("name"), order[i]);
        EXPECT_EQ(size->get("size").kind(), Value::Kind::Real);
        EXPECT_TRUE(size->get("size").isSingle());
        EXPECT_EQ(vis->get("hidden").kind(), Value::Kind::Bool);
    }
    // A width with no exact 32-bit form comes back as the nearest one.
    EXPECT_EQ(sizes->items[0].asMap()->get("size").toDouble(), static_cast<double>(123.4f));
    EXPECT_EQ(hidden->items[4], entry("editable", "hidden", Value::boolean(true)));
}

TEST_F(TableColumnsTest, StoredWidthsApplyByNameWithinTheColumnsLimits) {
    // Each entry finds its column by name, so the list order does not matter and the unknown name
    // is skipped. 5000 is cut to the category maximum of 300, and 0.1 is raised to the name
    // minimum of 50.
    columns.applyColumnSize(listOf({
        entry("editable", "size", Value::real(30, true)),
        entry("nosuchcolumn", "size", Value::real(55, true)),
        entry("category", "size", Value::real(5000, true)),  // beyond the column's maximum
        entry("name", "size", Value::real(0.1)),
        entry("creationDate", "size", Value::real(100.1)),  // read as a 32-bit real
    }));
    EXPECT_EQ(table.columnIdentifiers(),
              (std::vector<std::string>{"name", "category", "creationDate", "modificationDate", "editable"}));
    EXPECT_EQ(table.columnWidth("editable"), 30);
    EXPECT_EQ(table.columnWidth("category"), 300);
    EXPECT_EQ(table.columnWidth("name"), 50);
    EXPECT_EQ(table.columnWidth("creationDate"), static_cast<double>(100.1f));
    // No entry named this column, so it keeps its designed width.
    EXPECT_EQ(table.columnWidth("modificationDate"), 140);
}

TEST_F(TableColumnsTest, StoredVisibilityDrivesColumnsAndSegments) {
    struct Case {
        std::vector<Value> stored;
        std::vector<bool> hidden;  // name, category, creationDate, modificationDate, editable
        std::vector<bool> segments;
    };
    // A segment is on while its column shows, so hiding editable turns segment 0 off. The name and
    // category columns have no segment.
    const Case cases[] = {
        {{entry("editable", "hidden", Value::boolean(true))},
         {false, false, false, false, true},
         {false, true, true}},
        // Columns no switch can show again are hidden all the same.
        {{entry("name", "hidden", Value::boolean(true)), entry("category", "hidden", Value::boolean(true))},
         {true, true, false, false, false},
         {true, true, true}},
        // A missing "hidden" counts as shown.
        {{Value::map([] {
             auto e = Record::make();
             e->set("name", Value::string("modificationDate"));
             return e;
         }())},
         {false, false, false, false, false},
         {true, true, true}},
        {{entry("creationDate", "hidden", Value::boolean(true)),
          entry("modificationDate", "hidden", Value::boolean(true)),
          entry("ghost", "hidden", Value::boolean(true))},
         {false, false, true, true, false},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        // Fresh views for each case, since a column hidden by one case would otherwise stay hidden
        // in the next.
        HeadlessTableColumns t(designedColumns());
        HeadlessSegmentedControl s;
        // A stored list without an entry for a switchable column leaves its segment as designed.
        s.selected = {true, true, true};
        DocumentTableColumns cols(t, s, queue, doc);
        cols.applyColumnVisibility(listOf(c.stored));
        std::vector<bool> hidden;
        for (const auto& col : t.columns) hidden.push_back(col.hidden);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(s.selected, c.segments);
    }
    EXPECT_EQ(doc.edits, 0);
}

TEST_F(TableColumnsTest, AbsentOrMalformedStoredValuesApplyNothing) {
    // Three shapes that hold nothing usable: no value, a string, and a list whose items are a
    // number and a map without a name.
    for (const Value& v :
         {Value(), Value::string("columns"), listOf({Value::integer(3), Value::map(Record::make())})}) {
        columns.applyColumnSize(v);
        columns.applyColumnVisibility(v);
    }
    EXPECT_EQ(table.columns[0].width, 200);
    EXPECT_FALSE(table.columns[4].hidden);
    EXPECT_EQ(control.selected, (std::vector<bool>{true, true, true}));
}

TEST_F(TableColumnsTest, SegmentClickDrivesTheColumnsAndIsAnEdit) {
    // The control already shows the new state when the click is handled, and the columns are read
    // off it: false, true, false hides editable and modificationDate.
    control.selected = {false, true, false};
    columns.columnVisibilityClicked();
    EXPECT_TRUE(table.isColumnHidden("editable"));
    EXPECT_FALSE(table.isColumnHidden("creationDate"));
    EXPECT_TRUE(table.isColumnHidden("modificationDate"));
    EXPECT_EQ(doc.edits, 1);
    // Even a click that changes nothing.
    columns.columnVisibilityClicked();
    EXPECT_EQ(doc.edits, 2);
}

TEST_F(TableColumnsTest, MenuTogglesFlipTheSegmentAtOnceAndTheColumnAfterTheEvent) {
    struct Case {
        void (DocumentTableColumns::*toggle)();
        bool (DocumentTableColumns::*isOn)() const;
        int segment;
        const char* column;
    };
    const Case cases[] = {
        {&DocumentTableColumns::toggleEditableVisibility, &DocumentTableColumns::isEditableVisibilityOn, 0,
         "editable"},
        {&DocumentTableColumns::toggleDataCreationVisibility,
         &DocumentTableColumns::isDataCreationVisibilityOn, 1, "creationDate"},
        {&DocumentTableColumns::toggleDataModificationVisibility,
         &DocumentTableColumns::isDataModificationVisibilityOn, 2, "modificationDate"},
    };
    for (const Case& c : cases) {
        (columns.*c.toggle)();
        EXPECT_FALSE(control.isSelectedForSegment(c.segment)) << c.column;
        EXPECT_FALSE((columns.*c.isOn)());
        EXPECT_FALSE(table.isColumnHidden(c.column)) << "before the queue runs";
        queue.drain();
        EXPECT_TRUE(table.isColumnHidden(c.column));
        (columns.*c.toggle)();
        queue.drain();
        EXPECT_TRUE((columns.*c.isOn)());
        EXPECT_FALSE(table.isColumnHidden(c.column));
    }
    // Six toggles ran and none marked the document, unlike a segment click.
    EXPECT_EQ(doc.edits, 0);
}

TEST_F(TableColumnsTest, QueuedColumnChangeOutlivesNothing) {
    {
        // Shares the fixture's table, control and queue but is gone before the queue runs; its
        // pending change must then be dropped, not run on a dead object.
        DocumentTableColumns shortLived(table, control, queue, doc);
        shortLived.toggleEditableVisibility();
    }
    queue.drain();
    EXPECT_FALSE(table.isColumnHidden("editable"));
}
