/*
 * Checks the controller of a document's category list: the names, identifiers, colours and counts
 * it gives to categories, and how it fills in lists that lack them. The fixture reaches both the
 * controller and the list it works on, so a test can fill the list directly and then ask the
 * controller. Before asking for a free name or identifier, such a test calls rearrangeObjects to
 * let the controller see the new content.
 */
#include <gtest/gtest.h>

#include "core/model/CategoryArrayController.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
using quillet::testing::makeCategory;

namespace {

class CategoryList : public quillet::testing::DocumentTestBase {
  protected:
    ColoredCategoryArrayController& controller() { return doc->categoryList; }
    // Returned by reference, so clearing or assigning it changes the document's own list.
    RecordArray& list() { return doc->document().categories; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& c : list()) out.push_back(c->stringForKey(key::cat_category).value_or("<none>"));
        return out;
    }
};

// newObject only builds the record; putting it into the list is left to the caller. On an empty
// list it gets the plain default name, identifier 1 and a count of 0.
TEST_F(CategoryList, DefaultCategoryOnAnEmptyList) {
    auto cat = controller().newObject();
    EXPECT_TRUE(list().empty()) << "newObject does not append";
    std::vector<std::string> keys;
    for (auto& [k, v] : cat->entries()) keys.push_back(k);
    // The comparison covers the order of the keys as well as their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"cat_category", "cat_backColor", "cat_textColor",
                                              "cat_howManyUsingThis", "cat_uniqueID", "records"}));
    EXPECT_EQ(cat->stringForKey(key::cat_category), "Generic");
    EXPECT_EQ(cat->get(key::cat_uniqueID), Value::integer(1));
    EXPECT_EQ(cat->get(key::cat_howManyUsingThis), Value::integer(0));
    auto back = cat->get(key::cat_backColor).asMap();
    // Stops here if the colour is missing, since the lines below follow the pointer.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get(key::r), Value::real(0.75));
    EXPECT_EQ(back->get(key::b), Value::real(0.75));
    EXPECT_EQ(back->get(key::a), Value::integer(1));
    auto text = cat->get(key::cat_textColor).asMap();
    ASSERT_TRUE(text);
    for (auto k : {key::r, key::g, key::b, key::a}) EXPECT_EQ(text->get(k), Value::integer(1));
    auto members = cat->get(key::records).asList();
    // The member list must exist and be empty, which is not the same as the key being absent.
    ASSERT_TRUE(members);
    EXPECT_TRUE(members->items.empty());
}

TEST_F(CategoryList, FreeNames) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    // The plain name wins whenever it is free, even if "Generic 1" exists. Otherwise the smallest
    // free number is used, so "Generic" and "Generic 2" give "Generic 1". Names are compared
    // exactly: a different case or a trailing space makes a different name.
    const Case cases[] = {
        {{}, "Generic"},
        {{"Generic", "Generic 1"}, "Generic 2"},
        {{"Generic 1"}, "Generic"},
        {{"generic"}, "Generic"},
        {{"Generic "}, "Generic"},
        {{"Generic", "Generic 2"}, "Generic 1"},
    };
    for (const auto& c : cases) {
        list().clear();
        std::int64_t id = 1;
        for (auto& n : c.existing) list().push_back(makeCategory(n, id++));
        // The list was filled behind the controller's back, so it has to rearrange before it can
        // give an answer for these names.
        controller().rearrangeObjects();
        EXPECT_EQ(controller().newObject()->stringForKey(key::cat_category), c.expected);
    }
}

// The search for a free number ends at 31999. With the plain name and all numbers up to there
// taken, the result is "Generic 31999" although that name is in use, so callers cannot count on a
// unique name at the limit.
TEST_F(CategoryList, PostfixStopsAt31999) {
    list().push_back(makeCategory("Generic", 1));
    for (int n = 1; n <= 31999; ++n) list().push_back(makeCategory("Generic " + std::to_string(n), n + 1));
    controller().rearrangeObjects();
    EXPECT_EQ(controller().unusedCategoryNameWithPostfix("Generic"), "Generic 31999");
    // A name that nobody uses comes back unchanged, without a number.
    EXPECT_EQ(controller().unusedCategoryNameWithPostfix("Other"), "Other");
}

TEST_F(CategoryList, SmallestFreeIdentifier) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::int64_t expected;
    };
    // The lowest gap is used, not the highest identifier plus one: 1, 2, 4 gives 3, and 2, 3 gives
    // 1.
    const Case cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{}, 1}, {{1}, 2}};
    for (const auto& c : cases) {
        list().clear();
        for (auto id : c.ids) list().push_back(makeCategory("c" + std::to_string(id), id));
        controller().rearrangeObjects();
        EXPECT_EQ(controller().newUniqueID(), c.expected);
    }
    // A removed category's identifier is given out again.
    list().clear();
    controller().rearrangeObjects();
    auto first = controller().addDefault();
    controller().addDefault();
    // Adding selects the new category, so without this line remove() would take the second one and
    // identifier 1 would still be in use.
    controller().setSelectedObjects({first});
    controller().remove();
    EXPECT_EQ(controller().addDefault()->intForKey(key::cat_uniqueID), 1);
}

