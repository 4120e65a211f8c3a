#include "core/filter/SortDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quillet {
namespace {

RecordPtr note(std::optional<std::string> name, std::optional<double> created = std::nullopt) {
    auto r = Record::make();
    if (name) r->set("name", Value::string(*name));
    if (created) r->set("creationDate", Value::date(*created));
    return r;
}

std::vector<std::string> names(const RecordArray& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->stringForKey("name").value_or("<none>"));
    return out;
}

std::vector<std::string> sorted(std::vector<std::optional<std::string>> titles, TextComparison cmp,
                                bool asc = true) {
    RecordArray list;
    for (auto& t : titles) list.push_back(note(t));
    SortKeyCache cache;
    sortRecords(list, {{"name", asc, cmp}}, cache);
    return names(list);
}

TEST(SortDescriptor, PreferenceValuesChooseTheComparison) {
    EXPECT_EQ(textComparisonForPreference(0), TextComparison::Plain);
    EXPECT_EQ(textComparisonForPreference(1), TextComparison::Localized);
    EXPECT_EQ(textComparisonForPreference(2), TextComparison::LocalizedCaseInsensitive);
    EXPECT_EQ(textComparisonForPreference(-7), TextComparison::LocalizedCaseInsensitive);
}

TEST(SortDescriptor, TextComparisons) {
    using V = std::vector<std::string>;
    const std::vector<std::optional<std::string>> in = {"Zebra", "apple", "Apple", "éclair", "eclair", "ant"};
    // Plain: code units, upper case before lower case, é after every ASCII letter.
    EXPECT_EQ(sorted(in, TextComparison::Plain), (V{"Apple", "Zebra", "ant", "apple", "eclair", "éclair"}));
    // Localised: alphabetical; case breaks ties (lower case first), accents count.
    EXPECT_EQ(sorted(in, TextComparison::Localized),
              (V{"ant", "apple", "Apple", "eclair", "éclair", "Zebra"}));
    // Ignoring case: apple and Apple are equal and keep their input order.
    EXPECT_EQ(sorted(in, TextComparison::LocalizedCaseInsensitive),
              (V{"ant", "apple", "Apple", "eclair", "éclair", "Zebra"}));
    EXPECT_EQ(sorted({"Apple", "apple"}, TextComparison::LocalizedCaseInsensitive), (V{"Apple", "apple"}));
}

TEST(SortDescriptor, PlainOrderIsUtf16Order) {
    // U+FF21 (fullwidth A) is one UTF-16 unit above the surrogates of U+1F600.
    const std::string fullwidthA = "\xEF\xBC\xA1", grin = "\xF0\x9F\x98\x80";
    EXPECT_EQ(sorted({fullwidthA, grin, "z"}, TextComparison::Plain),
              (std::vector<std::string>{"z", grin, fullwidthA}));
    EXPECT_LT(compareValues(Value::string(grin), Value::string(fullwidthA), TextComparison::Plain), 0);
    EXPECT_LT(compareValues(Value::string("ab"), Value::string("abc"), TextComparison::Plain), 0);
}

TEST(SortDescriptor, MissingValuesComeFirstAscendingAndLastDescending) {
    using V = std::vector<std::string>;
    for (auto cmp :
         {TextComparison::Plain, TextComparison::Localized, TextComparison::LocalizedCaseInsensitive}) {
        EXPECT_EQ(sorted({"b", std::nullopt, "a"}, cmp, true), (V{"<none>", "a", "b"}));
        EXPECT_EQ(sorted({"b", std::nullopt, "a"}, cmp, false), (V{"b", "a", "<none>"}));
    }
    EXPECT_EQ(sorted({"b", "", "a"}, TextComparison::Localized), (V{"", "a", "b"}));
}

