// The readers of other programs' formats, on files written here by each format's own rules, and
// the Markdown writer read back by the Markdown reader.

#include <gtest/gtest.h>

#include <string>

#include "core/text/HtmlReader.h"
#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/text/SafeXml.h"

namespace quillet {
namespace {

using namespace std::string_literals;

// The attributes of the first character of `needle` in the text.
const CharAttributes& at(const AttributedText& t, std::u16string_view needle) {
    const std::size_t pos = t.text().find(needle);
    EXPECT_NE(pos, std::u16string::npos) << toUtf8(needle) << " in " << t.plainUtf8();
    return t.characterAttributesAt(pos == std::u16string::npos ? 0 : pos);
}
const ParagraphAttributes& paraAt(const AttributedText& t, std::u16string_view needle) {
    const std::size_t pos = t.text().find(needle);
    EXPECT_NE(pos, std::u16string::npos) << toUtf8(needle);
    return t.paragraphAttributesAt(pos == std::u16string::npos ? 0 : pos);
}

const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};

// --- The XML reader ------------------------------------------------------------------------------

TEST(SafeXml, ReadsElementsAttributesMixedContentAndTheFiveEntities) {
    auto root = parseXml(
        "<?xml version=\"1.0\"?>\n<!-- c --><a x='1' "
        "y=\"&lt;&amp;&quot;\">t&#65;&#x42;<b>in</b><![CDATA[<raw>]]>"
        "&apos;&gt;<c/></a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "a");
    EXPECT_EQ(*root->attribute("y"), "<&\"");
    EXPECT_EQ(root->innerText(), "tABin<raw>'>");
    ASSERT_TRUE(root->child("c"));
}

TEST(SafeXml, RefusesWhatWouldMakeItUnsafeOrWrong) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol3 "
        "\"&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<lolz>&lol3;</lolz>";
    const std::string deep = std::string(300 * 3, 'x');
    std::string nested;
    for (int i = 0; i < 300; ++i) nested += "<a>";
    for (int i = 0; i < 300; ++i) nested += "</a>";
    struct Case {
        std::string xml, reason;
    } cases[] = {
        {laughs, "declares entities"},
        {"<a>&lol;</a>", "not one XML predefines"},
        {"<a>&#0;</a>", "invalid character reference"},
        {"<a>\xC3\x28</a>", "not valid UTF-8"},
        {"<a><b></a>", "closes"},
        {"<a>", "not closed"},
        {nested, "nested too deeply"},
        {"<a x='1' x='2'/>", "given twice"},
        {"<a/><b/>", "after the root"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parseXml(c.xml, &why)) << c.xml.substr(0, 60);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// --- Markdown ------------------------------------------------------------------------------------

constexpr const char* kEveryConstruct = R"(---
title: "Trip: day 1"
tags:
  - travel
  - "two words"
---
# Big title

## Smaller

Text with **bold**, *italic*, ~~gone~~, `x = 1` and [a link](https://example.org/a?b=1).
Next line after a soft break, then a hard one\
here.

- one
- two
  1. two-a
  2. two-b
- [x] done
- [ ] to do

3. three
4. four

> Quoted *words*
>
> Second quote paragraph

```
code line 1
  code line 2
```

| Name | Qty |
|------|----:|
| egg  | 2   |

Auto link www.example.com here.

![a picture](pics/p.png) and ![missing one](pics/none.png)

***

<div>raw <b>html</b></div>
)";

MarkdownReadResult readEveryConstruct() {
    return readMarkdown(kEveryConstruct, [](std::string_view ref, std::string& why) -> std::optional<Bytes> {
        if (ref == "pics/p.png") return kPng;
        why = "no such file";
        return std::nullopt;
    });
}

TEST(MarkdownReader, MapsEveryConstructOntoStyledText) {
    MarkdownReadResult r = readEveryConstruct();
    const AttributedText& t = r.note.text;
    EXPECT_EQ(r.note.title, "Trip: day 1");
    EXPECT_EQ(r.note.tags, (std::vector<std::string>{"travel", "two words"}));
    EXPECT_EQ(t.text().find(u"title:"), std::u16string::npos);  // front matter is not text

    EXPECT_TRUE(at(t, u"Big title").bold);
    EXPECT_GT(at(t, u"Big title").fontSize, at(t, u"Smaller").fontSize);
    EXPECT_GT(at(t, u"Smaller").fontSize, at(t, u"Text with").fontSize);
    EXPECT_EQ(importtext::headingLevel(at(t, u"Big title")), 1);
    EXPECT_EQ(importtext::headingLevel(at(t, u"Smaller")), 2);
    EXPECT_TRUE(at(t, u"bold").bold);
    EXPECT_FALSE(at(t, u"Text with").bold);
    EXPECT_TRUE(at(t, u"italic").italic);
    EXPECT_TRUE(at(t, u"gone").strikethrough);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"x = 1")));
    EXPECT_EQ(at(t, u"a link").link, "https://example.org/a?b=1");
    EXPECT_EQ(at(t, u"www.example.com").link, "http://www.example.com");
    EXPECT_NE(t.text().find(u"soft break, then a hard one\nhere."), std::u16string::npos);

