/*
 * Feeds fixed inputs to the value transformers and compares the results by kind and by content,
 * forwards and, where supported, backwards. Small helpers build the Values, and expectSame does
 * most of the comparing. Later tests cover colours, bookmarks, images, date templates and lookup
 * by name. The transformer registry, the bookmark resolver and the clock are shared by the whole
 * process, so tests that change them clear them first or put them back at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/app/ValueTransformers.h"
#include "core/platform/Bookmarks.h"
#include "core/platform/Clock.h"
#include "core/platform/Images.h"
#include "core/util/DateTag.h"

using namespace quillet;

namespace {

const Value kNone;
// Takes 64 bits so that the tables can hold numbers which a narrower reading would cut off.
Value I(std::int64_t i) {
    return Value::integer(i);
}
Value B(bool b) {
    return Value::boolean(b);
}
Value S(const char* s) {
    return Value::string(s);
}
Value L(std::vector<Value> v) {
    return Value::list(ValueList::make(std::move(v)));
}

// Results must match in kind as well: integer numbers are not boolean numbers.
void expectSame(const Value& got, const Value& want, const std::string& what) {
    // The kind is checked on its own, so an integer 1 where a boolean true is wanted fails even if
    // the two compare equal.
    EXPECT_EQ(got.kind(), want.kind()) << what;
    EXPECT_TRUE(got == want) << what;
}

}  // namespace

// A missing value is the case to watch: the numeric comparisons, the multiplication and the
// string, set and array lookups that are given it return none, while IntToBool gives false,
// NegateIntToBool true, OneIfOneInArray 0 and ConstantString its text.
TEST(ValueTransformers, ForwardTable) {
    struct Case {
        std::shared_ptr<const ValueTransformer> t;
        Value in, out;
    };
    // Shows the 16-bit reading: 65539 is 65536 + 3, so it equals 3, and 3.9 loses its fraction and
    // equals 3 as well. IntToBool reads 32 bits instead, where 4294967296 is zero and therefore
    // false.
    auto is3 = std::make_shared<ValueIsEqualToRef>(3);
    auto not0 = std::make_shared<ValueNotEqualToRef>(0);
    // Some rows fix results that are easy to get wrong. Font size 10 gives 16, so a plain factor
    // of 1.5 does not fit. A list of one gives 0 in OneIfOneInArray and a list of two gives 1.
    // Trimming removes spaces but not tabs, so a lone tab counts as filled. String comparison is
    // case-sensitive, and the number 3 does not equal the text "3".
    const Case cases[] = {
        {std::make_shared<IntToBool>(), I(5), B(true)},
        {std::make_shared<IntToBool>(), kNone, B(false)},
        {std::make_shared<IntToBool>(), I(4294967296LL), B(false)},  // 32-bit reading
        {std::make_shared<NegateIntToBool>(), kNone, B(true)},
        {std::make_shared<NegateIntToBool>(), I(2), B(false)},
        {std::make_shared<OneIfNotZero>(), I(-9), I(1)},
        {std::make_shared<OneIfNotZero>(), B(false), I(0)},
        {std::make_shared<BoolToNumber>(), B(true), I(1)},
        {is3, I(3), I(1)},
        {is3, I(2), I(0)},
        {is3, kNone, kNone},
        {is3, I(65539), I(1)},  // read as 16 bits
        {is3, Value::real(3.9), I(1)},
        {not0, I(0), I(0)},
        {not0, I(7), I(1)},
        {not0, kNone, kNone},
        {std::make_shared<ValueIsGreaterThanRef>(3), I(4), I(1)},
        {std::make_shared<ValueIsGreaterThanRef>(3), I(65535), I(0)},  // -1 as 16 bits
        {std::make_shared<ValueIsLessThanRef>(3), I(-2), I(1)},
        {std::make_shared<ValueIsLessThanRef>(3), kNone, kNone},
        {std::make_shared<ValueMultipliedBy>(Value::real(1.5)), I(3), Value::real(4.5, true)},
        {std::make_shared<ValueMultipliedBy>(I(2)), kNone, kNone},
        {std::make_shared<HeightForFontSize>(), I(12), I(18)},
        {std::make_shared<HeightForFontSize>(), I(13), I(20)},
        {std::make_shared<HeightForFontSize>(), I(10), I(16)},
        {std::make_shared<HeightForFontSize>(), kNone, kNone},
        {std::make_shared<ValueIsEqualToString>("Open Selected Document"), S("Open Selected Document"),
         B(true)},
        {std::make_shared<ValueIsEqualToString>("Open Selected Document"), S("open selected document"),
         B(false)},
        {std::make_shared<ValueIsEqualToString>("3"), I(3), B(false)},
        {std::make_shared<ValueIsEqualToString>("x"), kNone, kNone},
        {std::make_shared<ConstantString>("fixed"), kNone, S("fixed")},
        {std::make_shared<ConstantString>("fixed"), I(1), S("fixed")},
        {std::make_shared<ValueIsInSet>(std::vector<Value>{I(1), S("a")}), B(true), B(true)},
        {std::make_shared<ValueIsInSet>(std::vector<Value>{I(1), S("a")}), S("b"), B(false)},
        {std::make_shared<ValueIsInArray>(std::vector<Value>{Value::real(2.0)}), I(2), B(true)},
        {std::make_shared<ValueIsInArray>(std::vector<Value>{I(2)}), kNone, kNone},
        {std::make_shared<OneIfOneInArray>(), L({}), I(0)},
        {std::make_shared<OneIfOneInArray>(), L({I(1)}), I(0)},
        {std::make_shared<OneIfOneInArray>(), L({I(1), I(2)}), I(1)},
        {std::make_shared<OneIfOneInArray>(), kNone, I(0)},
        {std::make_shared<EmptyTrimmedString>(), S("   "), B(true)},
        {std::make_shared<EmptyTrimmedString>(), S("\t"), B(false)},
        {std::make_shared<EmptyTrimmedString>(), kNone, B(true)},
        {std::make_shared<FilledTrimmedString>(), S("   "), B(false)},
        {std::make_shared<FilledTrimmedString>(), S("\t"), B(true)},
        {std::make_shared<FilledTrimmedString>(), kNone, B(false)},
    };
    int i = 0;
    // The message is the row's position counted from zero, so inserting a row shifts the numbers
    // of those after it.
    for (const auto& c : cases) expectSame(c.t->transformedValue(c.in), c.out, std::to_string(i++));
}

TEST(ValueTransformers, ReverseTableAndReversibility) {
    expectSame(ValueIsEqualToRef(3).reverseTransformedValue(B(true)), I(3), "valueIs3 true");
    // False only says that the value was not 3, which doesn't determine one, so the result is
    // none.
    expectSame(ValueIsEqualToRef(3).reverseTransformedValue(B(false)), kNone, "valueIs3 false");
    expectSame(IntToBool().reverseTransformedValue(B(true)), I(1), "IntToBool");
    expectSame(NegateIntToBool().reverseTransformedValue(B(true)), I(0), "NegateIntToBool");
    // The reverse direction reads all 64 bits, so 4294967296 is true here although IntToBool turns
    // it into false.
    expectSame(BoolToNumber().reverseTransformedValue(I(4294967296LL)), B(true), "64-bit reading");
    // The input is ignored as far as content goes: 5 comes back as an empty list, not as none.
    auto empty = OneIfOneInArray().reverseTransformedValue(I(5)).asList();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    EXPECT_TRUE(ValueIsEqualToRef().allowsReverseTransformation());
    EXPECT_FALSE(ValueNotEqualToRef().allowsReverseTransformation());
    EXPECT_FALSE(HeightForFontSize().allowsReverseTransformation());
    // Calling the reverse of a one-way transformer is allowed and gives none.
    EXPECT_TRUE(ValueNotEqualToRef().reverseTransformedValue(I(1)).isNone());
}

TEST(ValueTransformers, ColourTripThroughSinglePrecision) {
    auto dict = Record::make();
    dict->set("r", Value::real(1));
    dict->set("g", Value::real(0.5));
    // An integer component is accepted among the reals.
    dict->set("b", Value::integer(0));
    dict->set("a", Value::real(0.1));
    DictToColor t;
    auto colour = colorFromValue(t.transformedValue(Value::map(dict)));
    ASSERT_TRUE(colour);
    // Components pass through float. 1 and 0.5 are exact there, but 0.1 is not, so the expected
    // alpha is the float value widened again and not 0.1 itself.
    EXPECT_EQ(*colour, (Color{1.0, 0.5, 0.0, static_cast<double>(0.1f)}));
    auto back = t.reverseTransformedValue(colorValue(*colour)).asMap();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get("g"), Value::real(0.5));
    EXPECT_EQ(back->get("a").kind(), Value::Kind::Real);

    dict->remove("a");
    EXPECT_EQ(colorFromValue(t.transformedValue(Value::map(dict)))->a, 0.0) << "no alpha: transparent";
    EXPECT_TRUE(t.transformedValue(kNone).isNone());
}

TEST(ValueTransformers, BookmarksShowPathOrName) {
    auto dir = std::filesystem::temp_directory_path() / ("quillet-b2p-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "Notes.quilx";
    { std::ofstream(file) << "x"; }
    // Made while the file exists; the same bookmark is used again after the folder is deleted,
    // when it must resolve to none.
    Value bookmark = Value::data(*Bookmark::bookmarkForURL_RW(file.string()));
    expectSame(PathFromBookmark().transformedValue(bookmark), Value::string(file.string()), "path");
    expectSame(NameFromBookmark().transformedValue(bookmark), S("Notes.quilx"), "name");
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(PathFromBookmark().transformedValue(bookmark).isNone()) << "deleted file";
    EXPECT_TRUE(NameFromBookmark().transformedValue(S("not data")).isNone());

    // Resolves successfully but to an empty path, a different case from failing to resolve: the
    // transformers then return a text in place of none. It also checks the options they pass.
    struct EmptyPath : BookmarkResolver {
        std::optional<std::string> resolveBookmarkData(const Bytes&, std::uint64_t options) const override {
            EXPECT_EQ(options, 0x400u);
            return std::string();
        }
    };
    BookmarkResolver::setShared(std::make_shared<EmptyPath>());
    // The texts for path and name differ in letter case and are compared exactly.
    expectSame(PathFromBookmark().transformedValue(Value::data(Bytes{1})), S("FILe NOT FOUND"), "empty path");
    expectSame(NameFromBookmark().transformedValue(Value::data(Bytes{1})), S("FILE NOT FOUND"), "empty name");
    // The resolver is shared, so leaving EmptyPath installed would make later tests resolve
    // bookmarks to nothing.
    BookmarkResolver::setShared(nullptr);
}

TEST(ValueTransformers, ImagesThroughTheCodec) {
    ImageData t;
    // Both samples are only the start of an image file without pixels, so passing them on must not
    // depend on a full decode.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    expectSame(t.transformedValue(Value::data(png)), Value::data(png), "png");
    EXPECT_TRUE(t.transformedValue(Value::data(Bytes{1, 2, 3})).isNone()) << "not an image";
    // No value becomes empty data, whereas data that is not an image becomes none.
    auto empty = t.transformedValue(kNone).asData();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    expectSame(t.reverseTransformedValue(Value::data(tiff)), Value::data(tiff), "tiff stays tiff");
}

TEST(ValueTransformers, RegistryByNameThenByClassName) {
    // Entries left by other tests would break the check for an empty registry at the end.
    ValueTransformer::removeAllNamedTransformers();
    ValueTransformer::setValueTransformerForName(std::make_shared<ValueIsEqualToRef>(3), "valueIs3");
    auto t = ValueTransformer::valueTransformerForName("valueIs3");
    ASSERT_TRUE(t);
    expectSame(t->transformedValue(I(3)), I(1), "registered");
    // This name was never registered; the lookup falls back to the class and builds an instance,
    // whose reference is 0, so 0 maps to 1.
    auto byClass = ValueTransformer::valueTransformerForName("LWValueIsEqualToRef");
    ASSERT_TRUE(byClass);
    expectSame(byClass->transformedValue(I(0)), I(1), "made with the plain initializer: reference 0");
    EXPECT_EQ(byClass->className(), "LWValueIsEqualToRef");
    EXPECT_EQ(ValueTransformer::valueTransformerForName("NoSuchTransformer"), nullptr);
    // Registering null removes the name. The registry is then empty, which also shows that the
    // lookup by class name added no entry.
    ValueTransformer::setValueTransformerForName(nullptr, "valueIs3");
    EXPECT_TRUE(ValueTransformer::valueTransformerNames().empty());
}

TEST(DateTag, TemplatesExpand) {
    struct Case {
        const char* tmpl;
        DateComponents at;
        const char* expected;
    };
    // Tags are case-sensitive: <YY> gives 2024, <yy> gives two digits, so 2009 becomes 09, and
    // <MM> stays as typed. An unclosed tag is also kept. In "<<dd>>" only the inner tag is
    // replaced, leaving "<07>".
    const Case cases[] = {
        {"", {2024, 3, 7, 9, 5, 3}, ""},
        {"Note <YY>-<mm>-<dd>", {2024, 3, 7, 9, 5, 3}, "Note 2024-03-07"},
        {"<yy><yy>", {2009, 1, 1, 0, 0, 0}, "0909"},
        {"<yy>", {2005, 1, 1, 0, 0, 0}, "05"},
        {"<hh>:<ii>:<ss>", {2024, 3, 7, 9, 5, 3}, "09:05:03"},
        {"<hh>", {2024, 3, 7, 21, 0, 0}, "21"},
        {"<MM> <Dd> <yY> <hh", {2024, 3, 7, 21, 0, 0}, "<MM> <Dd> <yY> <hh"},
        {"<<dd>>", {2024, 3, 7, 21, 0, 0}, "<07>"},
    };
    for (const auto& c : cases) EXPECT_EQ(expandDateTagTemplate(c.tmpl, c.at), c.expected) << c.tmpl;

    // ExpandedDateTag takes the time from the shared clock, which is fixed here and reset below so
    // that later tests don't see this date.
    Clock::setCurrent(FixedClock::atLocal({2024, 3, 7, 9, 5, 3}, 7200));
    ExpandedDateTag t;
    expectSame(t.transformedValue(S("<dd>.<mm>.<yy> <hh>h")), S("07.03.24 09h"), "through the clock");
    expectSame(t.transformedValue(kNone), S(""), "no value");
    EXPECT_FALSE(t.allowsReverseTransformation());
    Clock::setCurrent(nullptr);
}

TEST(ValueTransformers, ArchivedTextByClassName) {
    // The lookup key must match the class name letter for letter, so this spelling has to stay.
    auto t = ValueTransformer::valueTransformerForName("LWUnarchivieFromDataToText");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->className(), "LWUnarchivieFromDataToText");
    EXPECT_FALSE(t->allowsReverseTransformation());
    EXPECT_TRUE(t->transformedValue(Value::data(Bytes{1, 2, 3})).isNone()) << "not an archive";
}