TEST(SortDescriptor, DatesKeyPathsAndSecondaryKeys) {
    RecordArray list{note("late", 300), note("none"), note("early", -50), note("mid", 100)};
    SortKeyCache cache;
    sortRecords(list, {{"creationDate", true, TextComparison::Plain}}, cache);
    EXPECT_EQ(names(list), (std::vector<std::string>{"none", "early", "mid", "late"}));
    sortRecords(list, {{"creationDate", false, TextComparison::Plain}}, cache);
    EXPECT_EQ(names(list), (std::vector<std::string>{"late", "mid", "early", "none"}));

    // Through a reference: notes ordered by their category's name, ties by title.
    auto work = Record::make(), home = Record::make();
    work->set("cat_category", Value::string("Work"));
    home->set("cat_category", Value::string("home"));
    RecordArray notes{note("w2"), note("h"), note("w1"), note("x")};
    notes[0]->set("categoryPtr", Value::strongReference(work));
    notes[1]->set("categoryPtr", Value::strongReference(home));
    notes[2]->set("categoryPtr", Value::strongReference(work));
    sortRecords(notes,
                {{"categoryPtr.cat_category", true, TextComparison::LocalizedCaseInsensitive},
                 {"name", true, TextComparison::Plain}},
                cache);
    EXPECT_EQ(names(notes), (std::vector<std::string>{"x", "h", "w1", "w2"}));
}

// Long lists have their keys read on several threads: the order is the one a pass record by
// record gives (a visitor keeps sortOrder on one thread), also for values that change between
// passes, mixed kinds, missing records and a record listed twice.
TEST(SortDescriptor, LongListsOrderAsARecordByRecordPass) {
    RecordArray list;
    const char* const words[] = {"b\xC3\xA9ta",       "Beta", "alpha", "ALPHA",
                                 "\xC3\xA9t\xC3\xA9", "zeta", "Zeta",  ""};
    for (int i = 0; i < 9000; ++i) {
        auto r = Record::make();
        if (i % 11 == 0) {
            r->set("name", Value::integer(i % 7));
        } else if (i % 13 != 0) {
            r->set("name", Value::string(std::string(words[i % std::size(words)]) + std::to_string(i % 97)));
        }
        r->set("creationDate", Value::date((i * 7919) % 1000));
        list.push_back(r);
    }
    list[5] = nullptr;
    list[6000] = list[10];
    for (TextComparison cmp :
         {TextComparison::Plain, TextComparison::Localized, TextComparison::LocalizedCaseInsensitive}) {
        const std::vector<SortDescriptor> by{{"name", false, cmp},
                                             {"creationDate", true, TextComparison::Plain}};
        SortKeyCache wide, narrow;
        std::vector<std::uint32_t> a, b;
        for (int pass = 0; pass < 3; ++pass) {
            sortOrder(list, by, wide, a, pass > 0);
            sortOrder(list, by, narrow, b, pass > 0, [](std::size_t) {});
            ASSERT_EQ(a, b) << "pass " << pass;
            list[100 + pass]->set("name", Value::string("AAA" + std::to_string(pass)));
            list[200 + pass]->set("creationDate", Value::date(-pass));
        }
    }
}

TEST(SortDescriptor, CachedKeysFollowChangedValues) {
    RecordArray list{note("b"), note("a"), note("c")};
    SortKeyCache cache;
    const std::vector<SortDescriptor> byName{{"name", true, TextComparison::Localized}};
    sortRecords(list, byName, cache);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cache.size(), 3u);
    list[0]->set("name", Value::string("z"));  // a renamed
    list[1]->set("name", Value());             // b loses its title
    sortRecords(list, byName, cache);
    EXPECT_EQ(names(list), (std::vector<std::string>{"<none>", "c", "z"}));
}

// Renaming a few notes of an ordered list mends the order by moving them: the result must be the
// stable sort's, ties included (equal titles keep their places relative to each other), for a
// note moved up, down, to either end, onto a title others share, and several at once.
TEST(SortDescriptor, AReorderAfterRenamesIsTheStableSortsOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> renames;
    };
    const std::vector<Case> cases{
        {"up", {{30, "b 000"}}},
        {"down", {{3, "t 999"}}},
        {"to the front", {{20, "0"}}},
        {"to the end", {{5, "zzz"}}},
        {"onto shared titles", {{40, "m"}, {2, "m"}}},
        {"several", {{1, "q"}, {10, "c"}, {25, "k 1"}, {33, "a"}}},
        {"many (sorted in full)", {{1, "q"}, {7, "c"}, {13, "k"}, {19, "a"}, {29, "z"}, {37, "e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordArray records;
        // Titles with repeats, so that ties decide places.
        for (int i = 0; i < 50; ++i)
            records.push_back(
                note(std::string(1, static_cast<char>('a' + (i * 7) % 26)) + (i % 3 ? "" : " x")));
        const std::vector<SortDescriptor> byName{{"name", true, TextComparison::LocalizedCaseInsensitive}};
        SortKeyCache cache;
        std::vector<std::uint32_t> order;
        sortOrder(records, byName, cache, order);
        // The arranged list as the user sees it, then the renames of records at those rows.
        const std::uint64_t since = Record::changeCount();
        for (const auto& [row, title] : c.renames) records[order[row]]->set("name", Value::string(title));
        std::vector<std::uint32_t> expected = order;
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareValues(records[a]->valueForKeyPath("name"), records[b]->valueForKeyPath("name"),
                                 TextComparison::LocalizedCaseInsensitive) < 0;
        });
        // Mended from the records' change log (only the renamed notes are read), told the
        // order is the last one (the changed keys say which records moved), and not told (where
        // the order breaks says it).
        std::vector<std::uint32_t> mended = order;
        std::vector<std::uint32_t> unknown = order;
        EXPECT_TRUE(sortOrder(records, byName, cache, order, true));
        EXPECT_EQ(order, expected);
        EXPECT_TRUE(sortOrder(records, byName, cache, unknown, false));
        EXPECT_EQ(unknown, expected);
        EXPECT_TRUE(reorderAfterChanges(records, byName, cache, mended, since));
        EXPECT_EQ(mended, expected);
    }
}

