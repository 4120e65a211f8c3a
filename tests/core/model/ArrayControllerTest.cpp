#include "core/model/ArrayController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Each call makes a new record, so two records with the same name are still different objects. The
// removal test relies on this.
RecordPtr named(const std::string& name) {
    auto r = Record::make();
    r->set("name", Value::string(name));
    return r;
}

template <class List>
std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->stringForKey("name").value_or("<none>"));
    return out;
}

// Writes each notification as short text, so one vector comparison checks kind, rows and order
// together. "ins 4+1" means one row inserted at row 4, and "rem 0+2" means two rows removed from
// row 0 on. rowsRearranged is not overridden here, so the default turns a changed arrangement into
// "reset".
struct Recorder : ArrayControllerListener {
    std::vector<std::string> events;
    void rowsInserted(std::size_t f, std::size_t c) override { events.push_back("ins " + pos(f, c)); }
    void rowsRemoved(std::size_t f, std::size_t c) override { events.push_back("rem " + pos(f, c)); }
    void rowsChanged(std::size_t f, std::size_t c) override { events.push_back("chg " + pos(f, c)); }
    void rowsReset() override { events.push_back("reset"); }
    void selectionChanged() override { events.push_back("sel"); }
    static std::string pos(std::size_t f, std::size_t c) {
        return std::to_string(f) + "+" + std::to_string(c);
    }
};

class ArrayControllerTest : public ::testing::Test {
  protected:
    // The listener is attached last, so the events of the setup itself are not recorded. Empty
    // selections are allowed here, which lets a test start with no row selected; tests of the
    // other mode switch it on themselves.
    void SetUp() override {
        content = std::make_shared<RecordArray>(RecordArray{named("d"), named("b"), named("a"), named("c")});
        ctl.setAvoidsEmptySelection(false);
        ctl.setContent(content);
        ctl.addListener(&rec);
    }
    RecordArrayPtr content;
    ArrayController ctl;
    Recorder rec;
};

TEST_F(ArrayControllerTest, ArrangesThroughFilterAndOrderAndFollowsSharedContent) {
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"d", "b", "a", "c"}));
    ctl.setSortDescriptors({{"name", true, TextComparison::Plain}});
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c", "d"}));
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "b"; });
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "c", "d"}));

    // The owner changes the shared list; the controller sees it at the next rearrange.
    content->push_back(named("0"));
    // The arranged list is a stored result: the push above leaves it at a, c, d until
    // rearrangeObjects runs.
    EXPECT_EQ(ctl.arrangedObjects().size(), 3u);
    ctl.rearrangeObjects();
    // The filter and sort set earlier still apply. "0" passes the filter and sorts before the
    // letters in a plain comparison.
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"0", "a", "c", "d"}));
    // The filter hides b from the arranged list only; the content still holds the four original
    // records and the new one.
    EXPECT_EQ(content->size(), 5u);
    EXPECT_EQ(rec.events.back(), "reset");
}

TEST_F(ArrayControllerTest, ArrangesThroughTheListFormOfTheFilter) {
    // The list form decides; the sort runs once whether or not the filter calls it meanwhile.
    int calls = 0;
    // The flag also serves as the sort direction, so the two passes expect opposite orders: a, c,
    // d when meanwhile is called and d, c, a when it is not.
    for (const bool callsMeanwhile : {true, false}) {
        // Clearing the filter first drops the list form of the previous pass. Otherwise the new
        // sort order would run it once more and the count below would be higher.
        ctl.setFilterPredicate({});
        ctl.setSortDescriptors({{"name", callsMeanwhile, TextComparison::Plain}});
        // This predicate accepts every record, so b can only be missing if the list form decided.
        // The flag is captured by value because the filter stays installed after its loop pass has
        // ended.
        ctl.setFilterPredicate([](const Record&) { return true; },
                               [&calls, callsMeanwhile](const RecordArray& list, std::vector<char>& passes,
                                                        const std::function<void()>& meanwhile) {
                                   ++calls;
                                   // The function may be empty, and calling an empty std::function
                                   // throws, so it is tested first.
                                   if (callsMeanwhile && meanwhile) meanwhile();
                                   passes.assign(list.size(), 0);
                                   for (std::size_t i = 0; i < list.size(); ++i)
                                       passes[i] = list[i]->stringForKey("name") != "b";
                               });
        EXPECT_EQ(names(ctl.arrangedObjects()), callsMeanwhile ? (std::vector<std::string>{"a", "c", "d"})
                                                               : (std::vector<std::string>{"d", "c", "a"}));
    }
    // One run of the list form for each of the two passes.
    EXPECT_EQ(calls, 2);
    // Unsorted, and an answer too short for the list: the records it leaves out are not shown.
    ctl.setSortDescriptors({});
    ctl.setFilterPredicate([](const Record&) { return true; },
                           [](const RecordArray&, std::vector<char>& passes, const std::function<void()>&) {
                               // Two answers for four records: d and b pass, while a and c have no
                               // answer and count as rejected.
                               passes.assign(2, 1);
                           });
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"d", "b"}));
    // A predicate alone is used record by record again.
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "d"; });
    // With no sort descriptors the rows keep content order, so b, a, c is the content without d.
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"b", "a", "c"}));
}

