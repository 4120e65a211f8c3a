/*
 * Checks how a NoteSortOrder turns column clicks, fixed commands and the comparison preference
 * into sort descriptors on an ArrayController. The fixture fills the list with three notes and
 * hands the order raw pointers to the list, a counting document and the two variables that hold
 * the remembered column and direction. The tests then act through the order or the preferences and
 * read back the arranged titles, the descriptors and the edit count. Google Test builds a fresh
 * fixture for each test, so content must be set and the pointers wired in SetUp before anything is
 * sorted.
 */
#include "core/filter/NoteSorting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/FilteringArrayController.h"
#include "core/platform/UserDefaults.h"

namespace quillet {
namespace {

// Counts edits instead of saving anything, so a test can tell an order change that marks the
// document from one that leaves it alone.
struct FakeDocument : NoteListDocument {
    int edits = 0;
    void markEdited() override { ++edits; }
};

// A record without a name still gives an entry, so the result has as many rows as the list.
template <class List>
std::vector<std::string> titles(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->stringForKey("name").value_or("<none>"));
    return out;
}

class NoteSortingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto work = Record::make(), archive = Record::make();
        // The identifiers run against the names: work is 1 and Archive is 2, so sorting by
        // identifier would put Zebra before mango, while sorting by name puts mango first.
        work->set("cat_category", Value::string("work"));
        work->set("cat_uniqueID", Value::integer(1));
        archive->set("cat_category", Value::string("Archive"));
        archive->set("cat_uniqueID", Value::integer(2));
        auto add = [&](const char* name, double created, double modified, const RecordPtr& cat) {
            auto n = Record::make();
            n->set("name", Value::string(name));
            n->set("creationDate", Value::date(created));
            n->set("modificationDate", Value::date(modified));
            n->set("categoryPtr", Value::strongReference(cat));
            notes->push_back(n);
        };
        // Creation dates ascend as apple, mango, Zebra and modification dates as Zebra, mango,
        // apple, so the two date columns cannot be mistaken for each other.
        add("Zebra", 30, 5, work);
        add("apple", 10, 50, nullptr);
        add("mango", 20, 40, archive);
        list.setContent(notes);
        order.noteList = &list;
        order.document = &doc;
        // The remembered column and direction stay in the fixture. The order works through these
        // pointers, so a test can read what was recorded or plant its own.
        order.latestOrderedColumn = &latest;
        order.latestOrderedColumnAscending = &latestAscending;
        order.setDefaults(&defaults);
    }
    std::vector<std::string> shown() const { return titles(list.arrangedObjects()); }

    UserDefaults defaults;
    RecordArrayPtr notes = std::make_shared<RecordArray>();
    ArrayController list;
    FakeDocument doc;
    std::optional<std::string> latest;
    bool latestAscending = false;
    // Declared last and so destroyed first, while the list, document and variables it points to
    // still exist.
    NoteSortOrder order;
};

TEST_F(NoteSortingTest, ColumnsAndComparisons) {
    using V = std::vector<std::string>;
    // An empty pref means the preference is not set at all, which must sort like 2.
    struct Case {
        std::optional<std::int64_t> pref;
        const char* column;
        bool ascending;
        V shown;
    } cases[] = {
        {0, "name", true, {"Zebra", "apple", "mango"}},
        {std::nullopt, "name", true, {"apple", "mango", "Zebra"}},  // unset: 2
        {2, "name", false, {"Zebra", "mango", "apple"}},
        {1, "name", true, {"apple", "mango", "Zebra"}},
        // By category name, not identifier; the note without a category first when ascending.
        {2, "category", true, {"apple", "mango", "Zebra"}},
        {0, "category", true, {"apple", "mango", "Zebra"}},  // "Archive" < "work" in any order
        {2, "category", false, {"Zebra", "mango", "apple"}},
        {2, "creationDate", true, {"apple", "mango", "Zebra"}},
        {0, "modificationDate", false, {"apple", "mango", "Zebra"}},
        // Not a note key: every note compares equal and keeps its place.
        {2, "colour", true, {"Zebra", "apple", "mango"}},
    };
    for (const auto& c : cases) {
        if (c.pref) {
            defaults.setInteger(kTableSortCompareKey, *c.pref);
        } else {
            // The cases share one preference store, so the value 0 from the case before has to be
            // removed here.
            defaults.removeObjectForKey(kTableSortCompareKey);
        }
        // Drops the descriptors of the previous case, so that the order seen comes from this case
        // alone.
        list.setSortDescriptors({});
        order.orderByColumnWithIdentifierAscending(c.column, c.ascending);
        EXPECT_EQ(shown(), c.shown) << c.column << " pref " << c.pref.value_or(-1);
    }
    // One edit for each of the ten cases, the unknown column included. Adding a case changes this
    // number.
    EXPECT_EQ(doc.edits, 10);
    EXPECT_EQ(list.sortDescriptors().front().key, "colour");

    // A missing or empty identifier is ignored: no edit is counted and the colour descriptor stays
    // in front.
    order.orderByColumnWithIdentifierAscending(std::nullopt, true);
    order.orderByColumnWithIdentifierAscending("", true);
    EXPECT_EQ(doc.edits, 10);
    EXPECT_EQ(list.sortDescriptors().front().key, "colour");
}

