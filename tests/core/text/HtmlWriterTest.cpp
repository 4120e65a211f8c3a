/*
 * Checks the HTML that writeHtml makes of an AttributedText, and what readHtml makes of HTML,
 * including the writer's own. The earlier tests search the whole page for fragments. The later
 * ones are tables of cases whose notes are built by small helpers, and whose page is cut down to
 * its body, without span tags, and compared exactly. Building a note has an order: text is
 * appended first, then endParagraphs gives the paragraph attributes to what was appended since the
 * previous call. The last test turns to writeMarkdown, which has to leave out the direction that
 * the HTML keeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/HtmlReader.h"
#include "core/text/HtmlWriter.h"
#include "core/text/Markdown.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;

bool contains(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
}

TEST(HtmlWriter, EscapesTextAndTitle) {
    // Two newlines in a row make an empty paragraph, while U+2028 breaks a line inside its
    // paragraph and so becomes <br>. The emoji is two UTF-16 units here and must come out as one
    // four-byte UTF-8 sequence.
    AttributedText t(u"<script>alert('x')</script> & \"q\"\n\nline\u2028break \U0001F600", CharAttributes{});
    std::string html = writeHtml(t, "A <b>title</b>");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_TRUE(contains(html, "<title>A &lt;b&gt;title&lt;/b&gt;</title>"));
    EXPECT_TRUE(contains(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"));
    EXPECT_FALSE(contains(html, "<script>"));
    EXPECT_TRUE(contains(html, "<p><br></p>"));  // the empty paragraph
    EXPECT_TRUE(contains(html, "line<br>break \xf0\x9f\x98\x80"));
    EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
}

TEST(HtmlWriter, KeepsOnlySafeLinks) {
    struct Case {
        std::string url;
        bool kept;
    };
    // Kept are http, https and mailto, and addresses with no scheme at all: a fragment and a
    // relative path. The second spelling of javascript has capitals, so a comparison that minds
    // case would let it through.
    const Case cases[] = {
        {"https://example.org/?a=1&b=\"2\"", true},
        {"http://x", true},
        {"mailto:a@b.c", true},
        {"#anchor", true},
        {"notes/other.html", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>", false},
        {"vbscript:x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        AttributedText t;
        CharAttributes a;
        a.link = c.url;
        t.append(u"link", a);
        std::string html = writeHtml(t);
        EXPECT_EQ(contains(html, "<a href="), c.kept);
        // This is the one kept address with characters to escape. A bare quote would end the href
        // early, so & becomes &amp; and " becomes &quot;.
        if (c.kept && c.url.starts_with("https")) {
            EXPECT_TRUE(contains(html, "<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">"));
        }
        // Holds for refused addresses too: dropping the link must not drop the text it stood on.
        EXPECT_TRUE(contains(html, ">link</span>"));
    }
}

// A link's title is its title attribute, escaped, and reads back as the link's title.
TEST(HtmlWriter, LinkTitlesGoOutAndComeBack) {
    AttributedText t;
    CharAttributes a;
    a.link = "https://example.org/d";
    a.linkTitle = "The \"designer\" & co";
    t.append(u"designer", a);
    const std::string html = writeHtml(t);
    EXPECT_TRUE(
        contains(html, "<a href=\"https://example.org/d\" title=\"The &quot;designer&quot; &amp; co\">"))
        << html;
    const AttributedText back = readHtml(html).note.text;
    // Stops the test here if nothing was read, since the checks below ask for the attributes of
    // character 0.
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.characterAttributesAt(0).link, a.link);
    EXPECT_EQ(back.characterAttributesAt(0).linkTitle, a.linkTitle);
}

TEST(HtmlWriter, StylesAndAttachments) {
    AttributedText t;
    CharAttributes a;
    a.fontFamily = "Helvetica";
    a.fontName = "Helvetica-Bold";
    a.fontSize = 14;
    a.bold = true;
    a.italic = true;
    a.underline = UnderlineStyle::Single;
    a.strikethrough = true;
    a.foreground = Color{1, 0, 0, 0.5};
    a.background = Color{0, 0, 1, 1};
    // Replaces the Helvetica set above. The quote, semicolon, colon and parentheses are dropped
    // from the name, which leaves Evil xexpression1 inside the quotes of the style.
    a.fontFamily = "Evil'; x:expression(1)";
    t.append(u"styled", a);
    t.appendAttachment({"p.png", std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G'}), 20, 10},
                       CharAttributes{});
    t.appendAttachment({"doc <1>.pdf", std::make_shared<const Bytes>(bytesOf("%PDF-1")), 0, 0},
                       CharAttributes{});
    // With no data there is nothing to embed, so the name in brackets stands in the text instead.
    t.appendAttachment({"gone.gif", nullptr, 0, 0}, CharAttributes{});
    ParagraphAttributes p;
    p.alignment = TextAlignment::Center;
    // Equal indents need just a margin. The style expected below closes right after margin-left,
    // so a separate first-line indent would fail the test.
    p.headIndent = p.firstLineHeadIndent = 10;
    t.endParagraphs(p);
    std::string html = writeHtml(t);
    EXPECT_TRUE(contains(html, "<p style=\"text-align:center;margin-left:10pt;\">"));
    // Underline and strikethrough share one text-decoration, because in CSS a second declaration
    // of it would replace the first.
    EXPECT_TRUE(contains(
        html, "font-size:14pt;font-weight:bold;font-style:italic;text-decoration:underline line-through;"));
    // Colour parts run from 0 to 1 in the note. Red, green and blue are scaled to 255, but alpha
    // is written as it is: 0.5 stays 0.5.
    EXPECT_TRUE(contains(html, "color:rgba(255,0,0,0.5);background-color:rgba(0,0,255,1);"));
    EXPECT_TRUE(contains(html, "font-family:'Evil xexpression1';"));  // nothing that could end the style
    EXPECT_TRUE(contains(
        html, "<img src=\"data:image/png;base64,iVBORw==\" alt=\"p.png\" width=\"20\" height=\"10\">"));
    EXPECT_TRUE(
        contains(html, "<a download=\"doc &lt;1&gt;.pdf\" href=\"data:application/pdf;base64,JVBERi0x\">"));
    EXPECT_TRUE(contains(html, "[gone.gif]"));
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

// Paragraphs with their attributes, as a reader gives them.
AttributedText paragraphs(std::vector<std::pair<std::u16string, ParagraphAttributes>> items) {
    AttributedText t;
    for (auto& [s, p] : items) {
        // The newline is added for each item, so an empty string still makes a paragraph. Ending
        // it inside the loop keeps one item's attributes from reaching the next.
        t.append(s + u"\n", CharAttributes{});
        t.endParagraphs(p);
    }
    return t;
}

// The start is the number of the list's first item, not of this one: in the nested list below, the
// item marked 4. still has start 3. The marker itself is part of the paragraph's text and is
// passed there.
ParagraphAttributes item(int list, int level, std::string format, int start = 1, bool checked = false) {
    ParagraphAttributes p;
    // Level 0 is indented by 36 and level 1 by 72.
    p.headIndent = 36.0 * (level + 1);
    p.listItem = ListItem{list, level, std::move(format), start, checked};
    return p;
}

// The cells go from the outermost table inwards: table 1's cell followed by table 2's puts the
// paragraph in table 2, nested in that cell of table 1.
ParagraphAttributes inCell(std::vector<TableCell> cells) {
    ParagraphAttributes p;
    p.cells = std::move(cells);
    return p;
}

TableCell at(int table, int row, int column) {
    TableCell c;
    c.table = table;
    c.row = row;
    c.column = column;
    return c;
}

// Only what lies between <body> and </body>, without the spans' styles.
std::string body(const std::string& html) {
    // 7 is the length of the body tag with its newline, so the result starts at the first element.
    std::string b = html.substr(html.find("<body>\n") + 7);
    b = b.substr(0, b.find("</body>"));
    std::string out;
    for (std::size_t i = 0; i < b.size();) {
        // 13 is the length of the text compared. The skip ends after the first quote and bracket
        // that follow, which works because style values quote font names with single quotes.
        // Styles on other elements, such as td, stay in the result.
        if (b.compare(i, 13, "<span style=\"") == 0) {
            i = b.find("\">", i) + 2;
        } else if (b.compare(i, 7, "</span>") == 0) {
            i += 7;
        } else {
            out += b[i++];
        }
    }
    return out;
}

TEST(HtmlWriter, HeadingsListsTablesAndCodeAreTheirElements) {
    ParagraphAttributes h2;
    h2.headingLevel = 2;
    ParagraphAttributes code;
    // Neighbouring code paragraphs share one pre element, joined by a newline, with none after the
    // last line.
    code.codeBlock = true;
    code.codeLanguage = "cpp";
    TableCell wide = at(1, 0, 0);
    // Spans both columns of the row below it, whose cells are c and d.
    wide.columnSpan = 2;
    wide.top = CellBorder{1, Color{1, 0, 0, 1}};
    wide.background = Color{0, 0, 1, 1};
    struct Case {
        const char* name;
        AttributedText text;
        std::string expected;
    };
    // The sub-item's list goes inside the li of the item before it, which closes after that list.
    // A change of list number ends one list and starts another, even at the same level. Paragraphs
    // with the same table, row and column share one td, and a nested table follows them there.
    const Case cases[] = {
        {"heading", paragraphs({{u"Title", h2}, {u"body", {}}}), "<h2>Title</h2>\n<p>body</p>\n"},
        {"nested list with start and markers dropped",
         paragraphs({{u"\t3.\tthree", item(1, 0, "{decimal}.", 3)},
                     {u"\ta.\tsub", item(1, 1, "{lower-alpha}.")},
                     {u"\t4.\tfour", item(1, 0, "{decimal}.", 3)},
                     {u"after", {}}}),
         "<ol start=\"3\">\n<li><p>three</p><ol "
         "type=\"a\">\n<li><p>sub</p></li>\n</ol>\n</li>\n<li><p>four</p></li>\n"
         "</ol>\n<p>after</p>\n"},
        {"checklist",
         paragraphs(
             {{u"\t\u2611\tdone", item(2, 0, "{box}", 1, true)}, {u"\t\u2610\ttodo", item(2, 0, "{box}")}}),
         "<ul style=\"list-style-type:none\">\n<li><input type=\"checkbox\" disabled checked> "
         "<p>done</p></li>\n"
         "<li><input type=\"checkbox\" disabled> <p>todo</p></li>\n</ul>\n"},
        {"two lists side by side",
         paragraphs({{u"\t\u2022\ta", item(1, 0, "{disc}")}, {u"\t1.\tb", item(2, 0, "{decimal}.")}}),
         "<ul>\n<li><p>a</p></li>\n</ul>\n<ol>\n<li><p>b</p></li>\n</ol>\n"},
        {"table with a span, a nested table and two paragraphs in a cell",
         paragraphs({{u"wide", inCell({wide})},
                     {u"c", inCell({at(1, 1, 0)})},
                     {u"d1", inCell({at(1, 1, 1)})},
                     {u"d2", inCell({at(1, 1, 1)})},
                     {u"in", inCell({at(1, 1, 1), at(2, 0, 0)})},
                     {u"out", {}}}),
         "<table style=\"border-collapse:collapse\">\n<tr><td colspan=\"2\" style=\"border-top:1pt solid "
         "rgba(255,0,0,1);background-color:rgba(0,0,255,1);\"><p>wide</p>\n</td></tr>\n<tr><td><p>c</p>\n</"
         "td>"
         "<td><p>d1</p>\n<p>d2</p>\n<table "
         "style=\"border-collapse:collapse\">\n<tr><td><p>in</p>\n</td></tr>\n"
         "</table>\n</td></tr>\n</table>\n<p>out</p>\n"},
        {"code block", paragraphs({{u"int a;", code}, {u"int <b>;", code}, {u"text", {}}}),
         "<pre><code class=\"language-cpp\">int a;\nint &lt;b&gt;;</code></pre>\n<p>text</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(writeHtml(c.text)), c.expected);
    }
}

// Takes the other attributes by value and sets the direction on top, so it can wrap the result of
// item or inCell.
ParagraphAttributes written(WritingDirection d, ParagraphAttributes p = {}) {
    p.baseWritingDirection = d;
    return p;
}

// The base direction of each paragraph of `t`, in order.
std::vector<WritingDirection> directionsOf(const AttributedText& t) {
    std::vector<WritingDirection> out;
    const std::u16string& s = t.text();
    // Steps from one paragraph start to the next. A last paragraph without a newline counts, but
    // nothing is counted after a final newline: "a\nb" and "a\nb\n" both give two directions.
    for (std::size_t i = 0; i < s.size();) {
        out.push_back(t.paragraphAttributesAt(i).baseWritingDirection);
        const std::size_t end = s.find(u'\n', i);
        if (end == std::u16string::npos) break;
        i = end + 1;
    }
    return out;
}

TEST(HtmlWriter, AParagraphsOwnDirectionIsItsDirAndIsReadBack) {
    using D = WritingDirection;
    ParagraphAttributes h1;
    h1.headingLevel = 1;
    struct Case {
        const char* name;
        AttributedText text;
        std::string expected;
    };
    // A natural direction writes no dir. In lists and tables the dir goes on the p, not on the li
    // or td around it.
    const Case cases[] = {
        {"each of the three",
         paragraphs({{u"a", written(D::RightToLeft)}, {u"b", written(D::LeftToRight)}, {u"c", {}}}),
         "<p dir=\"rtl\">a</p>\n<p dir=\"ltr\">b</p>\n<p>c</p>\n"},
        {"a heading and an empty paragraph",
         paragraphs({{u"T", written(D::RightToLeft, h1)}, {u"", written(D::RightToLeft)}, {u"z", {}}}),
         "<h1 dir=\"rtl\">T</h1>\n<p dir=\"rtl\"><br></p>\n<p>z</p>\n"},
        {"an item of a list and a cell",
         paragraphs({{u"\t\u2022\tx", written(D::RightToLeft, item(1, 0, "{disc}"))},
                     {u"y", written(D::RightToLeft, inCell({at(1, 0, 0)}))}}),
         "<ul>\n<li><p dir=\"rtl\">x</p></li>\n</ul>\n<table style=\"border-collapse:collapse\">\n<tr><td><p "
         "dir=\"rtl\">y</p>\n</td></tr>\n</table>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = writeHtml(c.text);
        EXPECT_EQ(body(html), c.expected);
        // Back through the reader (what a paste of the copied HTML does): the same directions.
        EXPECT_EQ(directionsOf(readHtml(html).note.text), directionsOf(c.text));
    }
}

TEST(HtmlReader, DirIsInheritedAndAutoIsNatural) {
    using D = WritingDirection;
    struct Case {
        const char* html;
        std::vector<D> directions;  // of the paragraphs read
    };
    // A paragraph's own dir wins over the inherited one, and auto gives Natural instead of
    // inheriting. Case and surrounding spaces do not matter, an unknown value counts as none, and
    // both lines around a br take the body's direction.
    const Case cases[] = {
        {"<div dir=\"rtl\"><p>a</p><p dir=\"ltr\">b</p><p dir=\"auto\">c</p></div><p>d</p>",
         {D::RightToLeft, D::LeftToRight, D::Natural, D::Natural}},
        {"<body dir=\" RTL \">one<br>two</body>", {D::RightToLeft, D::RightToLeft}},
        {"<p dir=\"sideways\">a</p><ul dir=\"rtl\"><li>x</li></ul>", {D::Natural, D::RightToLeft}},
        // Text direction inside a paragraph is no paragraph's.
        {"<p>a <span dir=\"rtl\">b</span></p>", {D::Natural}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(directionsOf(readHtml(c.html).note.text), c.directions);
    }
}

// Markdown has no form for a direction, and HTML around a paragraph is no faithful one (it ends
// a list, cannot stand in a table row and is dropped by renderers that keep raw HTML out): the
// text goes out as it is, and its direction stays with the note.
TEST(MarkdownWriter, LeavesAParagraphsDirectionOut) {
    const AttributedText t =
        paragraphs({{u"right", written(WritingDirection::RightToLeft)},
                    {u"\t\u2022\tleft", written(WritingDirection::LeftToRight, item(1, 0, "{disc}"))}});
    const std::string md = writeMarkdown(t);
    // The exact match rules out any markup for direction. The bullet and tabs in the item's text
    // become a Markdown marker, and a blank line parts the list from the paragraph.
    EXPECT_EQ(md, "right\n\n  - left\n") << md;
}

}  // namespace
}  // namespace quillet