// Compares the controller with a plain filter and sort done from scratch after every change of
// filter, so a result carried over wrongly from the previous step would show.
TEST(ArrayControllerArrangement, NarrowingAndWideningFiltersGiveTheFilteredOrderedList) {
    auto content = std::make_shared<RecordArray>();
    // 37 and 300 share no factor, so i * 37 % 300 takes each value from 0 to 299 once, in a
    // scattered order: 1000, 1037, 1074 and so on. The names run from 1000 to 1299, all with four
    // digits and without duplicates, so the sorted order has no ties.
    for (int i = 0; i < 300; ++i) content->push_back(named(std::to_string((i * 37) % 300 + 1000)));
    ArrayController ctl(content);
    ctl.setSortDescriptors({{"name", true, TextComparison::Plain}});
    // Keep records whose number has the digit at each step: steps narrow, widen and shift.
    const char* const digits[] = {"", "1", "12", "123", "12", "7", "78", "", "0", "05", "5", "9", ""};
    for (const char* d : digits) {
        const std::string keep = d;
        // The predicate owns its copy of the digits because the controller holds it beyond this
        // loop pass.
        auto passes = [keep](const Record& r) {
            const std::string n = r.stringForKey("name").value_or("");
            for (char c : keep) {
                if (n.find(c) == std::string::npos) return false;
            }
            return true;
        };
        ctl.setFilterPredicate(passes);
        std::vector<std::string> expected;
        for (const auto& r : *content) {
            if (passes(*r)) expected.push_back(*r->stringForKey("name"));
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(names(ctl.arrangedObjects()), expected) << "digits " << keep;
        for (const auto& r : ctl.arrangedObjects()) ASSERT_TRUE(r);
    }
}

// Here the controller is built on a plain vector that it does not own. Its changes must land in
// that vector, and the vector must outlive it, which the inner block ensures.
TEST(ArrayControllerOwnership, WorksOnAListOwnedElsewhere) {
    RecordArray owned{named("x")};
    {
        ArrayController c(owned);
        EXPECT_EQ(c.arrangedObjects().size(), 1u);
        c.add();
        c.setContent(owned);  // the same list again: no copy is made
        c.removeObject(owned.front());
    }
    // One record was added and x was removed through the controller. The survivor is the empty
    // record that add() appended, so both changes reached the caller's list.
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned.front()->size(), 0u);
}

