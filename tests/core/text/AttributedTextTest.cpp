/*
 * Covers two parts of attributed text that have to be computed: list markers and the plain text of
 * tables. A marker format such as "({lower-roman})" is parsed into a style with a prefix and
 * suffix, composed back, and turned into the text shown for an ordinal. Tables exist only as cell
 * lists on paragraphs, so the plain text has to work out from neighbouring paragraphs where a cell
 * or a row ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/AttributedText.h"

namespace quillet {
namespace {

TEST(ListMarkers, FormatsParseIntoStyleAndAffixesAndComposeBack) {
    struct Case {
        const char* format;
        ListMarkerStyle style;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {"{disc}", ListMarkerStyle::Disc, "", ""},
        {"{decimal}.", ListMarkerStyle::Decimal, "", "."},
        {"({lower-roman})", ListMarkerStyle::LowerRoman, "(", ")"},
        {"{upper-alpha}:", ListMarkerStyle::UpperAlpha, "", ":"},
        {"{box}", ListMarkerStyle::CheckBox, "", ""},
        {"{hyphen}", ListMarkerStyle::Hyphen, "", ""},
    };
    for (const auto& c : cases) {
        const ListMarkerFormat f = parseListMarkerFormat(c.format);
        EXPECT_EQ(f.style, c.style) << c.format;
        EXPECT_EQ(f.prefix, c.prefix) << c.format;
        EXPECT_EQ(f.suffix, c.suffix) << c.format;
        // Composing must give back the exact format, so that parsing loses nothing for these
        // styles.
        EXPECT_EQ(listMarkerFormat(f.style, f.prefix, f.suffix), c.format);
    }
    // Names the enum does not carry keep their name; text without braces is all prefix.
    EXPECT_EQ(parseListMarkerFormat("{octal}").style, ListMarkerStyle::Other);
    EXPECT_EQ(parseListMarkerFormat("{octal}").name, "octal");
    // A second name for a style the enum does have, so it does not end up as Other.
    EXPECT_EQ(parseListMarkerFormat("{lower-latin}").style, ListMarkerStyle::LowerAlpha);
    EXPECT_EQ(parseListMarkerFormat("* ").style, ListMarkerStyle::Other);
    EXPECT_EQ(parseListMarkerFormat("* ").prefix, "* ");
    EXPECT_TRUE(isOrderedListMarker(ListMarkerStyle::UpperRoman));
    EXPECT_FALSE(isOrderedListMarker(ListMarkerStyle::CheckBox));
}

TEST(ListMarkers, MarkerTextCountsInTheStyle) {
    struct Case {
        const char* format;
        int ordinal;
        bool checked;
        std::u16string text;
    };
    // Letters count without a zero: 26 is z, 27 is AA, and 703 is 676 + 26 + 1, which is AAA.
    // Roman 1994 is m, cm, xc, iv; 0 and 4000 fall outside what the numerals cover and come out as
    // decimal digits. Octal has no style of its own, yet 9 still counts as 11.
    const std::vector<Case> cases = {
        {"{disc}", 7, false, u"\u2022"},
        {"{circle}", 1, false, u"\u25E6"},
        {"{square}", 1, false, u"\u25AA"},
        {"{decimal}.", 12, false, u"12."},
        {"({lower-alpha})", 1, false, u"(a)"},
        {"{lower-alpha}", 26, false, u"z"},
        {"{upper-alpha}", 27, false, u"AA"},
        {"{upper-alpha}", 703, false, u"AAA"},
        {"{lower-roman}.", 1994, false, u"mcmxciv."},
        {"{upper-roman}", 4, false, u"IV"},
        {"{upper-roman}", 4000, false, u"4000"},
        {"{upper-roman}", 0, false, u"0"},
        {"{box}", 1, false, u"\u2610"},
        {"{box}", 1, true, u"\u2611"},
        {"{octal}", 9, false, u"11"},
        {"{upper-hexadecimal}", 255, false, u"FF"},
        {"\u00a7{decimal}", 2, false, u"\u00a72"},
    };
    for (const auto& c : cases) EXPECT_EQ(listMarkerText(c.format, c.ordinal, c.checked), c.text) << c.format;
}

// The cells run from the outermost table inwards, so a paragraph in a nested table has two
// entries.
ParagraphAttributes inCells(std::vector<TableCell> cells) {
    ParagraphAttributes p;
    p.cells = std::move(cells);
    return p;
}

// The table number tells tables apart: a paragraph with another number starts a new table even
// when it follows directly.
TableCell cell(int table, int row, int column) {
    TableCell c;
    c.table = table;
    c.row = row;
    c.column = column;
    return c;
}

TEST(AttributedTextTables, PlainTextJoinsARowsCellsWithTabs) {
    // Two rows of two cells, the first cell holding two paragraphs, then body text.
    AttributedText t;
    const CharAttributes a;
    t.append(u"a1\n", a);
    t.append(u"a2\n", a);
    // One call covers both paragraphs appended before it, which puts a1 and a2 in the same cell.
    t.endParagraphs(inCells({cell(1, 0, 0)}));
    t.append(u"b\n", a);
    t.endParagraphs(inCells({cell(1, 0, 1)}));
    t.append(u"c\n", a);
    t.endParagraphs(inCells({cell(1, 1, 0)}));
    t.append(u"d\n", a);
    t.endParagraphs(inCells({cell(1, 1, 1)}));
    t.append(u"after", a);
    t.endParagraphs(ParagraphAttributes{});
    EXPECT_EQ(t.text(), u"a1\na2\nb\nc\nd\nafter");
    // A line break becomes a tab only where the next paragraph is in another cell of the same row.
    // The one after a1 stays within its cell, and the one after b ends row 0, so both remain.
    EXPECT_EQ(t.plainText(), u"a1\na2\tb\nc\td\nafter");
    EXPECT_EQ(t.plainUtf8(), "a1\na2\tb\nc\td\nafter");
}

TEST(AttributedTextTables, NestedTableRowsEndTheirLineInsideTheOuterCell) {
    // Outer row: [inner table x|y] [z]; the inner row ends the outer cell too.
    AttributedText t;
    const CharAttributes a;
    t.append(u"x\n", a);
    t.endParagraphs(inCells({cell(1, 0, 0), cell(2, 0, 0)}));
    t.append(u"y\n", a);
    t.endParagraphs(inCells({cell(1, 0, 0), cell(2, 0, 1)}));
    t.append(u"z\n", a);
    t.endParagraphs(inCells({cell(1, 0, 1)}));
    t.append(u"w\n", a);
    t.endParagraphs(inCells({cell(3, 0, 0)}));  // a second table right after the first
    // From x to y the inner column changes, and from y to z the outer one does, so both breaks
    // become tabs. Table 3 follows table 1 after z, which ends the line.
    EXPECT_EQ(t.plainText(), u"x\ty\tz\nw\n");
    // Differing alignment inside one cell splits runs but not the cell.
    AttributedText u;
    ParagraphAttributes centred = inCells({cell(1, 0, 0)});
    centred.alignment = TextAlignment::Center;
    u.append(u"p\n", a);
    u.endParagraphs(inCells({cell(1, 0, 0)}));
    u.append(u"q\n", a);
    u.endParagraphs(centred);
    u.append(u"r\n", a);
    u.endParagraphs(inCells({cell(1, 0, 1)}));
    // Comparing whole paragraph attributes instead of cells would put a tab between p and q.
    EXPECT_EQ(u.plainText(), u"p\nq\tr\n");
}

}  // namespace
}  // namespace quillet
