/*
 * Checks how the note list controller makes notes, files them under categories and appends them.
 * One fixture joins a controller to an in-memory category list, a document that counts edits and a
 * clock moving 1.5 seconds per reading, so dates and counts are exact. A category records its
 * members twice, as the list under "records" and as the number under "cat_howManyUsingThis", and
 * the filing tests compare the two. Notes point back through "categoryPtr", which two tests change
 * by itself to put the link out of step with the list.
 */
#include "core/model/FilteringArrayController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/AllNotesArrayController.h"
#include "core/platform/MainQueue.h"

namespace quillet {
namespace {

// A category list as the note list sees it: an entry stays selected while there is one.
struct FakeCategories : NoteCategoryList {
    RecordArray list;
    // Tells a default category made by the controller from one the test put in with add(), since
    // both end up in the same list.
    int defaultsMade = 0;
    const RecordArray& content() const override { return list; }
    bool canRemove() const override { return !list.empty(); }
    // The id is the list's size before the append plus one: 1 for an empty list, 3 for a list of
    // two.
    RecordPtr addDefault() override {
        ++defaultsMade;
        return add("Generic", static_cast<std::int64_t>(list.size()) + 1);
    }
    RecordPtr getLastCategory() const override { return list.empty() ? nullptr : list.back(); }