    EXPECT_NE(t.text().find(u"\t\u2022\tone\n\t\u2022\ttwo\n\t1.\ttwo-a\n\t2.\ttwo-b\n"),
              std::u16string::npos);
    EXPECT_EQ(paraAt(t, u"two-a").listItem.level, 1);
    EXPECT_EQ(paraAt(t, u"two-a").listItem.markerFormat, "{decimal}.");
    EXPECT_EQ(paraAt(t, u"\t\u2022\tone").listItem.level, 0);
    EXPECT_NE(t.text().find(u"\t\u2022\t\u2611 done\n\t\u2022\t\u2610 to do"), std::u16string::npos);
    EXPECT_NE(t.text().find(u"\t3.\tthree\n\t4.\tfour"), std::u16string::npos);

    EXPECT_GT(paraAt(t, u"Quoted").headIndent, 0);
    EXPECT_TRUE(at(t, u"words").italic);
    EXPECT_GT(paraAt(t, u"Second quote").headIndent, 0);
    EXPECT_EQ(paraAt(t, u"Text with").headIndent, 0);

    EXPECT_NE(t.text().find(u"code line 1\n  code line 2\n"), std::u16string::npos);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"code line 2")));
    EXPECT_NE(t.text().find(u"Name\tQty\negg\t2\n"), std::u16string::npos);
    EXPECT_TRUE(at(t, u"Qty").bold);
    EXPECT_FALSE(at(t, u"egg").bold);

    ASSERT_EQ(t.attachments().size(), 1u);
    EXPECT_EQ(t.attachments()[0].attachment.fileName, "p.png");
    EXPECT_EQ(*t.attachments()[0].attachment.data, kPng);
    EXPECT_NE(t.text().find(u"missing one"), std::u16string::npos);  // its alt text stands
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("pics/none.png"), std::string::npos);
    EXPECT_NE(t.text().find(u"\u2014\u2014\u2014"), std::u16string::npos);
    EXPECT_NE(t.text().find(u"raw html"), std::u16string::npos);  // raw HTML is shown as its text
    EXPECT_EQ(t.text().find(u"<b>"), std::u16string::npos);
}

TEST(MarkdownReader, BadBytesAndUnclosedFrontMatterAreText) {
    MarkdownReadResult r = readMarkdown("---\ntitle: x\nno end\n\nbad \xFF byte\n");
    EXPECT_TRUE(r.note.title.empty());
    EXPECT_NE(r.note.text.text().find(u"title: x"), std::u16string::npos);
    EXPECT_NE(r.note.text.text().find(u"bad \uFFFD byte"), std::u16string::npos);
}