// Changes record values and the content list without telling the controller, then rearranges. An
// order remembered from an earlier arrangement must not be reused when the values behind it have
// changed.
TEST_F(ArrayControllerTest, KeptOrderFollowsChangedValues) {
    ctl.setSortDescriptors({{"name", true, TextComparison::Localized}});
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c", "d"}));
    ctl.rearrangeObjects();  // nothing changed
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c", "d"}));
    (*content)[0]->set("name", Value::string("0"));  // d, renamed to a name of the same length
    // The list still holds the same four record objects, so only looking at the values can reveal
    // that the order is out of date.
    ctl.rearrangeObjects();
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"0", "a", "b", "c"}));
    (*content)[1]->set("name", Value());  // b loses its title
    // An empty optional is unequal to "a", so the record without a name passes this filter.
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "a"; });
    // In ascending order the record without a value for the sort key comes first.
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"<none>", "0", "c"}));

    ctl.setFilterPredicate({});
    for (std::size_t i = 0; i < content->size(); ++i)
        (*content)[i]->set("when", Value::date(10.0 - double(i)));
    ctl.setSortDescriptors({{"when", true, TextComparison::Plain}});
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"c", "a", "<none>", "0"}));
    (*content)[3]->set("when", Value::date(100));  // c moves to the end
    ctl.rearrangeObjects();
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "<none>", "0", "c"}));
    // The insertion shifts each older record by one position, so an order remembered as content
    // positions would now point at the wrong records. The new record has no date and sorts first.
    content->insert(content->begin(), named("new"));  // behind the controller's back
    ctl.rearrangeObjects();
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"new", "a", "<none>", "0", "c"}));
}

// The selection belongs to records, not to row numbers: after each rearrange the rows are worked
// out again from the records that were selected.
TEST_F(ArrayControllerTest, SelectionFollowsRecordsAcrossRearranges) {
    ctl.setSelectionIndexes({0, 2});  // d and a
    ctl.setSortDescriptors({{"name", true, TextComparison::Plain}});
    // Sorted as a, b, c, d, the selected a is at row 0 and d at row 3.
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{0, 3}));
    // Selected objects come in row order, not in the order in which they were selected.
    EXPECT_EQ(names(ctl.selectedObjects()), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(ctl.selectionIndex(), 0u);

    // a is filtered out: only d stays selected, at its new row.
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "a"; });
    EXPECT_EQ(names(ctl.selectedObjects()), (std::vector<std::string>{"d"}));
    // With a hidden the rows are b, c, d, which puts d at row 2.
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{2}));

    // Nothing selected survives: empty, or the first row when empty selections are avoided.
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") == "b"; });
    EXPECT_TRUE(ctl.selectionIndexes().empty());
    EXPECT_FALSE(ctl.canRemove());
    ctl.setAvoidsEmptySelection(true);
    ctl.setFilterPredicate({});
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{0}));
}

TEST_F(ArrayControllerTest, SetSelectionDropsRowsOutOfRangeAndDuplicates) {
    // Row 9 does not exist in a list of four, and the repeated 3 counts once. The return value
    // says whether the selection changed.
    EXPECT_TRUE(ctl.setSelectionIndexes({3, 1, 3, 9}));
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{1, 3}));
    EXPECT_FALSE(ctl.setSelectionIndexes({1, 3}));  // no change, no notification
    EXPECT_EQ(rec.events, (std::vector<std::string>{"sel"}));
    // A record that is not in the arranged list is ignored rather than making the call fail.
    EXPECT_TRUE(ctl.setSelectedObjects({(*content)[2], named("stranger")}));
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{2}));
}

// Moving starts from the first selected row and leaves a single row selected. At either end, or
// with nothing selected, the call has no effect.
TEST_F(ArrayControllerTest, PreviousAndNextMoveFromTheFirstSelectedRow) {
    EXPECT_FALSE(ctl.canSelectPrevious());
    EXPECT_FALSE(ctl.canSelectNext());
    ctl.selectNext();  // nothing selected: nothing happens
    EXPECT_TRUE(ctl.selectionIndexes().empty());

    ctl.setSelectionIndexes({1, 2});
    EXPECT_TRUE(ctl.canSelectPrevious());
    // From rows 1 and 2 the step starts at row 1, so row 2 alone is selected afterwards.
    ctl.selectNext();
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{2}));
    ctl.selectNext();
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{3}));
    EXPECT_FALSE(ctl.canSelectNext());
    ctl.selectNext();
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{3}));
    ctl.setSelectionIndex(0);
    EXPECT_FALSE(ctl.canSelectPrevious());
    ctl.selectPrevious();
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{0}));
}

