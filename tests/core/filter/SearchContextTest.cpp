#include "core/filter/SearchContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillet;

namespace {

TEST(SearchContext, TheFirstLineHoldingTheTextMatchedAsTheSearchMatches) {
    struct Case {
        std::u16string text;
        std::string search, context;
    } cases[] = {
        {u"Groceries\n  Bread and MILK  \nmilk again", "milk", "Bread and MILK"},
        {u"one\r\ntwo\u2029Straße", "STRASSE", "Straße"},  // case folded fully, on any line break
        {u"caf\u00e9 au lait", "cafe", ""},                // accents count
        {u"cafe\u0301 noir", "caf\u00e9", "cafe\u0301 noir"},
        {u"first line\nsecond", "line\nsec", ""},  // across lines: no one line holds it
        {u"nothing here", "milk", ""},
        {u"", "milk", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(searchContext(c.text, c.search), c.context) << c.search;
}

TEST(SearchContext, ALongLineIsCutAroundTheMatchOnWholeCharacters) {
    std::u16string line(300, u'a');
    line.replace(200, 6, u"needle");
    const std::string context = searchContext(line, "NEEDLE", 60);
    EXPECT_TRUE(context.starts_with("\u2026")) << context;
    EXPECT_TRUE(context.ends_with("\u2026")) << context;
    EXPECT_NE(context.find("needle"), std::string::npos) << context;
    EXPECT_EQ(context.size(), 60 + 2 * std::string("\u2026").size());

    // At the start of the line nothing is cut before it; a surrogate pair is never split.
    std::u16string emoji = u"needle";
    for (int i = 0; i < 40; ++i) emoji += u"\U0001F600";
    const std::string start = searchContext(emoji, "needle", 11);
    EXPECT_EQ(start, "needle\U0001F600\U0001F600\u2026");
}

}  // namespace
