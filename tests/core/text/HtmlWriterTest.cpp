/*
 * Builds styled texts in memory, passes them through writeHtml and looks for exact fragments in
 * the resulting page. Because whole fragments are matched, the order and spacing of style
 * properties and attributes are part of what is tested, and a harmless-looking change to the
 * output can fail here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/HtmlWriter.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;

bool contains(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
}

TEST(HtmlWriter, EscapesTextAndTitle) {
    // Combines markup characters, both kinds of quote, an empty paragraph, a line separator and a
    // character outside the 16-bit range. The title is passed separately and needs its own
    // escaping.
    AttributedText t(u"<script>alert('x')</script> & \"q\"\n\nline\u2028break \U0001F600", CharAttributes{});
    std::string html = writeHtml(t, "A <b>title</b>");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_TRUE(contains(html, "<title>A &lt;b&gt;title&lt;/b&gt;</title>"));
    EXPECT_TRUE(contains(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"));
    EXPECT_FALSE(contains(html, "<script>"));
    EXPECT_TRUE(contains(html, "<p><br></p>"));  // the empty paragraph
    // U+2028 breaks the line without ending the paragraph, so it becomes a br element. The emoji
    // is written as raw UTF-8 bytes, which relies on the charset declared in the head.
    EXPECT_TRUE(contains(html, "line<br>break \xf0\x9f\x98\x80"));
    EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
}

TEST(HtmlWriter, KeepsOnlySafeLinks) {
    struct Case {
        std::string url;
        bool kept;
    };
    // Web, mail, fragment and relative addresses keep their link; script and data schemes lose it,
    // whatever their letter case.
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
        if (c.kept && c.url.starts_with("https")) {
            // An unescaped quote in the address would end the href attribute early.
            EXPECT_TRUE(contains(html, "<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">"));
        }
        // Dropping a link must not drop its words, so this holds for kept and refused addresses
        // alike.
        EXPECT_TRUE(contains(html, ">link</span>"));
    }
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
    // Replaces the family set above. The quote, semicolon, colon and parentheses have to vanish,
    // which turns this value into "Evil xexpression1" in the output.
    a.fontFamily = "Evil'; x:expression(1)";
    t.append(u"styled", a);
    // Four bytes encode to iVBORw== with two padding signs, and the last two values become the
    // width and height.
    t.appendAttachment({"p.png", std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G'}), 20, 10},
                       CharAttributes{});
    // A file that is not a picture becomes a download link with its data inside; its name needs
    // escaping in the attribute.
    t.appendAttachment({"doc <1>.pdf", std::make_shared<const Bytes>(bytesOf("%PDF-1")), 0, 0},
                       CharAttributes{});
    // Without data there is nothing to embed, so only the name in brackets is left.
    t.appendAttachment({"gone.gif", nullptr, 0, 0}, CharAttributes{});
    ParagraphAttributes p;
    p.alignment = TextAlignment::Center;
    // Both indents are equal, so the expected paragraph style has a left margin and no separate
    // first-line indent.
    p.headIndent = p.firstLineHeadIndent = 10;
    t.endParagraphs(p);
    std::string html = writeHtml(t);
    EXPECT_TRUE(contains(html, "<p style=\"text-align:center;margin-left:10pt;\">"));
    EXPECT_TRUE(contains(
        html, "font-size:14pt;font-weight:bold;font-style:italic;text-decoration:underline line-through;"));
    // Colour parts from 0 to 1 are scaled to 0 to 255, while the alpha value stays a fraction: 1,
    // 0, 0, 0.5 gives 255,0,0,0.5.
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
