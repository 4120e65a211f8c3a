// The readers of other programs' formats, on files written here by each format's own rules, and
// the Markdown writer read back by the Markdown reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/text/HtmlReader.h"
#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/text/SafeXml.h"
#include "core/util/Md5.h"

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

    std::string wide = "<a";
    for (std::size_t i = 0; i < kMaxXmlAttributes; ++i)
        wide += " x" + std::to_string(i) + "='" + std::to_string(i) + "'";
    root = parseXml(wide + "/>");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->attributes.size(), kMaxXmlAttributes);
    EXPECT_EQ(*root->attribute("x1000"), "1000");
}

TEST(SafeXml, RefusesWhatWouldMakeItUnsafeOrWrong) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol3 "
        "\"&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<lolz>&lol3;</lolz>";
    const std::string deep = std::string(300 * 3, 'x');
    // Many attributes: a few thousand are refused at once (read one by one, 200,000 of them took
    // longer than the square of their count allows); a duplicate far down the list is found.
    auto attributes = [](std::size_t n, bool repeatFirst) {
        std::string e = "<a";
        for (std::size_t i = 0; i < n; ++i) e += " x" + std::to_string(i) + "='1'";
        if (repeatFirst) e += " x0='2'";
        return e + "/>";
    };
    const std::string many = attributes(200000, false);
    const std::string lateDuplicate = attributes(500, true);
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
        {many, "more than 1024 attributes"},
        {lateDuplicate, "x0 is given twice"},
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