TEST(MarkdownRoundTrip, ExportedAndImportedAgainGivesTheSameText) {
    const AttributedText first = readEveryConstruct().note.text;
    std::vector<Bytes> written;
    const std::string md = writeMarkdown(first, "Trip: day 1", [&](const Attachment& a) {
        written.push_back(*a.data);
        return "Trip files/" + a.fileName;  // a space: the writer must keep the reference whole
    });
    MarkdownReadResult again =
        readMarkdown(md, [&](std::string_view ref, std::string& why) -> std::optional<Bytes> {
            if (ref == "Trip files/p.png") return written.at(0);
            why = "unexpected reference " + std::string(ref);
            return std::nullopt;
        });
    EXPECT_TRUE(again.warnings.empty()) << again.warnings.front();
    EXPECT_EQ(again.note.title, "Trip: day 1");
    EXPECT_EQ(again.note.text.plainUtf8(), first.plainUtf8()) << md;
    EXPECT_EQ(again.note.text.characterRuns(), first.characterRuns()) << md;
    EXPECT_EQ(again.note.text.attachments(), first.attachments());
    // Lists keep their levels and kinds, quotes their depth.
    for (std::u16string_view p : {u"two-a", u"\t\u2022\tone", u"three", u"Quoted", u"code line 2"}) {
        EXPECT_EQ(paraAt(again.note.text, p).listItem.level, paraAt(first, p).listItem.level) << toUtf8(p);
        EXPECT_EQ(paraAt(again.note.text, p).listItem.markerFormat, paraAt(first, p).listItem.markerFormat);
        EXPECT_EQ(paraAt(again.note.text, p).headIndent, paraAt(first, p).headIndent) << toUtf8(p);
    }
}

TEST(MarkdownWriter, EscapesWhatMarkdownWouldReadAsMarkup) {
    AttributedText t(u"*not emphasis* # not a heading [x](y) <b>", importtext::body());
    const std::string md = writeMarkdown(t);
    EXPECT_EQ(readMarkdown(md).note.text.plainUtf8(), t.plainUtf8()) << md;
    EXPECT_FALSE(readMarkdown(md).note.text.characterAttributesAt(1).italic);
    // Colours and fonts are dropped, never written as HTML.
    CharAttributes red = importtext::body();
    red.foreground = Color{1, 0, 0, 1};
    const std::string coloured = writeMarkdown(AttributedText(u"red\n", red));
    EXPECT_EQ(coloured, "red\n");
}

// --- HTML ------------------------------------------------------------------------------------------

TEST(HtmlReader, KeepsTextStylesListsLinksAndPicturesAndDropsScripts) {
    const std::string png64 = "iVBORw0KGgoBAgM=";  // kPng
    const std::string html =
        "<!DOCTYPE html><html><head><title>Saved &amp; page</title>"
        "<style>p{color:red}</style><script>alert('x')</script></head><body>"
        "<h1>Head</h1><p>Some <b>bold</b> <i>it</i> <span style=\"text-decoration:line-through;"
        "color:#ff0000\">gone</span>\n   spread   out&nbsp;text</p>"
        "<ul><li>one</li><li>two<ol><li>inner</li></ol></li></ul>"
        "<p><a href=\"https://example.org\">safe</a> <a href=\"javascript:evil()\">bad</a></p>"
        "<pre>  keep\n  lines</pre>"
        "<p><img src=\"data:image/png;base64," +
        png64 +
        "\" alt=\"inline\">"
        "<img src=\"img/local.png\"><img src=\"http://tracker.example/x.gif\" alt=\"remote\"></p>"
        "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>"
        "<iframe src=\"x\">frame text</iframe></body></html>";
    std::vector<std::string> asked;
    HtmlReadResult r = readHtml(html, [&](std::string_view ref, std::string& why) -> std::optional<Bytes> {
        asked.emplace_back(ref);
        if (ref == "img/local.png") return kPng;
        why = "not fetched";
        return std::nullopt;
    });
    const AttributedText& t = r.note.text;
    EXPECT_EQ(r.note.title, "Saved & page");
    EXPECT_EQ(t.text().find(u"alert"), std::u16string::npos);
    EXPECT_EQ(t.text().find(u"color"), std::u16string::npos);
    EXPECT_EQ(t.text().find(u"frame text"), std::u16string::npos);
    EXPECT_TRUE(at(t, u"Head").bold);
    EXPECT_TRUE(at(t, u"bold").bold);
    EXPECT_TRUE(at(t, u"it").italic);
    EXPECT_TRUE(at(t, u"gone").strikethrough);
    ASSERT_TRUE(at(t, u"gone").foreground);
    EXPECT_NE(t.text().find(u"gone spread out text\n"), std::u16string::npos) << t.plainUtf8();
    EXPECT_NE(t.text().find(u"\t\u2022\tone\n\t\u2022\ttwo\n\t1.\tinner\n"), std::u16string::npos)
        << t.plainUtf8();
    EXPECT_EQ(paraAt(t, u"inner").listItem.level, 1);
    EXPECT_EQ(at(t, u"safe").link, "https://example.org");
    EXPECT_TRUE(at(t, u"bad").link.empty());
    EXPECT_NE(t.text().find(u"  keep\n  lines\n"), std::u16string::npos);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"keep")));
    ASSERT_EQ(t.attachments().size(), 2u);
    EXPECT_EQ(*t.attachments()[0].attachment.data, kPng);
    EXPECT_EQ(t.attachments()[1].attachment.fileName, "local.png");
    EXPECT_NE(t.text().find(u"remote"), std::u16string::npos);
    EXPECT_EQ(asked, (std::vector<std::string>{"img/local.png", "http://tracker.example/x.gif"}));
    EXPECT_EQ(r.warnings.size(), 1u);
    EXPECT_TRUE(t.text().ends_with(u"A\tB\n1\t2")) << t.plainUtf8();
}

