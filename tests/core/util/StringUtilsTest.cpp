/*
 * Checks the string helpers, the random range function and the UUID makers against exact results
 * or a fixed pattern. Time and randomness reach the helpers through the replaceable Clock and
 * RandomSource, so the time and number tests use the FixedTime fixture and feed in known values.
 * The serial test depends on the order of its calls, because the serial counter remembers the last
 * time string between them.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/platform/Clock.h"
#include "core/platform/TextMeasurer.h"
#include "core/util/StringUtils.h"

using namespace quillet;

namespace {

// Hands out the given numbers in order and starts again after the last. The list must not be
// empty, because the index is taken modulo its size.
class ScriptedRandom : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<std::int64_t> v) : values(std::move(v)) {}
    std::int64_t next() override { return values.at(i++ % values.size()); }
    std::vector<std::int64_t> values;
    std::size_t i = 0;
};

// Installs a fixed clock (and a scripted random source) for one test.
class FixedTime : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the clock goes in here, at 07:08:09 local time, three hours behind UTC. A test that
        // needs known random numbers installs its own source.
        clock = FixedClock::atLocal({2024, 3, 5, 7, 8, 9}, -3 * 3600);
        Clock::setCurrent(clock);
    }
    // The current clock and random source outlive the fixture, so both are put back here;
    // otherwise later tests would run on the fixed values.
    void TearDown() override {
        Clock::setCurrent(nullptr);
        RandomSource::setCurrent(nullptr);
    }
    std::shared_ptr<FixedClock> clock;
};

}  // namespace

TEST(StringUtils, TrimToFitShortensWithTwoDots) {
    HeadlessTextMeasurer m(10);  // every character 10 points wide
    FontDescription f{"Alpha", 12};
    struct Case {
        const char* s;
        std::int32_t width;
        const char* expected;
    };
    const Case cases[] = {
        {"Work", 40, "Work"},  // fits exactly: unchanged
        {"Work", 100, "Work"},
        {"Personal", 50, "Per.."},  // 3 characters + ".." = 50
        {"Personal", 49, "Pe.."},
        {"W", 5, "W.."},  // one character that does not fit stays, with ".."
        {"Wo", 0, "W.."},
        {"", 0, ""},  // the empty string fits a width of 0
        {"", -1, ".."},
        // An emoji is one character (two UTF-16 units) and is never cut in half.
        {"a\xF0\x9F\x98\x80"
         "bcd",
         40, "a\xF0\x9F\x98\x80.."},
        {"a\xF0\x9F\x98\x80"
         "bcd",
         39, "a.."},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 15, "\xF0\x9F\x98\x80.."},
        {"\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80.."},
        {"caf\xC3\xA9s", 40, "ca.."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::trimStringToFitPixelLengthWithAttributes(c.s, c.width, f, m), c.expected)
            << c.s << " in " << c.width;
    }
    // The shared measurer is used when none is given: half the font size per character.
    EXPECT_EQ(StringUtils::trimStringToFitPixelLengthWithAttributes("abcdef", 24, f), "ab..");
}

TEST(StringUtils, TrimmingTables) {
    struct Case {
        const char* in;
        const char* lateralSpace;
        const char* lateralQuote;
        const char* noNewLines;
    };
    const Case cases[] = {
        {"  a b  ", "a b", "  a b  ", "  a b  "},
        {"\t a ", "\t a", "\t a ", "\t a "},
        {"\"\"quoted\" \"", "\"\"quoted\" \"", "quoted\" ", "\"\"quoted\" \""},
        {"one\r\ntwo\n\rthree\rfour\n", "one\r\ntwo\n\rthree\rfour\n", "one\r\ntwo\n\rthree\rfour\n",
         "onetwothreefour"},
        {"", "", "", ""},
        {"   ", "", "   ", "   "},
    };
    // trimLateralSpace and removeLateralSpace must agree, so they share one column. Both strip the
    // space character alone: "\t a " keeps its tab and loses only the last space.
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::trimLateralSpace(c.in), c.lateralSpace) << c.in;
        EXPECT_EQ(StringUtils::removeLateralSpace(c.in), c.lateralSpace) << c.in;
        EXPECT_EQ(StringUtils::trimLateralQuote(c.in), c.lateralQuote) << c.in;
        EXPECT_EQ(StringUtils::stripNewLines(c.in), c.noNewLines) << c.in;
    }

    EXPECT_EQ(StringUtils::removeInitialSpaces(" \t \t"), std::nullopt);
    EXPECT_EQ(StringUtils::removeInitialSpaces(""), std::nullopt);
    EXPECT_EQ(StringUtils::removeInitialSpaces("\t\tabc "), "abc ");
    EXPECT_EQ(StringUtils::removeInitialSpaces("\xC2\xA0\xE3\x80\x80x"), "x")
        << "no-break and ideographic space";
    EXPECT_EQ(StringUtils::removeInitialSpaces("\nx"), "\nx") << "a line feed is not white space here";

    EXPECT_FALSE(StringUtils::spaceTrimmedNotEmpy(std::nullopt));
    EXPECT_FALSE(StringUtils::spaceTrimmedNotEmpy("   "));
    EXPECT_TRUE(StringUtils::spaceTrimmedNotEmpy(" a "));
    // A tab is not stripped, so it counts as content.
    EXPECT_TRUE(StringUtils::spaceTrimmedNotEmpy("\t"));

    EXPECT_EQ(StringUtils::trimStringAcceptingOnlyChars("a1-b2_c3", "0123456789"), "123");
    EXPECT_EQ(StringUtils::trimStringAcceptingOnlyChars("", "abc"), "");
    EXPECT_EQ(
        StringUtils::trimStringAcceptingOnlyChars("x\xF0\x9F\x98\x80y\xF0\x9F\x98\x81", "\xF0\x9F\x98\x80y"),
        "\xF0\x9F\x98\x80y")
        << "an emoji sharing its first UTF-16 unit with an allowed one is not kept";
}

TEST_F(FixedTime, TimeStringsAndSerials) {
    EXPECT_EQ(StringUtils::uniqueTimeString(), "20240305070809");
    // A different time string makes the counter start again at 0, whatever serials were used
    // before this test.
    StringUtils::getNewSerialForTimeString("reset the shared memory");
    EXPECT_EQ(StringUtils::uniqueTimeSerialString(), "202403050708090");
    EXPECT_EQ(StringUtils::uniqueTimeSerialString(), "202403050708091");
    EXPECT_EQ(StringUtils::uniqueTimeSerialString(), "202403050708092");
    // A new second restarts the serial: the result is 20240305070810 followed by 0.
    clock->advance(1);
    EXPECT_EQ(StringUtils::uniqueTimeSerialString(), "202403050708100");

    clock->set(dateFromComponents({987, 1, 2, 3, 4, 5}, -3 * 3600));
    EXPECT_EQ(StringUtils::uniqueTimeString(), "9870102030405") << "the year is not padded";

    // The drawn number plus 1 is padded to at least five digits; 2147483647 + 1 needs ten and is
    // written in full, so the sum must not be made in a signed 32-bit integer.
    RandomSource::setCurrent(std::make_shared<ScriptedRandom>(std::vector<std::int64_t>{41, 2147483647}));
    EXPECT_EQ(StringUtils::uniqueTimeRandString(), "987010203040500042");  // 1 + 41, five digits
    EXPECT_EQ(StringUtils::uniqueTimeRandString(), "98701020304052147483648");
}

TEST_F(FixedTime, RandomNumbersStayInRange) {
    // Each call below uses up one scripted number, so the calls must stay in this order.
    RandomSource::setCurrent(
        std::make_shared<ScriptedRandom>(std::vector<std::int64_t>{0, 5, 2147483647, 12}));
    EXPECT_EQ(getRandomNumberFromTo(1, 1), 1);
    EXPECT_EQ(getRandomNumberFromTo(10, 12), 12);  // 10 + 5 % 3
    // The full 64-bit range holds 2^64 values, a count that wraps to 0 in 64 bits and so cannot
    // serve as a divisor.
    EXPECT_EQ(getRandomNumberFromTo(INT64_MIN, INT64_MAX), INT64_MIN + 2147483647) << "no overflow";
    EXPECT_EQ(getRandomNumberFromTo(-5, -5), -5);
    // The default source is the C library's generator.
    RandomSource::setCurrent(nullptr);
    for (int i = 0; i < 200; ++i) {
        auto n = getRandomNumberFromTo(3, 7);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 7);
    }
}

TEST(StringUtils, UUIDsAreWellFormedAndDistinct) {
    // Upper-case hexadecimal with 4 as the version digit and 8, 9, A or B as the variant digit,
    // the form of a random UUID.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto a = StringUtils::createUUIDString();
        auto b = StringUtils::uniqueUUIDString();
        EXPECT_TRUE(std::regex_match(a, form)) << a;
        EXPECT_TRUE(std::regex_match(b, form)) << b;
        seen.insert(a);
        seen.insert(b);
    }
    // Two makers over 50 rounds give 100; a repeat, even across the two makers, would leave fewer.
    EXPECT_EQ(seen.size(), 100u);
}