// The change log mends an order only where it can tell: a change to a key the order does not
// read moves nothing; whatever it cannot see through is left to a whole sort.
TEST(SortDescriptor, AReorderFromTheChangeLogRefusesWhatItCannotTell) {
    auto category = Record::make();
    category->set("cat_category", Value::string("m"));
    RecordArray records;
    for (char c : std::string("hdbfjacgie")) {
        auto r = note(std::string(1, c));
        r->set("categoryPtr", Value::strongReference(category));
        records.push_back(r);
    }
    const std::vector<SortDescriptor> byName{{"name", true, TextComparison::LocalizedCaseInsensitive}};
    const std::vector<SortDescriptor> byCategory{{"categoryPtr.cat_category", true, TextComparison::Plain},
                                                 {"name", true, TextComparison::Plain}};
    struct Case {
        const char* what;
        const std::vector<SortDescriptor>* order;
        std::function<void(RecordArray&)> change;
        bool mended;
    };
    const Case cases[] = {
        {"a key the order does not read", &byName,
         [](RecordArray& r) { r[0]->set("modificationDate", Value::date(5)); }, true},
        {"a record outside the list", &byName, [&](RecordArray&) { category->set("x", Value::integer(1)); },
         true},
        {"one rename", &byName, [](RecordArray& r) { r[2]->set("name", Value::string("z")); }, true},
        {"a title removed", &byName, [](RecordArray& r) { r[4]->remove("name"); }, true},
        {"a record replaced whole", &byName, [](RecordArray& r) { *r[1] = *note("zz"); }, true},
        {"more changes than it mends", &byName,
         [](RecordArray& r) {
             for (int k = 0; k < 20; ++k) r[k % 10]->set("name", Value::string(std::to_string(k)));
         },
         false},
        {"through the category", &byCategory,
         [&](RecordArray&) { category->set("cat_category", Value::string("n")); }, false},
        {"a note's category name through its category", &byCategory,
         [](RecordArray& r) { r[3]->set("name", Value::string("0")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordArray list;
        for (const auto& r : records) list.push_back(r->shallowCopy());
        SortKeyCache cache;
        std::vector<std::uint32_t> order;
        sortOrder(list, *c.order, cache, order);
        const std::vector<std::uint32_t> before = order;
        const std::uint64_t since = Record::changeCount();
        c.change(list);
        std::vector<std::uint32_t> mended = order;
        ASSERT_EQ(reorderAfterChanges(list, *c.order, cache, mended, since), c.mended);
        if (!c.mended) {
            EXPECT_EQ(mended, before) << "a refusal leaves the order as it was";
            continue;
        }
        SortKeyCache fresh;
        std::vector<std::uint32_t> expected = before;
        sortOrder(list, *c.order, fresh, expected);
        EXPECT_EQ(mended, expected);
    }
    // The same record twice in the list has two places: not mended.
    RecordArray doubled{records[0], records[1], records[0]};
    SortKeyCache cache;
    std::vector<std::uint32_t> order;
    sortOrder(doubled, byName, cache, order);
    const std::uint64_t since = Record::changeCount();
    records[0]->set("name", Value::string("zz"));
    EXPECT_FALSE(reorderAfterChanges(doubled, byName, cache, order, since));
}

}  // namespace
}  // namespace quillet