// --- Gnote and Tomboy ----------------------------------------------------------------------------

constexpr const char* kGnoteNote = R"(<?xml version="1.0" encoding="utf-8"?>
<note version="0.3" xmlns:link="http://beatniksoftware.com/tomboy/link" xmlns:size="http://beatniksoftware.com/tomboy/size" xmlns="http://beatniksoftware.com/tomboy">
  <title>Shopping &amp; more</title>
  <text xml:space="preserve"><note-content version="0.1">Shopping &amp; more

<bold>Bold</bold> <italic>Italic</italic> <strikethrough>Struck</strikethrough> <highlight>Marked</highlight> <underline>Under</underline>
<size:small>Small</size:small> <size:large>Large</size:large> <size:huge>Huge</size:huge> <monospace>Mono</monospace>
See <link:internal>Other note</link:internal> and <link:url>https://gnome.org</link:url>, <link:broken>Gone</link:broken>.
<list><list-item dir="ltr">Milk
</list-item><list-item dir="ltr">Bread
<list><list-item dir="ltr">Rye</list-item></list></list-item></list>After the list</note-content></text>
  <last-change-date>2023-05-01T10:00:00.1234567+02:00</last-change-date>
  <last-metadata-change-date>2023-05-01T10:00:00.1234567+02:00</last-metadata-change-date>
  <create-date>2023-04-30T08:00:00.0000000Z</create-date>
  <cursor-position>0</cursor-position>
  <width>450</width>
  <height>360</height>
  <open-on-startup>False</open-on-startup>
  <tags>
    <tag>system:notebook:Home</tag>
    <tag>errands</tag>
  </tags>
</note>
)";

TEST(GnoteNote, ReadsTitleEveryStyleListsDatesAndNotebook) {
    std::string why;
    auto r = readGnoteNote(kGnoteNote, &why);
    ASSERT_TRUE(r) << why;
    ASSERT_TRUE(r->note);
    const ImportedNote& n = *r->note;
    const AttributedText& t = n.text;
    EXPECT_EQ(n.title, "Shopping & more");
    EXPECT_EQ(n.category, "Home");
    EXPECT_EQ(n.tags, std::vector<std::string>{"errands"});
    EXPECT_TRUE(t.text().starts_with(u"Bold Italic")) << t.plainUtf8();  // the title line is not repeated
    EXPECT_TRUE(at(t, u"Bold").bold);
    EXPECT_TRUE(at(t, u"Italic").italic);
    EXPECT_TRUE(at(t, u"Struck").strikethrough);
    EXPECT_TRUE(at(t, u"Marked").background);
    EXPECT_EQ(at(t, u"Under").underline, UnderlineStyle::Single);
    EXPECT_LT(at(t, u"Small").fontSize, at(t, u"See").fontSize);
    EXPECT_GT(at(t, u"Large").fontSize, at(t, u"See").fontSize);
    EXPECT_GT(at(t, u"Huge").fontSize, at(t, u"Large").fontSize);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"Mono")));
    EXPECT_EQ(at(t, u"https://gnome.org").link, "https://gnome.org");
    EXPECT_TRUE(at(t, u"Other note").link.empty());
    EXPECT_NE(t.text().find(u"\t\u2022\tMilk\n\t\u2022\tBread\n\t\u2022\tRye\nAfter the list"),
              std::u16string::npos)
        << t.plainUtf8();
    EXPECT_EQ(paraAt(t, u"Rye").listItem.level, 1);
    EXPECT_EQ(paraAt(t, u"Milk").listItem.level, 0);
    EXPECT_EQ(paraAt(t, u"After the list").listItem.list, 0);
    ASSERT_TRUE(n.created && n.modified);
    // 2023-04-30T08:00:00Z and 2023-05-01T08:00:00.1234567Z, as seconds since 2001.
    EXPECT_DOUBLE_EQ(n.created->seconds, 1682841600.0 - 978307200.0);
    EXPECT_NEAR(n.modified->seconds, 1682928000.1234567 - 978307200.0, 1e-4);
}

