#include <gtest/gtest.h>

#include "core/util/PercentEncoding.h"

using namespace quillet;

// Each part of an address keeps what it may and encodes what would end it or split it.
TEST(PercentEncoding, EncodesByThePartOfTheAddress) {
    struct Case {
        const char* text;
        std::string_view safe;
        const char* encoded;
    } cases[] = {
        {"Book ideas", percentsafe::kValue, "Book%20ideas"},
        {"a&b=c+d#e?f/g", percentsafe::kValue, "a%26b%3Dc%2Bd%23e%3Ff%2Fg"},  // would split a query
        {"Az09-._~", percentsafe::kValue, "Az09-._~"},
        {"^block-1", percentsafe::kValue, "%5Eblock-1"},  // no URI allows a bare ^
        {"\xC3\xA9t\xC3\xA9 100%", percentsafe::kValue, "%C3%A9t%C3%A9%20100%25"},
        {"Work 4/Plan: a.html", percentsafe::kPath, "Work%204/Plan%3A%20a.html"},
        {"rel. 4.0 (OS X)", percentsafe::kQuery, "rel.%204.0%20(OS%20X)"},
        {"a=b&c?d/e:f@g#h", percentsafe::kQuery, "a=b&c?d/e:f@g%23h"},
        {"", percentsafe::kPath, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentEncoded(c.text, c.safe), c.encoded) << c.text;
        EXPECT_EQ(percentDecoded(c.encoded), c.text) << c.encoded;
    }
    // A NUL byte is never left bare, whatever the caller calls safe.
    EXPECT_EQ(percentEncoded(std::string_view("a\0b", 3), std::string_view("\0", 1)), "a%00b");
}

TEST(PercentEncoding, DecodingLeavesWhatIsNoEscapeAsItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"%41%6a", "Aj"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz%20", "%zz "},
        {"%%41", "%A"},   {"a+b", "a+b"},   {"%2", "%2"}, {"%C3%A9", "\xC3\xA9"},
    };
    for (auto [text, decoded] : cases) EXPECT_EQ(percentDecoded(text), decoded) << text;
}