    // The count of zero and the empty member list have to start in agreement, because the tests
    // follow how filing moves both.
    RecordPtr add(const std::string& name, std::int64_t id) {
        auto c = Record::make();
        c->set("cat_category", Value::string(name));
        c->set("cat_howManyUsingThis", Value::integer(0));
        c->set("cat_uniqueID", Value::integer(id));
        c->set("records", Value::list(ValueList::make()));
        list.push_back(c);
        return c;
    }
};

struct FakeDocument : NoteListDocument {
    int edits = 0;
    void markEdited() override { ++edits; }
};

// Counts the entries really in the list, to be set against the stored number. The category needs a
// list under "records", as FakeCategories::add gives it, because the result of asList() is used
// unchecked.
std::size_t members(const RecordPtr& category) {
    return category->get("records").asList()->items.size();
}

class FilteringArrayControllerTest : public ::testing::Test {
  protected:
    // The controller gets plain pointers to doc and cats. Both are declared before ctl and so are
    // destroyed after it, which keeps the pointers good for the controller's whole life.
    void SetUp() override {
        // Lets setSelectionIndexes({}) leave nothing selected, which the tests of the fallback
        // category depend on.
        ctl.setAvoidsEmptySelection(false);
        ctl.document = &doc;
        ctl.categoryList = &cats;
        // The time moves on before it is returned: starting from 100, the first reading gives
        // 101.5 and the second 103.0.
        ctl.setClock([this] { return Date{tick += 1.5}; });
    }
    // A note filed under `category`, already in the list.
    RecordPtr addNote(const std::string& name, const RecordPtr& category) {
        auto n = Record::make();
        n->set("name", Value::string(name));
        // Adding also selects the new note, so a test that needs another selection has to set it
        // afterwards.
        ctl.addObject(n);
        // A null category does not mean "none" to assignCategoryToRecord, which would then pick
        // the one a new note gets. Skipping the call is what leaves the note without a category.
        if (category) ctl.assignCategoryToRecord(category, n);
        return n;
    }
    double tick = 100;
    FakeCategories cats;
    FakeDocument doc;
    FilteringArrayController ctl;
};

TEST_F(FilteringArrayControllerTest, NewNoteHasTheFiveKeysInOrderAndTouchesNoCount) {
    auto work = cats.add("Work", 1);
    auto note = ctl.newObject();
    ASSERT_EQ(note->size(), 5u);
    std::vector<std::string> keys;
    for (const auto& [k, v] : note->entries()) keys.push_back(k);
    // Comparing whole vectors fixes the order of the keys too, which lookups by name would not
    // notice.
    EXPECT_EQ(keys, (std::vector<std::string>{"isEditable", "creationDate", "modificationDate", "usageCount",
                                              "categoryPtr"}));
    EXPECT_EQ(note->get("isEditable").kind(), Value::Kind::Bool);
    EXPECT_TRUE(note->boolForKey("isEditable"));
    // newObject reads the clock twice, for the creation date first, so the two dates lie one step
    // of 1.5 seconds apart.
    EXPECT_EQ(note->get("creationDate").asDate()->seconds, 101.5);
    EXPECT_EQ(note->get("modificationDate").asDate()->seconds, 103.0);
    EXPECT_EQ(note->get("usageCount").kind(), Value::Kind::Int);
    EXPECT_EQ(note->intForKey("usageCount"), 0);
    EXPECT_EQ(note->get("categoryPtr").asRecord(), work);
    // A strong link keeps the category alive for as long as a note points at it.
    EXPECT_FALSE(note->get("categoryPtr").isWeakReference());
    // Making a note does not file it: the note points at Work, but Work's list and count stay at
    // zero and the note is not in the arranged list either.
    EXPECT_EQ(members(work), 0u);
    EXPECT_EQ(work->intForKey("cat_howManyUsingThis"), 0);
    EXPECT_TRUE(ctl.arrangedObjects().empty());
}

TEST_F(FilteringArrayControllerTest, WithoutCategoriesANewNoteMakesTheDefaultOne) {
    auto note = ctl.newObject();
    ASSERT_EQ(cats.list.size(), 1u);
    EXPECT_EQ(cats.defaultsMade, 1);
    EXPECT_EQ(note->get("categoryPtr").asRecord(), cats.list[0]);
    EXPECT_EQ(cats.list[0]->intForKey("cat_uniqueID"), 1);
}

TEST_F(FilteringArrayControllerTest, CategoryOfANewNote) {
    auto a = cats.add("A", 1), b = cats.add("B", 2), last = cats.add("Last", 3);
    std::vector<RecordPtr> notes;
    // Odd numbers go to A and even ones to B. In reverse title order n5 is row 0 and n0 is row 5.
    for (int i = 0; i < 6; ++i) notes.push_back(addNote("n" + std::to_string(i), i % 2 ? a : b));
    // Arranged in reverse title order, so arranged rows differ from content order.
    ctl.setSortDescriptors({{"name", false, TextComparison::Plain}});

    ctl.setSelectionIndexes({3, 5});  // n2 (B) and n0 (B)...
    ctl.setSelectionIndexes({2, 4});  // ...n3 (A) and n1 (A): the last in arranged order counts
    // Only the link changes, so n1 is still listed in A while n3 points at A. Getting B back shows
    // that the link of the last selected row decides, not the member lists.
    notes[1]->set("categoryPtr", Value::strongReference(b));
    EXPECT_EQ(ctl.catToAssignToNewObject(), b);  // n1's category, not n3's

    ctl.setSelectionIndexes({});
    // With nothing selected the last category in the list is used, although no note is filed
    // there.
    EXPECT_EQ(ctl.catToAssignToNewObject(), last);

    // A selected note without a category gives null and not the last category. newObject then
    // leaves the key out instead of storing an empty value.
    auto orphan = addNote("orphan", nullptr);
    EXPECT_EQ(ctl.catToAssignToNewObject(), nullptr);  // the selected note has no category
    EXPECT_FALSE(ctl.newObject()->contains("categoryPtr"));
    EXPECT_EQ(ctl.selectedObjects(), (RecordArray{orphan}));
    EXPECT_EQ(cats.defaultsMade, 0);
}

TEST_F(FilteringArrayControllerTest, FilingKeepsMemberListsAndCountsInStep) {
    auto a = cats.add("A", 1), b = cats.add("B", 2);
    auto n1 = addNote("1", a), n2 = addNote("2", a);
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 2);

    EXPECT_FALSE(ctl.assignCategoryToRecord(a, n1));  // already there
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 2);
    EXPECT_EQ(members(a), 2u);

    // A move changes both sides in one call: A goes from 2 members to 1 and B from 0 to 1.
    EXPECT_TRUE(ctl.assignCategoryToRecord(b, n1));
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 1);
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 1);
    EXPECT_EQ(members(a), 1u);
    EXPECT_EQ(a->get("records").asList()->items[0].asRecord(), n2);
    EXPECT_EQ(n1->get("categoryPtr").asRecord(), b);

    // Pointing at a category without being in its list: filing there again adds it.
    n2->set("categoryPtr", Value::strongReference(b));
    EXPECT_TRUE(ctl.assignCategoryToRecord(b, n2));
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 2);
    EXPECT_EQ(members(b), 2u);

    // No category given: the one a new note would get (the last selected note's, here n2's: B).
    ctl.setSelectionIndexes({1});
    // n1 is already in B and the result is still true, unlike the call above that named the note's
    // own category. The count must stay at 2, so n1 is not listed twice.
    EXPECT_TRUE(ctl.assignCategoryToRecord(nullptr, n1));
    EXPECT_EQ(n1->get("categoryPtr").asRecord(), b);
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 2);
}