```python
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
    // Tasks are checklist items.
    EXPECT_NE(t.text().find(u"\t\u2611\tdone\n\t\u2610\tto do"), std::u16string::npos) << t.plainUtf8();
    EXPECT_EQ(paraAt(t, u"done").listItem.markerFormat, "{box}");
    EXPECT_TRUE(paraAt(t, u"done").listItem.checked);
    EXPECT_FALSE(paraAt(t, u"to do").listItem.checked);
    EXPECT_EQ(paraAt(t, u"three").listItem.start, 3);
    EXPECT_EQ(paraAt(t, u"Big title").headingLevel, 1);
    EXPECT_EQ(paraAt(t, u"Smaller").headingLevel, 2);
    EXPECT_EQ(paraAt(t, u"Text with").headingLevel, 0);
    EXPECT_NE(t.text().find(u"\t3.\tthree\n\t4.\tfour"), std::u16string::npos);

    EXPECT_GT(paraAt(t, u"Quoted").headIndent, 0);
    EXPECT_TRUE(at(t, u"words").italic);
    EXPECT_GT(paraAt(t, u"Second quote").headIndent, 0);
    EXPECT_EQ(paraAt(t, u"Text with").headIndent, 0);

    EXPECT_NE(t.text().find(u"code line 1\n  code line 2\n"), std::u16string::npos);
    EXPECT_TRUE(importtext::isMonospaced(at(t, u"code line 2")));
    EXPECT_TRUE(paraAt(t, u"code line 2").codeBlock);
    EXPECT_EQ(paraAt(t, u"code line 1").codeLanguage, "python");
    // A table: a paragraph for each cell, a row a line of plain text.
    EXPECT_NE(t.plainText().find(u"Name\tQty\negg\t2\n"), std::u16string::npos) << t.plainUtf8();
    ASSERT_EQ(paraAt(t, u"Qty").cells.size(), 1u);
    EXPECT_EQ(paraAt(t, u"Qty").cells[0].column, 1);
    EXPECT_EQ(paraAt(t, u"egg").cells[0].row, 1);
    EXPECT_EQ(paraAt(t, u"Qty").cells[0].table, paraAt(t, u"egg").cells[0].table);
    EXPECT_EQ(t.paragraphAttributesAt(t.text().find(u"egg\n2") + 4).alignment, TextAlignment::Right);
    EXPECT_EQ(paraAt(t, u"egg").alignment, TextAlignment::Natural);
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

// The syntax of an Obsidian vault and of GitHub's Markdown beyond CommonMark.
TEST(MarkdownReader, ReadsWikiLinksEmbedsCalloutsTagsFootnotesAndRawPictures) {
    constexpr const char* kVaultNote = R"(---
title: Reading list
category: Books
created: 2024-02-03T10:00:00Z
date: 2023-01-01
modified: 2024-02-04 11:30
tags: [reading]
---
See [[Internal links]], [[Internal links#Heading|that part]] and [[Other.md]]. Tagged #book/to-read and #2024 but not C#sharp.

![[Engelbart.jpg#outline]] ![[Nowhere.png]] ![[Embedded note]]

> [!tip]- Drag and drop embed
> On desktop, you can drag files.

> [!NOTE]
> Useful information.

A claim[^1] and another[^long].

[^1]: The first source.
[^long]: The second source.

<img src="pics/p.png" alt="Figure 1"> and <img src="https://example.org/x.png" alt="remote">

<figure>
<img src="pics/p.png">
<figcaption>A caption</figcaption>
</figure>
)";
    MarkdownReadOptions options;
    std::vector<std::string> asked;
    options.loadResource = [&](std::string_view ref, std::string& why) -> std::optional<Bytes> {
        asked.emplace_back(ref);
        if (ref == "pics/p.png") return kPng;
        why = "no such file";
        return std::nullopt;
    };
    options.findInVault = [](std::string_view name, std::string& why) -> std::optional<Bytes> {
        if (name == "Engelbart.jpg") return kPng;
        why = "no such file";
        return std::nullopt;
    };
    MarkdownReadResult r = readMarkdown(kVaultNote, options);
    const AttributedText& t = r.note.text;
    // What the note shows: a callout's marker and an embed's "!" are kept, hidden, for writing back.
    std::u16string shown;
    for (const CharRun& run : t.characterRuns()) {
        if (!run.attributes.hidden) shown += t.text().substr(run.start, run.length);
    }
    const std::string plain = toUtf8(shown);
    EXPECT_EQ(r.note.title, "Reading list");
    EXPECT_EQ(r.note.category, "Books");
    EXPECT_EQ(r.note.tags, (std::vector<std::string>{"reading", "book/to-read"}));
    ASSERT_TRUE(r.note.created && r.note.modified);
    EXPECT_DOUBLE_EQ(r.note.created->seconds, 1706954400.0 - 978307200.0);  // created wins over date
    EXPECT_DOUBLE_EQ(r.note.modified->seconds, 1707046200.0 - 978307200.0);

    EXPECT_NE(plain.find("See Internal links, that part and Other."), std::string::npos) << plain;
    EXPECT_EQ(at(t, u"Internal links").link, noteAddressForTitle("Internal links"));
    EXPECT_EQ(at(t, u"that part").link, "quillet:note?title=Internal%20links#Heading");
    // A block of another note: the ^ no URI allows bare is encoded.
    EXPECT_EQ(readMarkdown("[[R&D#^b1]]").note.text.characterAttributesAt(0).link,
              "quillet:note?title=R%26D#%5Eb1");
    EXPECT_EQ(at(t, u"Other").link, noteAddressForTitle("Other"));
    EXPECT_EQ(plain.find("[["), std::string::npos) << plain;

    // Embeds: the picture found in the vault, the missing one as its name, a note as a link to it.
    EXPECT_NE(plain.find("\xEF\xBF\xBC Nowhere.png Embedded note"), std::string::npos) << plain;
    EXPECT_EQ(at(t, u"Embedded note").link, noteAddressForTitle("Embedded note"));

    // Callouts: a quote under its title, the text in a paragraph of its own.
    EXPECT_NE(plain.find("Drag and drop embed\n\nOn desktop, you can drag files."), std::string::npos)
        << plain;
    EXPECT_TRUE(at(t, u"Drag and drop embed").bold);
    EXPECT_GT(paraAt(t, u"Drag and drop embed").headIndent, 0);
    EXPECT_GT(paraAt(t, u"On desktop").headIndent, 0);
    EXPECT_FALSE(at(t, u"On desktop").bold);
    EXPECT_NE(plain.find("Note\n\nUseful information."), std::string::npos) << plain;
    EXPECT_TRUE(at(t, u"Note\n").bold);

    // Footnotes: numbered references, their texts after the text in that order.
    EXPECT_NE(plain.find("A claim1 and another2."), std::string::npos) << plain;
    EXPECT_EQ(at(t, u"1 and another").superscript, 1);
    const std::size_t first = plain.find("1 The first source.");
    const std::size_t second = plain.find("2 The second source.");
    EXPECT_NE(first, std::string::npos) << plain;
    EXPECT_GT(second, first);
    EXPECT_GT(first, plain.find("A claim"));

    // Raw HTML pictures come through the same loader; what it cannot give stays its alt text.
    EXPECT_NE(plain.find("\xEF\xBF\xBC and remote"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\xEF\xBF\xBC\nA caption"), std::string::npos) << plain;
    EXPECT_EQ(t.attachments().size(), 3u);
    EXPECT_EQ(asked, (std::vector<std::string>{"pics/p.png", "https://example.org/x.png", "pics/p.png"}));
    EXPECT_EQ(r.warnings.size(), 2u);  // Nowhere.png and the remote picture
}

TEST(MarkdownReader, RefusesTableRowsTooWideToReadInLinearTime) {
    auto table = [](std::size_t columns, std::size_t rows) {
        std::string row = "|", rule = "|";
        for (std::size_t i = 0; i < columns; ++i) {
            row += " a |";
            rule += "---|";
        }
        std::string md = row + "\n" + rule + "\n";
        for (std::size_t i = 0; i < rows; ++i) md += row + "\n";
        return md;
    };
    MarkdownReadResult wide = readMarkdown(table(40000, 1));
    EXPECT_NE(wide.refusal.find("40000 columns"), std::string::npos) << wide.refusal;
    EXPECT_TRUE(wide.note.text.empty());
    // A broad table of a real kind reads.
    MarkdownReadResult broad = readMarkdown(table(60, 300));
    EXPECT_TRUE(broad.refusal.empty()) << broad.refusal;
    EXPECT_NE(broad.note.text.plainText().find(u"a\ta\ta"), std::u16string::npos);
}

// Brackets left open by the thousand in one paragraph take cmark-gfm the square of their number:
// such a file comes in as its plain text, said in a warning; brackets as real files have them
// (closed, escaped, or open across many short paragraphs) are read as Markdown.
TEST(MarkdownReader, ReadsParagraphsOfUnclosedBracketsAsPlainText) {
    auto repeated = [](std::string_view unit, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i) s += unit;
        return s;
    };
    struct Row {
        const char* what;
        std::string md;
        bool plain;
    };
    const Row kRows[] = {
        {"unclosed pictures of links", repeated("![[]()", 20000), true},
        {"the same on CRLF lines", repeated("![[]() a\r\n", 12000), true},
        {"the same in short paragraphs", repeated(repeated("![[]()", 100) + "\n\n", 200), false},
        {"closed links", repeated("[a](b) ", 20000), false},
        {"escaped openers", repeated("\\[", 20000) + repeated("]", 20000), false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        MarkdownReadResult r = readMarkdown(row.md);
        EXPECT_TRUE(r.refusal.empty());
        const std::string text = r.note.text.plainUtf8();
        if (row.plain) {
            std::string expected = row.md;
            std::erase(expected, '\r');
            while (expected.ends_with('\n')) expected.pop_back();
            EXPECT_EQ(text, expected);
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_NE(r.warnings[0].find("plain text"), std::string::npos);
        } else {
            EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
            EXPECT_NE(text, row.md);  // read as Markdown: the syntax is gone
        }
    }
    EXPECT_EQ(at(readMarkdown(kRows[3].md).note.text, u"a").link, "b");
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
    // Every paragraph keeps what it is: headings, code and its language, lists with their start
    // numbers and ticks, table cells with their columns' alignment, quotes.
    EXPECT_EQ(again.note.text.paragraphRuns(), first.paragraphRuns()) << md;
    // Lists keep their levels and kinds, quotes their depth.
    for (std::u16string_view p : {u"two-a", u"\t\u2022\tone", u"three", u"Quoted", u"code line 2"}) {
        EXPECT_EQ(paraAt(again.note.text, p).listItem.level, paraAt(first, p).listItem.level) << toUtf8(p);
        EXPECT_EQ(paraAt(again.note.text, p).listItem.markerFormat, paraAt(first, p).listItem.markerFormat);
        EXPECT_EQ(paraAt(again.note.text, p).headIndent, paraAt(first, p).headIndent) << toUtf8(p);
    }
}

// What the export turned into something else: each comes back as it was written.
TEST(MarkdownWriter, KeepsWhatTheNoteHolds) {
    struct Case {
        const char* markdown;
        const char* written;  // must appear in the export
        const char* never;    // must not
    } cases[] = {
        {"# `std::vector`\n\ntext\n", "# `std::vector`", "```"},  // a heading made only of code
        {"- item\n\n  ```cpp\n  code();\n  ```\n- next\n", "``` cpp\n    code();\n    ```", "> "},
        {"- one\\\n  two\n- three\n", "one  \n    two", "> "},  // a hard break in an item
        {"![A diagram of it](pics/d.png)\n", "![A diagram of it](pics/d.png)", "d.png]("},
        {"> [!warning] Careful\n> Hot.\n", "> [!warning] Careful\n> Hot.", "**Careful**"},
        {"See [[Other note]] and [[Other note#Part|that part]].\n",
         "[[Other note]] and [[Other note#Part|that part]]", "quillet:"},
        {"A [[Q&A = notes#^block-1]] ref.\n", "[[Q&A = notes#^block-1]]", "%"},
        {"Text<!-- a comment --> and more.\n\n<a id=\"anchor\"></a>\n",
         "Text<!-- a comment --> and more.\n\n<a id=\"anchor\"></a>", "\\<"},
    };
    for (const Case& c : cases) {
        const AttributedText t = readMarkdown(c.markdown, [](std::string_view ref, std::string&) {
                                     return std::optional<Bytes>(Bytes(ref.begin(), ref.end()));
                                 }).note.text;
        const std::string md = writeMarkdown(t, std::string_view(), [](const Attachment& a) {
            return std::string(a.data->begin(), a.data->end());
        });
        EXPECT_NE(md.find(c.written), std::string::npos) << c.markdown << "\n--- gave ---\n" << md;
        EXPECT_EQ(md.find(c.never), std::string::npos) << c.markdown << "\n--- gave ---\n" << md;
    }
    // Text from where nothing says what a paragraph is (RTF): big bold text is a heading, even
    // in a monospaced font, and monospaced lines are code.
    CharAttributes big = importtext::heading(2);
    big.fontName = big.fontFamily = "Menlo";
    AttributedText rtf(u"title\n", big);
    rtf.append(u"int x;\n", importtext::monospaced());
    rtf.endParagraphs({});
    const std::string md = writeMarkdown(rtf);
    EXPECT_NE(md.find("## `title`"), std::string::npos) << md;
    EXPECT_NE(md.find("\n    int x;\n"), std::string::npos)
        << md;  // a code block (cmark indents one without a language)
}