TEST(GnoteNote, TemplatesAreSkippedAndHostileFilesRefused) {
    std::string tmpl = kGnoteNote;
    tmpl.replace(tmpl.find("<tag>errands</tag>"), 18, "<tag>system:template</tag>");
    auto r = readGnoteNote(tmpl);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isTemplate);
    EXPECT_FALSE(r->note);

    std::string why;
    EXPECT_FALSE(readGnoteNote("<html><body/></html>", &why));
    EXPECT_NE(why.find("not a Gnote"), std::string::npos);
    EXPECT_FALSE(readGnoteNote("<note><text><note-content>\xFF</note-content></text></note>", &why));
    EXPECT_NE(why.find("UTF-8"), std::string::npos);
}

// --- CherryTree ----------------------------------------------------------------------------------

// A document as CherryTree writes it: nested nodes, rich text runs, an anchored picture, a table
// (header row last), a code box, a code node, timestamps.
std::string cherryTreeDocument() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<cherrytree>
  <bookmarks list=""/>
  <node name="Projects" unique_id="1" prog_lang="custom-colors" tags="work" readonly="0" custom_icon_id="0" is_bold="0" foreground="" ts_creation="1690000000.5" ts_lastsave="1690000100">
    <rich_text scale="h1">Plan</rich_text>
    <rich_text>
Plain </rich_text>
    <rich_text weight="heavy">heavy</rich_text>
    <rich_text> </rich_text>
    <rich_text style="italic">slanted</rich_text>
    <rich_text> </rich_text>
    <rich_text underline="single">under</rich_text>
    <rich_text> </rich_text>
    <rich_text strikethrough="true">struck</rich_text>
    <rich_text> </rich_text>
    <rich_text foreground="#ffff00000000">red</rich_text>
    <rich_text> </rich_text>
    <rich_text family="monospace">mono</rich_text>
    <rich_text> </rich_text>
    <rich_text link="webs https://cherrytree.example">web</rich_text>
    <rich_text> </rich_text>
    <rich_text link="file L2V0Yy9wYXNzd2Q=">local</rich_text>
    <rich_text justification="center">
AB
</rich_text>
    <encoded_png char_offset="58" justification="left" link="">iVBORw0KGgoBAgM=</encoded_png>
    <table char_offset="61" justification="left" col_min="40" col_max="400">
      <row><cell>1</cell><cell>2</cell></row>
      <row><cell>H1</cell><cell>H2</cell></row>
    </table>
    <codebox char_offset="62" justification="left" frame_width="300" frame_height="100" width_in_pixels="1" syntax_highlighting="python" highlight_brackets="1" show_line_numbers="0">print(1)</codebox>
    <node name="Child" unique_id="2" prog_lang="custom-colors" tags="" readonly="0" custom_icon_id="0" is_bold="0" foreground="" ts_creation="1690000200" ts_lastsave="1690000300">
      <rich_text>Child text</rich_text>
      <node name="Grandchild" unique_id="3" prog_lang="python" tags="" readonly="0" custom_icon_id="0" is_bold="0" foreground="" ts_creation="0" ts_lastsave="0">
        <rich_text>x = 1</rich_text>
      </node>
    </node>
  </node>
  <node name="Second" unique_id="4" prog_lang="plain-text" tags="" readonly="0" custom_icon_id="0" is_bold="0" foreground="" ts_creation="0" ts_lastsave="0">
    <rich_text>plain</rich_text>
  </node>