TEST_F(NoteSortingTest, FixedCommandsUsePlainComparisonAndAreNotRemembered) {
    defaults.setInteger(kTableSortCompareKey, 2);
    order.sortByTitleAscending();
    // Preference 2 would put apple first. Zebra leads because the command compares code units, and
    // upper case Z comes before lower case a.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "apple", "mango"}));
    order.sortByTitleDescending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"mango", "apple", "Zebra"}));
    order.sortByCategoryAscending();
    // The categories come out in the same order under each comparison, so the descriptor itself is
    // checked to see that it is Plain.
    EXPECT_EQ(list.sortDescriptors(),
              (std::vector<SortDescriptor>{{"categoryPtr.cat_category", true, TextComparison::Plain}}));
    order.sortByCategoryDescending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "mango", "apple"}));
    order.sortByCreationDateAscending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "mango", "Zebra"}));
    order.sortByCreationDateDescending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "mango", "apple"}));
    order.sortByModificationDateAscending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "mango", "apple"}));
    order.sortByModificationDateDescending();
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "mango", "Zebra"}));
    // Unlike a column click, the fixed commands count no edit and leave the remembered column
    // empty.
    EXPECT_EQ(doc.edits, 0);
    EXPECT_FALSE(latest);
}

TEST_F(NoteSortingTest, RememberedOrderAndPrototypes) {
    order.selectedTableColumnWithIdentifierAscending("creationDate", false);
    EXPECT_EQ(latest, "creationDate");
    EXPECT_FALSE(latestAscending);
    EXPECT_EQ(doc.edits, 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "apple", "mango"}));  // recorded only
    // Set directly in the fixture; the order reads it through its pointer when it applies the
    // remembered column.
    latestAscending = true;
    order.applyRememberedOrder();
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "mango", "Zebra"}));  // oldest first

    // There are no prototypes until assignSortPrototype builds them with the preference of that
    // moment.
    EXPECT_FALSE(order.sortDescriptorPrototype("name"));
    defaults.setInteger(kTableSortCompareKey, 1);
    order.assignSortPrototype();
    EXPECT_EQ(order.sortDescriptorPrototype("name"),
              (SortDescriptor{"name", true, TextComparison::Localized}));
    EXPECT_EQ(order.sortDescriptorPrototype("category"),
              (SortDescriptor{"categoryPtr.cat_category", true, TextComparison::Localized}));
    // Date columns stay Plain although the preference is 1.
    EXPECT_EQ(order.sortDescriptorPrototype("modificationDate"),
              (SortDescriptor{"modificationDate", true, TextComparison::Plain}));
    EXPECT_FALSE(order.sortDescriptorPrototype("editable"));
}

TEST_F(NoteSortingTest, PreferenceChangeReordersOnlyWithARememberedColumn) {
    order.startObserving(defaults);
    defaults.setInteger(kTableSortCompareKey, 0);
    EXPECT_EQ(doc.edits, 0);  // nothing remembered: order and edited state stay
    EXPECT_TRUE(list.sortDescriptors().empty());
    // The prototypes follow the preference even though the list was not reordered.
    EXPECT_EQ(order.sortDescriptorPrototype("name")->comparison, TextComparison::Plain);

    latest = "name";
    latestAscending = true;
    order.applyRememberedOrder();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "apple", "mango"}));
    // Forgets earlier edits, so the next check counts just the one caused by the preference
    // change.
    doc.edits = 0;
    defaults.setInteger(kTableSortCompareKey, 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "mango", "Zebra"}));
    EXPECT_EQ(doc.edits, 1);
    EXPECT_EQ(order.sortDescriptorPrototype("name")->comparison, TextComparison::LocalizedCaseInsensitive);

    order.stopObserving();
    // No longer observed, so this change counts no edit. The list takes up plain order when it is
    // applied again below.
    defaults.setInteger(kTableSortCompareKey, 0);
    EXPECT_EQ(doc.edits, 1);
    order.setPreferenceReader([] { return std::int64_t{0}; });
    order.applyRememberedOrder();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Zebra", "apple", "mango"}));
}

}  // namespace
}  // namespace quillet
