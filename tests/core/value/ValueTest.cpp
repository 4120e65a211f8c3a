#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/value/Value.h"

using namespace quillet;

TEST(Value, NumericReadsAcceptEveryNumberForm) {
    struct Case {
        Value v;
        std::int64_t asInt;
        double asDouble;
        bool asBool;
    };
    const Case cases[] = {
        {Value::boolean(true), 1, 1.0, true},
        {Value::boolean(false), 0, 0.0, false},
        {Value::integer(-7), -7, -7.0, true},
        {Value::real(2.9), 2, 2.9, true},
        {Value::real(-2.9), -2, -2.9, true},
        {Value::real(0.4), 0, 0.4, false},
        {Value::real(std::numeric_limits<double>::quiet_NaN()), 0, 0, false},
        {Value::real(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true},
        {Value::string("5"), 0, 0.0, false},
        {Value(), 0, 0.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.toInt64(), c.asInt);
        if (!std::isnan(c.v.toDouble())) {
            EXPECT_EQ(c.v.toDouble(), c.asDouble);
        }
        EXPECT_EQ(c.v.toBool(), c.asBool);
    }
    EXPECT_EQ(Value::unsignedInteger(18446744073709551615ull).kind(), Value::Kind::UInt);
    EXPECT_EQ(Value::unsignedInteger(40000).kind(), Value::Kind::Int);
    EXPECT_EQ(Value::unsignedInteger(18446744073709551615ull).toUInt64(), 18446744073709551615ull);
}

TEST(Value, KindsStayDistinct) {
    EXPECT_FALSE(Value::boolean(true) == Value::integer(1));
    EXPECT_FALSE(Value::real(1.0, true) == Value::real(1.0, false));
    EXPECT_FALSE(Value::string("a", true) == Value::string("a", false));
    EXPECT_TRUE(Value::data(Bytes{1, 2}) == Value::data(Bytes{1, 2}));
}

TEST(Record, KeepsKeyOrderAndRemovesOnNone) {
    auto r = Record::make();
    r->set("b", Value::integer(1));
    r->set("a", Value::integer(2));
    r->set("b", Value::integer(3));
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ(r->entries()[0].first, "b");
    EXPECT_EQ(r->intForKey("b"), 3);
    r->set("b", Value());
    EXPECT_FALSE(r->contains("b"));
    EXPECT_EQ(r->intForKey("missing"), 0);
    EXPECT_FALSE(r->boolForKey("missing"));
}

TEST(Record, KeyPathsWalkReferencesAndMaps) {
    auto cat = Record::make();
    cat->set("cat_category", Value::string("Work"));
    auto note = Record::make();
    note->set("categoryPtr", Value::strongReference(cat));
    EXPECT_EQ(note->valueForKeyPath("categoryPtr.cat_category").stringValue(), "Work");
    EXPECT_TRUE(note->valueForKeyPath("categoryPtr.missing").isNone());
    EXPECT_TRUE(note->valueForKeyPath("nothing.cat_category").isNone());

    // A weak link does not keep its target alive.
    auto other = Record::make();
    {
        auto gone = Record::make();
        other->set("link", Value::weakReference(gone));
    }
    EXPECT_EQ(other->get("link").asRecord(), nullptr);
}

// Whoever derived something from many records asks which changed since it looked: every change
// to an existing record is listed with its key, in order, while few and remembered.
TEST(Record, ChangesSinceACountListRecordAndKey) {
    auto a = Record::make();
    auto b = Record::make();
    a->set("name", Value::string("x"));
    const std::uint64_t since = Record::changeCount();
    a->set("name", Value::string("y"));
    b->set("other", Value::integer(1));
    b->remove("other");
    b->remove("missing");  // no change
    *a = *b;
    (void)Record::make();  // a new record is in no list: counted, not listed
    const auto changes = Record::changesSince(since, 16);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->size(), 4u);
    const Record::Change expected[] = {{a.get(), Record::keyHash("name")},
                                       {b.get(), Record::keyHash("other")},
                                       {b.get(), Record::keyHash("other")},
                                       {a.get(), Record::kEveryKey}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*changes)[i].record, expected[i].record) << i;
        EXPECT_EQ((*changes)[i].keyHash, expected[i].keyHash) << i;
    }
    EXPECT_FALSE(Record::changesSince(since, 3)) << "more than the limit";
    EXPECT_TRUE(Record::changesSince(Record::changeCount(), 0)->empty());
    for (int i = 0; i < 600; ++i) a->set("n", Value::integer(i));
    EXPECT_FALSE(Record::changesSince(since, 1000)) << "forgotten";
}
