/*
 * Exercises two helpers on records built in memory: the conversion between a colour record and a
 * Color, and the search of a category array by identifier or by name. The colour test goes from
 * record to Color and back, then looks at a value that single precision can't hold exactly. The
 * lookup test grows one array as it goes, so the expected indexes depend on the order in which
 * categories were added.
 */
#include <gtest/gtest.h>

#include "core/model/DocumentSession.h"
#include "core/storage/ColorConversion.h"
#include "core/storage/Records.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
using quillet::testing::makeCategory;

TEST(ColorUtil, ColourMapsConvertThroughSinglePrecision) {
    auto orange = Record::make();
    // Integer, real and boolean values all count as components: integer 1 and boolean true both
    // read as 1.0. The way back writes reals, so a round trip keeps the colour but not the stored
    // types.
    orange->set(key::r, Value::integer(1));
    orange->set(key::g, Value::real(0.5));
    orange->set(key::b, Value::integer(0));
    orange->set(key::a, Value::boolean(true));
    Color c = ColorConversion::colorFromDict(*orange);
    EXPECT_EQ(c, (Color{1.0, 0.5, 0.0, 1.0}));
    auto back = ColorConversion::dictFromColor(c);
    EXPECT_TRUE(back->isMutable());
    EXPECT_EQ(back->get(key::r), Value::real(1.0));
    EXPECT_EQ(back->get(key::g), Value::real(0.5));
    EXPECT_EQ(back->get(key::b), Value::real(0.0));
    EXPECT_EQ(back->get(key::a), Value::real(1.0));

    auto tenth = Record::make();
    tenth->set(key::r, Value::real(0.1));
    Color t = ColorConversion::colorFromDict(*tenth);
    // 0.1 has no exact float form, so the narrowed value widens to about 0.1000000015 and differs
    // from the double 0.1. The values 0.5 and 1 above are exact in both precisions and can't show
    // this.
    EXPECT_EQ(t.r, static_cast<double>(0.1f));
    EXPECT_NE(t.r, 0.1);
    EXPECT_EQ(t.a, 0.0) << "a colour map without alpha is fully transparent";
}

TEST(CategoryLookups, FirstMatchWinsAndNamesMatchExactly) {
    RecordArray cats = {makeCategory("A", 1), makeCategory("B", 5), makeCategory("C", 3),
                        makeCategory("D", 5)};
    // Indexes 1 and 3 both carry identifier 5; the lower index is returned.
    EXPECT_EQ(Document::catInArrayWithUniqueID(cats, 5), cats[1]);
    EXPECT_EQ(Document::catInArrayWithUniqueID(cats, 2), nullptr);
    EXPECT_EQ(Document::catInArrayWithUniqueID({}, 1), nullptr);
    EXPECT_EQ(Document::catInArrayWithUniqueName({}, "A"), nullptr);

    cats.push_back(makeCategory("Work", 8));
    cats.push_back(makeCategory("Work", 9));
    EXPECT_EQ(Document::catInArrayWithUniqueName(cats, "Work"), cats[4]);
    EXPECT_EQ(Document::catInArrayWithUniqueName(cats, "work"), nullptr);
    EXPECT_EQ(Document::catInArrayWithUniqueName(cats, "Work "), nullptr);
    EXPECT_EQ(Document::catInArrayWithUniqueName(cats, std::nullopt), nullptr);
    // Composed and decomposed forms are different names.
    cats.push_back(makeCategory("caf\xc3\xa9", 10));
    // The stored name ends in one code point (bytes C3 A9), the searched one in a plain e followed
    // by a combining accent (CC 81). No normalisation takes place before the comparison.
    EXPECT_EQ(Document::catInArrayWithUniqueName(cats, "cafe\xcc\x81"), nullptr);

    // A category without an identifier answers to 0 only; one without a name to nothing.
    auto anonymous = Record::make();
    RecordArray withAnonymous = {anonymous};
    EXPECT_EQ(Document::catInArrayWithUniqueID(withAnonymous, 0), anonymous);
    EXPECT_EQ(Document::catInArrayWithUniqueID(withAnonymous, 1), nullptr);
    EXPECT_EQ(Document::catInArrayWithUniqueName(withAnonymous, ""), nullptr);
}