// A link made in the window (by creation date and title) is written as a wiki link by the
// title, as a Markdown file knows notes by name; other "quillet:" addresses stay links.
TEST(MarkdownWriter, NoteLinksMadeInTheWindowAreWikiLinks) {
    AttributedText t(u"See ", importtext::body());
    CharAttributes linked = importtext::body();
    linked.link = "quillet:note?created=2024-03-07T10:00:00.123Z&title=Book%20ideas#Plot";
    t.append(u"the plot", linked);
    t.endParagraphs({});
    const std::string md = writeMarkdown(t);
    EXPECT_NE(md.find("[[Book ideas#Plot|the plot]]"), std::string::npos) << md;
    EXPECT_EQ(md.find("quillet:"), std::string::npos) << md;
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
    // A table: a paragraph for each cell, empty ones too.
    EXPECT_TRUE(t.plainText().ends_with(u"A\tB\n1\t2")) << t.plainUtf8();
    ASSERT_EQ(paraAt(t, u"B\n").cells.size(), 1u);
    EXPECT_EQ(paraAt(t, u"B\n").cells[0].column, 1);
    EXPECT_EQ(paraAt(t, u"1\n2").cells[0].row, 1);
    EXPECT_EQ(paraAt(t, u"Head").headingLevel, 1);
    EXPECT_TRUE(paraAt(t, u"keep").codeBlock);
    EXPECT_FALSE(paraAt(t, u"Some").codeBlock);

    HtmlReadResult more = readHtml(
        "<ol start=\"4\"><li>four</li><li>five</li></ol><pre><code class=\"language-rust\">fn x</code></pre>"
        "<table><tr><td>a</td><td></td><td>c</td></tr></table>");
    const AttributedText& m = more.note.text;
    EXPECT_NE(m.text().find(u"\t4.\tfour\n\t5.\tfive"), std::u16string::npos) << m.plainUtf8();
    EXPECT_EQ(paraAt(m, u"five").listItem.start, 4);
    EXPECT_EQ(paraAt(m, u"fn x").codeLanguage, "rust");
    EXPECT_NE(m.plainText().find(u"a\t\tc"), std::u16string::npos) << m.plainUtf8();
    EXPECT_EQ(paraAt(m, u"c").cells[0].column, 2);
}