// A name given explicitly is kept as it is, with no number added, so titles need not be unique.
// Identifiers still differ, which makes them the way to tell such categories apart.
TEST_F(CategoryList, AddWithNameAllowsDuplicatesAndTitleLookupTakesTheFirst) {
    auto a = controller().addWithName("Work");
    auto b = controller().addWithName("Work");
    EXPECT_NE(a, b);
    EXPECT_EQ(controller().categoryWithTitle("Work"), a);
    // The lookup by title respects case and returns null when nothing matches.
    EXPECT_EQ(controller().categoryWithTitle("work"), nullptr);
    EXPECT_EQ(controller().selectedObjects(), RecordArray{b}) << "an added category becomes the selection";
    EXPECT_EQ(a->intForKey(key::cat_uniqueID), 1);
    EXPECT_EQ(b->intForKey(key::cat_uniqueID), 2);
}

// Counts can be changed through the record or through its identifier. Both ways return false and
// change nothing if the category is not in the list.
TEST_F(CategoryList, CountChanges) {
    auto a = controller().addDefault();
    auto outsider = makeCategory("outside", 9);
    EXPECT_TRUE(controller().incrementObjBy(a, 3));
    EXPECT_TRUE(controller().incrementObjBy(a, -1));
    // The count starts at 0, and 3 and -1 add up to 2.
    EXPECT_EQ(a->get(key::cat_howManyUsingThis), Value::integer(2));
    EXPECT_FALSE(controller().incrementObjBy(outsider, 1));
    // A refused change must not create the count key on the record either.
    EXPECT_FALSE(outsider->contains(key::cat_howManyUsingThis));

    // Identifier 0 is refused outright, and 42 belongs to no category. The count of the listed
    // category stays at 2 until identifier 1 is used below.
    EXPECT_FALSE(controller().incrementObjUsingThisInCategoryWithUniqueIDBy(0, 5));
    EXPECT_FALSE(controller().incrementObjUsingThisInCategoryWithUniqueIDBy(42, 5));
    EXPECT_EQ(a->intForKey(key::cat_howManyUsingThis), 2);
    EXPECT_TRUE(controller().incrementObjUsingThisInCategoryWithUniqueIDBy(1, 5));
    EXPECT_EQ(a->intForKey(key::cat_howManyUsingThis), 7);

    // A category without an identifier is found only under 0, which never changes a count.
    auto noID = Record::make();
    controller().addObject(noID);
    EXPECT_EQ(controller().getCategoryWithUniqueID(0), noID);
    EXPECT_FALSE(controller().incrementObjUsingThisInCategoryWithUniqueIDBy(0, 1));
}

TEST_F(CategoryList, SelectionAndLastCategory) {
    EXPECT_FALSE(controller().canRemove());
    EXPECT_EQ(controller().getLastCategory(), nullptr);
    auto a = controller().addDefault();
    auto b = controller().addDefault();
    auto c = controller().addDefault();
    EXPECT_EQ(controller().getLastCategory(), c);
    // Selecting the outer two makes remove() take rows that are not adjacent, leaving b.
    controller().setSelectedObjects({a, c});
    controller().remove();
    EXPECT_EQ(list(), RecordArray{b});
    // Unlike the fixture of the array controller tests, this controller avoids an empty selection,
    // so b is selected without being asked for and the next remove() works at once.
    EXPECT_TRUE(controller().canRemove()) << "an entry stays selected while the list is not empty";
    controller().remove();
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(controller().canRemove());
}

// Text edits mark the document as edited even though no record changes here.
TEST_F(CategoryList, ControlTextDidChangeMarksTheDocumentEdited) {
    EXPECT_FALSE(doc->document().isDocumentEdited());
    controller().controlTextDidChange();
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

// Missing values are filled in while existing colours and counts are kept. Identifiers are the
// exception: they are assigned anew from 1 in list order, so 17 becomes 1 and the category without
// one gets 2.
TEST_F(CategoryList, AncientAdjustment) {
    // An empty list gets one default category.
    controller().adjustFromAncientRelease(list());
    EXPECT_EQ(names(), std::vector<std::string>{"Generic"});

    list().clear();
    controller().rearrangeObjects();
    auto colored = makeCategory("A", 17);
    // This colour has only one component. The check further down expects the very same map back,
    // so an incomplete colour is not replaced by the default.
    auto red = Record::make();
    red->set(key::r, Value::integer(1));
    colored->set(key::cat_backColor, Value::map(red));
    colored->set(key::cat_howManyUsingThis, Value::integer(4));
    // Has nothing but a name, so its identifier, count and both colours must come from the
    // adjustment.
    auto bare = Record::make();
    bare->set(key::cat_category, Value::string("B"));
    list() = {colored, bare};
    controller().adjustFromAncientRelease(list());
    EXPECT_EQ(colored->get(key::cat_uniqueID), Value::integer(1));
    EXPECT_EQ(bare->get(key::cat_uniqueID), Value::integer(2));
    EXPECT_EQ(colored->get(key::cat_backColor).asMap(), red) << "an existing colour stays";
    EXPECT_EQ(colored->get(key::cat_howManyUsingThis), Value::integer(4));
    EXPECT_EQ(bare->get(key::cat_howManyUsingThis), Value::integer(0));
    EXPECT_EQ(bare->get(key::cat_backColor), Value::map(ColoredCategoryArrayController::defaultBackColor()));
    EXPECT_EQ(bare->get(key::cat_textColor), Value::map(ColoredCategoryArrayController::defaultTextColor()));
}

}  // namespace