// Added records skip the filter and the order until the next rearrange, so a new row stays visible
// at the end.
TEST_F(ArrayControllerTest, AddedObjectsGoToTheEndAndBecomeTheSelection) {
    ctl.setSortDescriptors({{"name", true, TextComparison::Plain}});
    ctl.setFilterPredicate([](const Record& r) { return r.contains("name"); });
    ctl.setSelectionIndexes({0, 1});
    rec.events.clear();

    ctl.add();  // an empty record, which the filter would reject
    ASSERT_EQ(ctl.arrangedObjects().size(), 5u);
    EXPECT_EQ(ctl.arrangedObjects().back()->size(), 0u);
    // Both lists hold the same record object, not equal copies.
    EXPECT_EQ(content->back(), ctl.arrangedObjects().back());
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{4}));
    // The insertion is reported before the selection, so a listener already knows row 4 when it
    // hears that the selection has moved there.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"ins 4+1", "sel"}));

    auto z = named("0");
    ctl.addObject(z);
    EXPECT_EQ(ctl.selectedObjects(), (RecordArray{z}));
    EXPECT_EQ(ctl.arrangedObjects().back(), z);

    // The next rearrange applies filter and order; z keeps the selection.
    ctl.rearrangeObjects();
    // The empty record has no name, so the filter now hides it, and z moves to the front by its
    // name "0". Both remain in the content, which has six records.
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"0", "a", "b", "c", "d"}));
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{0}));
    EXPECT_EQ(content->size(), 6u);
}

TEST_F(ArrayControllerTest, RemovingReportsRunsBottomUpAndKeepsTheRestSelected) {
    // Arranged: d b a c. Select d, b, c; remove d and b (rows 0-1), and c (row 3).
    ctl.setSelectionIndexes({0, 1, 3});
    rec.events.clear();
    ctl.remove();
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(*content), (std::vector<std::string>{"a"}));
    // Runs are reported from the bottom up: removing row 3 first leaves the numbers of rows 0 and
    // 1 valid for a listener that applies each event at once. Bringing both rows into one run
    // saves an event.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"rem 3+1", "rem 0+2", "sel"}));
    EXPECT_TRUE(ctl.selectionIndexes().empty());
    ctl.remove();  // nothing selected: nothing removed
    EXPECT_EQ(content->size(), 1u);
}

// After a removal the other selected rows stay selected. If none is left and empty selections are
// avoided, the row now at the removed position is selected, or the last row if there is none.
TEST_F(ArrayControllerTest, RemovingKeepsOtherSelectedRowsOrSelectsTheNextOne) {
    ctl.setSelectionIndexes({1, 3});  // b and c
    ctl.removeObject((*content)[1]);  // b
    EXPECT_EQ(names(ctl.selectedObjects()), (std::vector<std::string>{"c"}));
    // Removing b from row 1 moves c from row 3 to row 2.
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{2}));

    ctl.setAvoidsEmptySelection(true);
    ctl.setSelectionIndex(2);  // c, the last row: its neighbour above takes the selection
    ctl.remove();
    EXPECT_EQ(names(ctl.selectedObjects()), (std::vector<std::string>{"a"}));
    ctl.setSelectionIndex(0);  // d: the row that moves up takes the selection
    ctl.remove();
    EXPECT_EQ(names(ctl.selectedObjects()), (std::vector<std::string>{"a"}));
}

