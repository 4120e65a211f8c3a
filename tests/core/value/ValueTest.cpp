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
    // Reals are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and 0.4 reads as false. NaN
    // gives 0, 1e300 stops at the largest integer, and text is not parsed.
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
        // NaN is unequal even to itself, so EXPECT_EQ would fail for that row.
        if (!std::isnan(c.v.toDouble())) {
            EXPECT_EQ(c.v.toDouble(), c.asDouble);
        }
        EXPECT_EQ(c.v.toBool(), c.asBool);
    }
    // A number too large for a signed 64-bit integer keeps the UInt kind; 40000 fits and becomes
    // Int.
    EXPECT_EQ(Value::unsignedInteger(18446744073709551615ull).kind(), Value::Kind::UInt);
    EXPECT_EQ(Value::unsignedInteger(40000).kind(), Value::Kind::Int);
    EXPECT_EQ(Value::unsignedInteger(18446744073709551615ull).toUInt64(), 18446744073709551615ull);
}

TEST(Value, KindsStayDistinct) {
    EXPECT_FALSE(Value::boolean(true) == Value::integer(1));
    EXPECT_FALSE(Value::real(1.0, true) == Value::real(1.0, false));
    EXPECT_FALSE(Value::string("a", true) == Value::string("a", false));
    EXPECT_TRUE(Value::data(Bytes{1, 2}) == Value::data(Bytes{1, 2}));
    EXPECT_FALSE(Value::data(Bytes{1, 2}, true) == Value::data(Bytes{1, 2}, false));
    EXPECT_TRUE(Value::rect({1, 2, 3, 4}) == Value::rect({1, 2, 3, 4}));
    EXPECT_FALSE(Value::rect({1, 2, 3, 4}) == Value::rect({1, 2, 3, 5}));
    // A link is its target, whether it keeps it alive or not.
    auto target = Record::make();
    EXPECT_TRUE(Value::strongReference(target) == Value::weakReference(target));
    EXPECT_FALSE(Value::strongReference(target) == Value::strongReference(Record::make()));
    EXPECT_EQ(Value::weakReference(target).kind(), Value::Kind::Reference);
    EXPECT_TRUE(Value::weakReference(target).isWeakReference());
    EXPECT_FALSE(Value::strongReference(target).isWeakReference());
    EXPECT_TRUE(Value::string("a", true).isMutable());
    EXPECT_FALSE(Value::string("a").isMutable());
}

TEST(Record, KeepsKeyOrderAndRemovesOnNone) {
    auto r = Record::make();
    r->set("b", Value::integer(1));
    r->set("a", Value::integer(2));
    // Setting a key again replaces its value in place, so "b" stays first and the size stays 2.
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
    // A step that finds nothing ends the walk with none instead of failing.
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

// A copy shares its entries until either side is written; each then sees only its own writes,
// whichever side writes first, and a copy of the first few entries never sees the rest.
TEST(Record, CopiesShareEntriesUntilEitherIsWritten) {
    enum class Writer { Original, Copy };
    struct Case {
        const char* what;
        std::size_t prefix;
        Writer writer;
        void (*write)(Record&);
    };
    const Case cases[] = {
        {"set on the original", 3, Writer::Original, [](Record& r) { r.set("a", Value::integer(9)); }},
        {"set on the copy", 3, Writer::Copy, [](Record& r) { r.set("a", Value::integer(9)); }},
        {"remove on the original", 3, Writer::Original, [](Record& r) { r.remove("b"); }},
        {"a value reached for writing", 3, Writer::Original,
         [](Record& r) { *r.find("c") = Value::integer(9); }},
        {"a key added to a prefix copy", 2, Writer::Copy, [](Record& r) { r.set("d", Value::integer(4)); }},
        {"a key added to the original", 2, Writer::Original,
         [](Record& r) { r.set("d", Value::integer(4)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto original = Record::make();
        original->set("a", Value::integer(1));
        original->set("b", Value::string("two"));
        original->set("c", Value::integer(3));
        const std::vector<Record::Entry> before = original->entries();
        RecordPtr copy = original->sharedPrefix(c.prefix);
        ASSERT_EQ(copy->size(), c.prefix);
        EXPECT_EQ(copy->entries().data(), original->entries().data()) << "shared, not copied";
        const std::vector<Record::Entry> copyBefore = copy->entries();

        c.write(c.writer == Writer::Original ? *original : *copy);
        Record& untouched = c.writer == Writer::Original ? *copy : *original;
        const std::vector<Record::Entry>& expected = c.writer == Writer::Original ? copyBefore : before;
        EXPECT_EQ(untouched.entries(), expected);
        Record& written = c.writer == Writer::Original ? *original : *copy;
        EXPECT_NE(written.entries(), expected);
    }
    // Once the copy is gone, writing the original copies nothing.
    auto alone = Record::make();
    alone->set("a", Value::integer(1));
    alone->set("b", Value::integer(2));
    { auto copy = alone->sharedPrefix(1); }
    const auto* at = alone->entries().data();
    alone->set("a", Value::integer(5));
    EXPECT_EQ(alone->entries().data(), at);
}

// A shared copy made for writing out is no change: no count, nothing listed. A write to either
// side after it is one, as any write is.
TEST(Record, SharedCopiesAreNoChange) {
    auto note = Record::make();
    note->set("name", Value::string("x"));
    const std::uint64_t since = Record::changeCount();
    auto copy = note->sharedPrefix(note->size());
    auto fresh = Record::makeUncounted();
    fresh->appendNew("k", Value::integer(1));
    EXPECT_EQ(Record::changeCount(), since);
    note->set("name", Value::string("y"));
    const auto changes = Record::changesSince(since, 4);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ((*changes)[0].record, note.get());
    EXPECT_EQ(copy->stringForKey("name"), "x");
}

// Keys are shared copies of their text, or their own beyond the table's bounds; either way a key
// is exactly the text it was read with and equal to every other key of that text.
TEST(RecordKey, KeepsItsTextExactly) {
    const std::string longText(300, 'k');
    const std::string texts[] = {"",      "name", "Name", "name ", std::string("a\0b", 3), "modificationDate",
                                 longText};
    for (const auto& text : texts) {
        const RecordKey key(text);
        EXPECT_EQ(key.str(), text);
        EXPECT_EQ(key.size(), text.size());
        const RecordKey again(text);
        EXPECT_TRUE(key == again);
        RecordKey copied = key;
        RecordKey moved = std::move(copied);
        EXPECT_TRUE(moved == key);
        EXPECT_EQ(moved.str(), text);
        for (const auto& other : texts) {
            if (other != text) {
                EXPECT_FALSE(key == RecordKey(other)) << text << " / " << other;
            }
        }
    }
    auto r = Record::make();
    r->set(longText, Value::integer(1));
    r->set("name", Value::integer(2));
    EXPECT_EQ(r->intForKey(longText), 1);
    EXPECT_EQ(std::string(r->entries()[0].first), longText);
}