TEST_F(FilteringArrayControllerTest, TakingANoteOutOfItsCategory) {
    auto a = cats.add("A", 1), b = cats.add("B", 2);
    auto n1 = addNote("1", a), n2 = addNote("2", b);
    EXPECT_TRUE(ctl.removeRecordFromCategory(n1));
    EXPECT_EQ(members(a), 0u);
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 0);
    EXPECT_EQ(n1->get("categoryPtr").asRecord(), a);  // the link stays
    EXPECT_TRUE(ctl.removeRecordFromCategory(n1));    // not listed any more: nothing changes
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 0);

    // A category that left the list keeps its members.
    cats.list.erase(cats.list.begin() + 1);
    EXPECT_TRUE(ctl.removeRecordFromCategory(n2));
    EXPECT_EQ(members(b), 1u);
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 1);
    // A note without a category counts as success as well, since there is nothing to take it out
    // of.
    auto bare = Record::make();
    EXPECT_TRUE(ctl.removeRecordFromCategory(bare));
}

TEST_F(FilteringArrayControllerTest, ChoosingACategoryRefilesOnlyTheFirstSelectedNote) {
    auto a = cats.add("A", 1), b = cats.add("B", 2);
    auto x = addNote("x", a), y = addNote("y", a), z = addNote("z", a);
    ctl.setSortDescriptors({{"name", false, TextComparison::Plain}});  // z y x

    ctl.setSelectionIndexes({});
    ctl.setCurrentObjectAccordingToCategory(b);
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 0);

    // Row 0 is z under the descending sort, so z is refiled although x was added first. A drops
    // from 3 members to 2.
    ctl.setSelectionIndexes({0, 1, 2});
    ctl.setCurrentObjectAccordingToCategory(b);
    EXPECT_EQ(z->get("categoryPtr").asRecord(), b);
    EXPECT_EQ(y->get("categoryPtr").asRecord(), a);
    EXPECT_EQ(x->get("categoryPtr").asRecord(), a);
    EXPECT_EQ(a->intForKey("cat_howManyUsingThis"), 2);
    EXPECT_EQ(b->intForKey("cat_howManyUsingThis"), 1);
    EXPECT_EQ(doc.edits, 0);  // filing is not an edit by itself
    ctl.controlTextDidChange();
    EXPECT_EQ(doc.edits, 1);
}

TEST_F(FilteringArrayControllerTest, AddAppendsAfterTheCurrentEvent) {
    auto a = cats.add("A", 1);
    HeadlessMainQueue queue;
    ctl.setMainQueue(&queue);
    // add() only queues the append, so the content stays empty until drain() runs that one task.
    ctl.add();
    EXPECT_TRUE(ctl.content()->empty());
    EXPECT_EQ(queue.drain(), 1u);
    ASSERT_EQ(ctl.arrangedObjects().size(), 1u);
    EXPECT_EQ(ctl.selectionIndexes(), (IndexSet{0}));
    EXPECT_EQ(ctl.arrangedObjects()[0]->get("categoryPtr").asRecord(), a);

    {
        // The controller is destroyed at the end of this block with its task still queued. drain()
        // counts the task as run, hence 1, but the task must not touch the dead controller.
        FilteringArrayController gone;
        gone.setMainQueue(&queue);
        gone.add();
    }
    EXPECT_EQ(queue.drain(), 1u);  // the append of a controller that has gone does nothing
}

TEST(AllNotesArrayController, ShowsEveryNoteOfTheSharedList) {
    // Both controllers work on this one array, so a note added through one reaches the other: 2 +
    // 1 = 3.
    auto notes = std::make_shared<RecordArray>(RecordArray{Record::make(), Record::make()});
    AllNotesArrayController all(notes);
    FilteringArrayController filtered(notes);
    // Rejecting every note shows that a filter belongs to its own controller and does not shorten
    // the shared list.
    filtered.setFilterPredicate([](const Record&) { return false; });
    filtered.addObject(Record::make());
    // The note came in through the other controller, so this one arranges its rows again before
    // they are counted.
    all.rearrangeObjects();
    EXPECT_EQ(all.arrangedObjects().size(), 3u);
    EXPECT_EQ(all.categoryList, nullptr);
}

}  // namespace
}  // namespace quillet