</cherrytree>
)";
}

TEST(CherryTreeXml, ReadsNestedNodesWithStylesPicturesTablesAndCode) {
    std::string why;
    auto r = readCherryTreeXml(cherryTreeDocument(), &why);
    ASSERT_TRUE(r) << why;
    ASSERT_EQ(r->notes.size(), 4u);
    EXPECT_EQ(r->notes[0].title, "Projects");
    EXPECT_EQ(r->notes[1].title, "Projects / Child");
    EXPECT_EQ(r->notes[2].title, "Projects / Child / Grandchild");
    EXPECT_EQ(r->notes[3].title, "Second");
    EXPECT_EQ(r->notes[0].tags, std::vector<std::string>{"work"});
    ASSERT_TRUE(r->notes[0].created && r->notes[0].modified);
    EXPECT_DOUBLE_EQ(r->notes[0].created->seconds, 1690000000.5 - 978307200.0);
    EXPECT_DOUBLE_EQ(r->notes[0].modified->seconds, 1690000100.0 - 978307200.0);
    EXPECT_FALSE(r->notes[2].created);

    const AttributedText& t = r->notes[0].text;
    EXPECT_TRUE(at(t, u"Plan").bold);
    EXPECT_GT(at(t, u"Plan").fontSize, at(t, u"Plain").fontSize);
    EXPECT_TRUE(at(t, u"heavy").bold);
    EXPECT_TRUE(at(t, u"slanted").italic);
    EXPECT_EQ(at(t, u"under").underline, UnderlineStyle::Single);
    EXPECT_TRUE(at(t, u"struck").strikethrough);
    ASSERT_TRUE(at(t, u"red").foreground);
    EXPECT_DOUBLE_EQ(at(t, u"red").foreground->r, 1.0);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"mono")));
    EXPECT_EQ(at(t, u"web").link, "https://cherrytree.example");
    EXPECT_TRUE(at(t, u"local").link.empty());  // never a link into the other machine's files
    EXPECT_EQ(paraAt(t, u"A\uFFFCB").alignment, TextAlignment::Center);
    // Offsets count characters with each earlier object as one: the picture sits between A and
    // B ("Plan\nPlain heavy ... local\nA" is 58 characters), the table and code box after B's line.
    EXPECT_NE(t.text().find(u"A\uFFFCB"), std::u16string::npos) << t.plainUtf8();
    ASSERT_EQ(t.attachments().size(), 1u);
    EXPECT_EQ(*t.attachments()[0].attachment.data, kPng);
    EXPECT_NE(t.text().find(u"B\nH1\tH2\n1\t2\nprint(1)\n"), std::u16string::npos) << t.plainUtf8();
    EXPECT_TRUE(at(t, u"H1").bold);
    EXPECT_FALSE(at(t, u"1\t2").bold);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"print(1)")));

    EXPECT_TRUE(importtext::isMonospaced(at(r->notes[2].text, u"x = 1")));  // a code node
    EXPECT_FALSE(importtext::isMonospaced(at(r->notes[3].text, u"plain")));
}

TEST(CherryTreeXml, RefusesOtherDocuments) {
    std::string why;
    EXPECT_FALSE(readCherryTreeXml("<note/>", &why));
    EXPECT_NE(why.find("not a CherryTree document"), std::string::npos);
    EXPECT_FALSE(readCherryTreeXml("<cherrytree><node name='a'>", &why));
    EXPECT_NE(why.find("not well-formed"), std::string::npos);
}

TEST(ImportText, IsoDatesAndBase64) {
    EXPECT_FALSE(importtext::parseIsoDate("2023-13-01"));
    EXPECT_FALSE(importtext::parseIsoDate("yesterday"));
    ASSERT_TRUE(importtext::parseIsoDate("2001-01-01T01:00:00+01:00"));
    EXPECT_DOUBLE_EQ(importtext::parseIsoDate("2001-01-01T01:00:00+01:00")->seconds, 0);
    EXPECT_EQ(importtext::decodeBase64("aGk="), (Bytes{'h', 'i'}));
    EXPECT_FALSE(importtext::decodeBase64("a*b"));
}

}  // namespace
}  // namespace quillet