// --- Evernote --------------------------------------------------------------------------------------

std::string fixtureFile(std::string_view folder, std::string_view name) {
    std::ifstream in(std::filesystem::path(QUILLET_FIXTURES_DIR) / folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Md5, KnownDigests) {
    auto hex = [](std::string_view s) {
        return md5Hex(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    // 56 to 64 bytes: the length goes into a block of its own.
    EXPECT_EQ(hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(EvernoteExport, ReadsNotesTheirPicturesByHashDatesAndTags) {
    std::string why;
    auto r = readEvernoteExport(fixtureFile("evernote", "images_with_and_without_size.enex"), &why);
    ASSERT_TRUE(r) << why;
    ASSERT_EQ(r->notes.size(), 1u);
    const ImportedNote& n = r->notes[0];
    EXPECT_EQ(n.title, "Dashboard | MassPay");
    EXPECT_EQ(n.category, "MLNP");  // its only tag
    ASSERT_TRUE(n.created && n.modified);
    EXPECT_EQ(n.created, parseEvernoteDate("20230305T042718Z"));
    EXPECT_DOUBLE_EQ(n.modified->seconds, importtext::parseIsoDate("2023-03-05T04:35:07Z")->seconds);
    const AttributedText& t = n.text;
    // Both <en-media> find their resource by the MD5 of its bytes, in the order the text names them.
    ASSERT_EQ(t.attachments().size(), 2u) << t.plainUtf8();
    const Bytes& first = *t.attachments()[0].attachment.data;
    EXPECT_EQ(md5Hex(first), "52de02640b588b40dcb0a920b9e089bb");
    EXPECT_EQ(t.attachments()[1].attachment.fileName, "bank.svg");
    EXPECT_EQ(paraAt(t, u"Last Transfer").headingLevel, 4);
    EXPECT_NE(t.text().find(u"Next Day Bank Deposit / USD"), std::u16string::npos);
    EXPECT_EQ(t.text().find(u"box-sizing"), std::u16string::npos);  // styles are not text
    // Pictures on the network are never fetched.
    std::size_t remote = 0;
    for (const auto& w : r->warnings) remote += w.find("joplinapp.org") != std::string::npos;
    EXPECT_EQ(remote, 2u);
}

TEST(EvernoteExport, LinksBetweenNotesChecklistsAndRefusals) {
    std::string why;
    auto linked = readEvernoteExport(fixtureFile("evernote", "linked_notes.enex"), &why);
    ASSERT_TRUE(linked) << why;
    ASSERT_EQ(linked->notes.size(), 7u);
    const AttributedText& one = linked->notes[0].text;
    EXPECT_EQ(one.plainUtf8(), "Note 2Note 3");
    EXPECT_EQ(at(one, u"Note 2").link, noteAddressForTitle("Note 2"));
    EXPECT_EQ(at(one, u"Note 3").link, noteAddressForTitle("Note 3"));
    EXPECT_FALSE(linked->notes[1].category.size());

    auto tasks = readEvernoteExport(fixtureFile("evernote", "tasks.enex"), &why);
    ASSERT_TRUE(tasks) << why;
    ASSERT_EQ(tasks->notes.size(), 1u);
    EXPECT_TRUE(tasks->notes[0].text.plainUtf8().starts_with("a\n\nb\n\nList 1"))
        << tasks->notes[0].text.plainUtf8();
    // Its tasks end the text as checklists: one for each group, in the order the text places the
    // groups, each in Evernote's order (sort weight "B" before "J"), ticked when completed.
    const AttributedText& withTasks = tasks->notes[0].text;
    struct TaskRow {
        const char16_t* line;
        bool ticked;
        int group;
    };
    const TaskRow kTasks[] = {
        {u"\t\u2610\tBob", false, 0}, {u"\t\u2611\tClara", true, 0}, {u"\t\u2610\tJeff", false, 1}};
    const std::u16string& chars = withTasks.text();
    std::size_t after = chars.find(u"no longer supported on this version");
    ASSERT_NE(after, std::u16string::npos);
    int firstList = 0;
    for (const TaskRow& row : kTasks) {
        SCOPED_TRACE(toUtf8(row.line));
        const std::size_t pos = chars.find(std::u16string(row.line) + u"\n", after);
        const std::size_t last = chars.find(row.line, after);
        ASSERT_TRUE(pos != std::u16string::npos ||
                    (last != std::u16string::npos && last + std::u16string(row.line).size() == chars.size()))
            << withTasks.plainUtf8();
        after = last;
        const ParagraphAttributes& p = withTasks.paragraphAttributesAt(after);
        EXPECT_EQ(p.listItem.markerFormat, "{box}");
        EXPECT_EQ(p.listItem.checked, row.ticked);
        if (!firstList) firstList = p.listItem.list;
        EXPECT_EQ(p.listItem.list, firstList + row.group);
        // The paragraph separator belongs to the item it ends.
        const std::size_t end = chars.find(u'\n', after);
        if (end != std::u16string::npos) {
            EXPECT_EQ(withTasks.paragraphAttributesAt(end), p);
        }
    }
    EXPECT_NE(withTasks.paragraphAttributesAt(chars.find(u"List 2")).listItem.markerFormat, "{box}");
    // Its due dates (a year of ten digits) are not dates: said, not made up.
    ASSERT_EQ(tasks->warnings.size(), 1u);
    EXPECT_NE(tasks->warnings[0].find("task date"), std::string::npos);

    // A task's due date and reminders follow its title; a note with a tag list keeps its last item.
    auto dated = readEvernoteExport(
        "<en-export><note><title>T</title><content><![CDATA[<en-note><div>x</div></en-note>]]></content>"
        "<task><title>Call</title><taskStatus>open</taskStatus><dueDate>20240301T090000Z</dueDate>"
        "<reminder><reminderDate>20240229T180000Z</reminderDate></reminder></task>"
        "<tag>Work</tag><tag>home</tag></note></en-export>",
        &why);
    ASSERT_TRUE(dated) << why;
    EXPECT_TRUE(dated->warnings.empty());
    const AttributedText& d = dated->notes[0].text;
    EXPECT_EQ(d.plainUtf8(),
              "x\n\t\u2610\tCall (due 2024-03-01T09:00:00Z, reminder 2024-02-29T18:00:00Z)\nTags: home");
    EXPECT_EQ(d.paragraphAttributesAt(d.text().find(u'\n', 3)).listItem.markerFormat, "{box}");
    EXPECT_EQ(paraAt(d, u"Tags").listItem.list, 0);
    // Groups follow the text's placeholders, not their ids.
    auto grouped = readEvernoteExport(
        "<en-export><note><title>G</title><content><![CDATA[<en-note><div style=\"--en-id:zz;\">p</div>"
        "<div style=\"--en-id:aa;\">q</div></en-note>]]></content>"
        "<task><title>Later</title><taskGroupNoteLevelID>aa</taskGroupNoteLevelID></task>"
        "<task><title>Sooner</title><taskGroupNoteLevelID>zz</taskGroupNoteLevelID></task>"
        "</note></en-export>",
        &why);
    ASSERT_TRUE(grouped) << why;
    EXPECT_EQ(grouped->notes[0].text.plainUtf8(), "p\nq\n\t\u2610\tSooner\n\t\u2610\tLater");

    // ENML's two kinds of check boxes: a checklist, and to-dos in a list's items.
    for (const char* file : {"checklist.enml", "checkbox-list.enml"}) {
        const AttributedText t = readHtml(fixtureFile("evernote", file)).note.text;
        SCOPED_TRACE(file);
        const std::u16string first = file == std::string("checklist.enml") ? u"One" : u"Foo";
        const std::u16string second = file == std::string("checklist.enml") ? u"Two" : u"Bar";
        EXPECT_EQ(paraAt(t, first).listItem.markerFormat, "{box}") << t.plainUtf8();
        EXPECT_EQ(paraAt(t, second).listItem.markerFormat, "{box}");
        EXPECT_EQ(paraAt(t, first).listItem.checked, file != std::string("checklist.enml"));
        EXPECT_EQ(paraAt(t, second).listItem.checked, file == std::string("checklist.enml"));
        EXPECT_NE(
            t.text().find(u"\t\u2610\t" + (file == std::string("checklist.enml") ? std::u16string(u"One")
                                                                                 : std::u16string(u"Bar"))),
            std::u16string::npos)
            << t.plainUtf8();
    }
    EXPECT_TRUE(at(readHtml(fixtureFile("evernote", "checkbox-list.enml")).note.text, u"Bar").bold);

    EXPECT_FALSE(readEvernoteExport("<en-note/>", &why));
    EXPECT_NE(why.find("not an Evernote export"), std::string::npos);
    EXPECT_FALSE(readEvernoteExport("<!DOCTYPE en-export [<!ENTITY a 'b'>]><en-export/>", &why));
    EXPECT_NE(why.find("declares entities"), std::string::npos);
}

// --- Joplin ---------------------------------------------------------------------------------------

// Joplin's to-dos, items as its documented data format has them (no export with a to-do is in its
// test data): is_todo 1, todo_completed and todo_due in milliseconds since 1970, 0 for none.
TEST(JoplinExport, ToDosStartWithTheirTitleAsAChecklistItem) {
    struct Row {
        const char* content;
        const char* meta;
        const char* text;  // plain text of the imported note
        bool ticked;
    };
    const Row kRows[] = {
        {"Pay rent\n\n- [ ] call the bank\n- [x] find the form",
         "is_todo: 1\ntodo_completed: 1709283600000\ntodo_due: 0",
         "\t\u2611\tPay rent\n\t\u2610\tcall the bank\n\t\u2611\tfind the form", true},
        {"Dentist", "is_todo: 1\ntodo_completed: 0\ntodo_due: 1709283600000",
         "\t\u2610\tDentist (due 2024-03-01T09:00:00Z)", false},
        {"Read\n\nA *book*.", "is_todo: 1\ntodo_completed: \ntodo_due: ", "\t\u2610\tRead\nA book.", false},
        {"Plain\n\nA note.", "is_todo: 0\ntodo_completed: 1709283600000", "A note.", false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.content);
        const std::string id = "2123456789abcdef0123456789abcdef";
        std::vector<std::pair<std::string, std::string>> files = {
            {id + ".md",
             std::string(row.content) + "\n\nid: " + id + "\nparent_id: \n" + row.meta + "\ntype_: 1"}};
        std::string why;
        auto r = readJoplinExport(files, &why);
        ASSERT_TRUE(r) << why;
        ASSERT_EQ(r->notes.size(), 1u);
        const AttributedText& t = r->notes[0].text;
        EXPECT_EQ(t.plainUtf8(), row.text);
        const ParagraphAttributes& first = t.paragraphAttributesAt(0);
        const bool todo = std::string_view(row.meta).starts_with("is_todo: 1");
        EXPECT_EQ(first.listItem.markerFormat, todo ? "{box}" : "");
        EXPECT_EQ(first.listItem.checked, row.ticked);
        // The to-do's item is a list of its own, apart from the lists of its text.
        const std::size_t second = t.text().find(u'\n');
        if (todo && second != std::u16string::npos) {
            EXPECT_EQ(t.paragraphAttributesAt(second), first);
            EXPECT_NE(t.paragraphAttributesAt(second + 1).listItem.list, first.listItem.list);
        }
    }
}

// --- Gnote and Tomboy ----------------------------------------------------------------------------

// Notes Gnote wrote (tests/fixtures/gnote/README says how).
std::string gnoteFile(std::string_view name) {
    std::ifstream in(std::filesystem::path(QUILLET_FIXTURES_DIR) / "gnote" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GnoteNote, ReadsTitleEveryStyleListsDatesAndNotebook) {
    std::string why;
    auto r = readGnoteNote(gnoteFile("shopping.note"), &why);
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
    EXPECT_TRUE(at(t, u"Gone").link.empty());
    // Gnote keeps the line after a list inside its last item.
    EXPECT_NE(t.text().find(u"\t\u2022\tMilk\n\t\u2022\tBread\n\t\u2022\tRyeAfter the list"),
              std::u16string::npos)
        << t.plainUtf8();
    EXPECT_EQ(paraAt(t, u"Rye").listItem.level, 1);
    EXPECT_EQ(paraAt(t, u"Milk").listItem.level, 0);
    EXPECT_EQ(paraAt(t, u"See").listItem.list, 0);
    ASSERT_TRUE(n.created && n.modified);
    // 2027-01-04T02:16:27.426584Z and 2027-01-04T02:16:27.435361Z, as seconds since 2001.
    EXPECT_NEAR(n.created->seconds, 1799028987.426584 - 978307200.0, 1e-4);
    EXPECT_NEAR(n.modified->seconds, 1799028987.435361 - 978307200.0, 1e-4);

    // Gnote's own first note: links between notes are text, the title line is not repeated.
    r = readGnoteNote(gnoteFile("start-here.note"), &why);
    ASSERT_TRUE(r && r->note) << why;
    EXPECT_EQ(r->note->title, "Start Here");
    EXPECT_TRUE(r->note->text.text().starts_with(u"Welcome to Gnote!"));
    EXPECT_TRUE(at(r->note->text, u"Welcome").bold);
    EXPECT_TRUE(at(r->note->text, u"Using Links in Gnote").link.empty());
}

TEST(GnoteNote, TemplatesAreSkippedAndHostileFilesRefused) {
    for (const char* file : {"recipes-template.note", "home-notebook-template.note"}) {
        auto r = readGnoteNote(gnoteFile(file));
        ASSERT_TRUE(r) << file;
        EXPECT_TRUE(r->isTemplate) << file;
        EXPECT_FALSE(r->note) << file;
    }

    std::string why;
    EXPECT_FALSE(readGnoteNote("<html><body/></html>", &why));
    EXPECT_NE(why.find("not a Gnote"), std::string::npos);
    EXPECT_FALSE(readGnoteNote("<note><text><note-content>\xFF</note-content></text></note>", &why));
    EXPECT_NE(why.find("UTF-8"), std::string::npos);
}

// --- CherryTree ----------------------------------------------------------------------------------

// CherryTree's own test document (tests/fixtures/cherrytree/README).
TEST(CherryTreeXml, ReadsNestedNodesWithStylesPicturesTablesAndCode) {
    std::ifstream in(std::filesystem::path(QUILLET_FIXTURES_DIR) / "cherrytree" / "test_document.ctd",
                     std::ios::binary);
    std::string why;
    auto r = readCherryTreeXml(std::string(std::istreambuf_iterator<char>(in), {}), &why);
    ASSERT_TRUE(r) << why;
    ASSERT_EQ(r->notes.size(), 9u);
    EXPECT_EQ(r->notes[4].title, "b / sh / html");
    EXPECT_EQ(r->notes[7].tags, std::vector<std::string>{"ciao"});
    ASSERT_TRUE(r->notes[1].created && r->notes[1].modified);
    EXPECT_DOUBLE_EQ(r->notes[1].created->seconds, 1564932982.0 - 978307200.0);
    EXPECT_DOUBLE_EQ(r->notes[1].modified->seconds, 1617718637.0 - 978307200.0);
    EXPECT_FALSE(r->notes[0].modified);  // ts_lastsave="0"

    const AttributedText& t = r->notes[1].text;  // "b": one line of each style
    EXPECT_EQ(paraAt(t, u"ciao rich").alignment, TextAlignment::Justified);
    EXPECT_TRUE(at(t, u"bold").bold);
    EXPECT_EQ(paraAt(t, u"bold").alignment, TextAlignment::Center);
    EXPECT_EQ(at(t, u"under").underline, UnderlineStyle::Single);
    EXPECT_EQ(paraAt(t, u"under").alignment, TextAlignment::Right);
    ASSERT_TRUE(at(t, u"fore").foreground);
    EXPECT_DOUBLE_EQ(at(t, u"fore").foreground->r, 1.0);
    EXPECT_TRUE(at(t, u"back").background);
    EXPECT_GT(at(t, u"h1").fontSize, at(t, u"h2").fontSize);
    EXPECT_FALSE(importtext::isMonospaced(at(t, u"ciao rich")));

    const AttributedText& e = r->notes[8].text;  // "e": anchored objects and links
    // Offsets count characters with each earlier object as one: the picture sits after "image:".
    EXPECT_NE(e.text().find(u"image:\n\uFFFC\n"), std::u16string::npos) << e.plainUtf8();
    EXPECT_TRUE(importtext::isMonospaced(at(e, u"def test_function")));
    EXPECT_TRUE(at(e, u"h1\nh2").bold);  // a table: header first, a paragraph for each cell
    EXPECT_FALSE(at(e, u"3\n4").bold);
    EXPECT_EQ(paraAt(e, u"h2").cells.size(), 1u);
    EXPECT_EQ(paraAt(e, u"h2").cells[0].column, 1);
    EXPECT_TRUE(paraAt(e, u"def test_function").codeBlock);
    EXPECT_EQ(paraAt(e, u"def test_function").codeLanguage, "python");
    EXPECT_EQ(paraAt(r->notes[2].text, u"int main").codeLanguage, "c");
    EXPECT_EQ(at(e, u"link to web").link, "http://www.ansa.it");
    // Never a link into the other machine's files and folders.
    EXPECT_TRUE(at(e, u"link to file").link.empty());
    EXPECT_TRUE(at(e, u"link to folder").link.empty());

    EXPECT_TRUE(importtext::isMonospaced(at(r->notes[2].text, u"int main")));     // a code node
    EXPECT_FALSE(importtext::isMonospaced(at(r->notes[0].text, u"ciao plain")));  // plain text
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