// The arranged list reads its records through the content and counts no reference of its own:
// narrowing or widening a long list then touches no record. The rows stay right while the
// controller changes the content (removals shift the content's indexes), and a record the
// owner took out behind the controller's back reads as none until the next arrangement.
TEST_F(ArrayControllerTest, TheArrangedListCountsNoReferencesAndFollowsTheContent) {
    auto counts = [&] {
        std::vector<long> out;
        for (const auto& r : *content) out.push_back(r.use_count());
        return out;
    };
    const std::vector<long> alone = counts();
    ctl.setSortDescriptors({{"name", true, TextComparison::Plain}});
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "b"; });
    EXPECT_EQ(counts(), alone) << "narrowed";
    ctl.setFilterPredicate({});
    EXPECT_EQ(counts(), alone) << "widened";
    ASSERT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c", "d"}));

    // "d" is content row 0 and "b" row 1: taking "d" out moves every other record up a row.
    ctl.removeObject((*content)[0]);
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ctl.arrangedObjects().contentRows(), (std::vector<std::uint32_t>{1, 0, 2}));
    ctl.addObject(named("e"));
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(ctl.arrangedObjects().back(), content->back());
    EXPECT_EQ(ctl.arrangedObjects(),
              (RecordArray{(*content)[1], (*content)[0], (*content)[2], (*content)[3]}));

    // Behind its back: a record moved within the content is still found, one taken out is none.
    std::swap((*content)[0], (*content)[2]);
    const RecordPtr c = (*content)[0];
    content->pop_back();
    EXPECT_EQ(ctl.arrangedObjects()[2], c);
    EXPECT_EQ(ctl.arrangedObjects()[3], nullptr);
    ctl.rearrangeObjects();
    EXPECT_EQ(names(ctl.arrangedObjects()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ArrayControllerTest, RemovingARecordThatIsNotShownTouchesOnlyTheContent) {
    ctl.setFilterPredicate([](const Record& r) { return r.stringForKey("name") != "a"; });
    ctl.setSelectionIndex(0);
    rec.events.clear();
    // This copy of the pointer keeps the record alive after the list has dropped it.
    auto a = (*content)[2];
    ctl.removeObject(a);
    EXPECT_EQ(content->size(), 3u);
    // The record was hidden by the filter, so no arranged row and no selected row changed and
    // there is nothing to report.
    EXPECT_TRUE(rec.events.empty());
    ctl.removeObject(named("a"));  // an equal record that is not in the list: identity decides
    EXPECT_EQ(content->size(), 3u);
}

TEST_F(ArrayControllerTest, ChangedRecordsAndListenersThatLeave) {
    ctl.objectDidChange(*(*content)[2]);
    ctl.objectDidChange(*named("x"));
    // The record at row 2 is reported as one changed row. The record that is not in the list
    // causes no event.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"chg 2+1"}));

    // Removes itself from inside a notification, so the controller must cope with its listener
    // list changing while it is going through it.
    struct Leaver : ArrayControllerListener {
        ArrayController* c = nullptr;
        int heard = 0;
        void rowsReset() override {
            ++heard;
            c->removeListener(this);
        }
    } leaver;
    leaver.c = &ctl;
    ctl.addListener(&leaver);
    // Only a change of the arranged list resets.
    ctl.rearrangeObjects();
    content->push_back(named("e"));
    ctl.rearrangeObjects();
    content->push_back(named("f"));
    ctl.rearrangeObjects();
    // The first rearrange changes nothing and is silent, the second brings in e and is heard, and
    // by the third the listener has left.
    EXPECT_EQ(leaver.heard, 1);
    EXPECT_EQ(ctl.arrangedIndexOfObject(*(*content)[3]), 3u);
}

TEST(ArrayControllerRearrangeTest, ReportsHowTheArrangedListChanged) {
    using Kind = ArrangedChange::Kind;
    struct Case {
        std::vector<int> before, after;  // indexes of the content records shown, in content order
        Kind kind;
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // first row, count
        bool reversed = false;            // the content order is reversed between the two arrangements
        std::vector<int> reordered = {};  // or the content put in this order (old indexes)
        std::size_t moveFrom = 0, moveTo = 0;
    };
    const Case cases[] = {
        {{}, {}, Kind::Unchanged, {}},
        {{0, 1, 2}, {0, 1, 2}, Kind::Unchanged, {}},
        {{0, 1, 2, 3, 4, 5}, {}, Kind::Narrowed, {{0, 6}}},
        {{0, 1, 2, 3, 4, 5}, {1, 2, 4}, Kind::Narrowed, {{0, 1}, {3, 1}, {5, 1}}},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, Kind::Narrowed, {{5, 1}}},
        {{0, 2, 4}, {2, 4}, Kind::Narrowed, {{0, 1}}},
        {{0, 1, 2, 3, 4, 5}, {0, 5}, Kind::Narrowed, {{1, 4}}},
        {{}, {0, 1, 2, 3, 4, 5}, Kind::Widened, {{0, 6}}},
        {{1, 3}, {0, 1, 2, 3, 5}, Kind::Widened, {{0, 1}, {2, 1}, {4, 1}}},
        {{0, 1}, {0, 1, 2, 3}, Kind::Widened, {{2, 2}}},
        {{2, 3}, {0, 1, 2, 3}, Kind::Widened, {{0, 2}}},
        {{0, 1}, {1, 2}, Kind::Rebuilt, {}},
        {{0, 1, 2}, {3, 4, 5}, Kind::Rebuilt, {}},
        {{0, 1, 2}, {0, 1, 2}, Kind::Rebuilt, {}, true},
        {{0, 1, 2, 3}, {0, 3}, Kind::Rebuilt, {}, true},
        {{0}, {0}, Kind::Unchanged, {}, true},
        // One record to another place: a rename in an ordered list.
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Moved, {}, false, {0, 2, 3, 4, 1, 5}, 1, 4},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Moved, {}, false, {4, 0, 1, 2, 3, 5}, 4, 0},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Moved, {}, false, {1, 0, 2, 3, 4, 5}, 0, 1},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Moved, {}, false, {1, 2, 3, 4, 5, 0}, 0, 5},
        {{1, 3, 5}, {1, 3, 5}, Kind::Moved, {}, false, {0, 5, 1, 2, 3, 4}, 2, 0},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Rebuilt, {}, false, {1, 0, 2, 3, 5, 4}},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, Kind::Rebuilt, {}, false, {2, 1, 0, 3, 4, 5}},
    };
    struct Heard : ArrayControllerListener {
        std::vector<ArrangedChange> changes;
        int resets = 0;
        void rowsRearranged(const ArrangedChange& c) override {
            changes.push_back(c);
            ArrayControllerListener::rowsRearranged(c);  // the default: a reset for any change
        }
        void rowsReset() override { ++resets; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " -> " + ::testing::PrintToString(c.after));
        auto content = std::make_shared<RecordArray>();
        for (int i = 0; i < 6; ++i) content->push_back(named(std::to_string(i)));
        std::vector<const Record*> shown;
        auto show = [&](const std::vector<int>& which) {
            shown.clear();
            for (int i : which) shown.push_back((*content)[static_cast<std::size_t>(i)].get());
        };
        show(c.before);
        ArrayController ctl(content);
        ctl.setFilterPredicate(
            [&shown](const Record& r) { return std::find(shown.begin(), shown.end(), &r) != shown.end(); });
        const RecordArray old = ctl.arrangedObjects().toArray();
        Heard heard;
        ctl.addListener(&heard);
        show(c.after);
        if (c.reversed) std::reverse(content->begin(), content->end());
        if (!c.reordered.empty()) {
            RecordArray next;
            for (int i : c.reordered) next.push_back((*content)[static_cast<std::size_t>(i)]);
            *content = next;
        }
        ctl.rearrangeObjects();
        ASSERT_EQ(heard.changes.size(), 1u);
        const ArrangedChange& got = heard.changes[0];
        EXPECT_EQ(got.kind, c.kind);
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (const auto& r : got.runs) runs.emplace_back(r.first, r.count);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(heard.resets, c.kind == Kind::Unchanged ? 0 : 1);
        // The runs turn the old list into the new one.
        RecordArray replay = old;
        const ArrangedObjects& now = ctl.arrangedObjects();
        if (got.kind == Kind::Narrowed) {
            for (auto r = got.runs.rbegin(); r != got.runs.rend(); ++r)
                replay.erase(replay.begin() + static_cast<std::ptrdiff_t>(r->first),
                             replay.begin() + static_cast<std::ptrdiff_t>(r->first + r->count));
        } else if (got.kind == Kind::Moved) {
            EXPECT_EQ(got.moveFrom, c.moveFrom);
            EXPECT_EQ(got.moveTo, c.moveTo);
            RecordPtr moved = replay[got.moveFrom];
            replay.erase(replay.begin() + static_cast<std::ptrdiff_t>(got.moveFrom));
            replay.insert(replay.begin() + static_cast<std::ptrdiff_t>(got.moveTo), moved);
        } else if (got.kind == Kind::Widened) {
            for (const auto& r : got.runs)
                replay.insert(replay.begin() + static_cast<std::ptrdiff_t>(r.first),
                              now.begin() + static_cast<std::ptrdiff_t>(r.first),
                              now.begin() + static_cast<std::ptrdiff_t>(r.first + r.count));
        }
        if (got.kind != Kind::Rebuilt) {
            EXPECT_EQ(replay, now);
        }
    }
}

}  // namespace
}  // namespace quillet
