/*
 * Feeds RTF strings, fixtures and sample documents to the full reader and checks the attributed
 * text that comes back. Much of the input also goes through the plain-text path, and the two must
 * give the same characters, so one expected text holds for both. Where they are meant to differ,
 * as with hidden text or table cells, the tests compare against the shown or plain form of the
 * full result instead. Small cases sit in local tables run by a loop that names the failing entry.
 * The tests keep no state between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/Rtfd.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// Passes no attachment lookup; the NeXTGraphic test calls readRtf itself because it has to supply
// one.
AttributedText read(std::string_view rtf) {
    return readRtf(view(rtf));
}

// Checks the fast scan against the full reader and returns the text.
std::u16string bothReaders(std::string_view rtf) {
    // Both passes start from the same bytes. The check compares with text(), not with the shown
    // text, so it suits only input without hidden text or table cells: a cell end is a line break
    // in text() and can be a tab in the plain form.
    AttributedText t = read(rtf);
    std::u16string plain = plainOf(rtf);
    EXPECT_EQ(plain, t.text()) << rtf;
    return t.text();
}

// Character and paragraph formatting are mixed in one document, so a property that leaks past its
// closing word shows up in the next span. Measures are written in file units and expected in
// points: twips are divided by 20, half-points by 2.
TEST(RtfReader, TextEditDocumentWithStylesColoursAndParagraphs) {
    // Colour entries are counted from 0 by semicolons. Entry 2 is red in \colortbl, but the
    // expanded table gives it components in parts of 100000, so 50000, 25000, 0 and 80000 become
    // 0.5, 0.25, 0 and an alpha of 0.8. Entry 3 is empty there, so its 10, 20 and 30 are divided
    // by 255.
    const std::string_view rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Menlo-Bold;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;\\red10\\green20\\blue30;}\n"
        "{\\*\\expandedcolortbl;;\\cssrgb\\c50000\\c25000\\c0\\c80000;;}\n"
        "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
        "\\pard\\tx560\\tqr\\tx1120\\pardeftab720\\li720\\fi-360\\ri100\\sb40\\sa80\\sl288\\slmult1\\qc"
        "\\pardirnatural\\partightenfactor0\n\n"
        "\\f0\\fs24 \\cf0 Plain \\b bold\\b0  \\i\\fs25\\fsmilli12500 it\\i0\\fs24  \\cf2 red \\cf3\\cb1 "
        "rgb\\cf0\\cb0  "
        "\\ul\\ulc2 u\\ulnone  \\strike s\\strike0  \\super 2\\nosupersub  \\up6 hi\\up0 \\\n"
        "\\pard\\pardirnatural\\partightenfactor0\n\\f1 mono\\\n}";
    AttributedText t = read(rtf);
    EXPECT_EQ(t.text(), u"Plain bold it red rgb u s 2 hi\nmono\n");
    EXPECT_EQ(plainOf(rtf), t.text());

    // Gives the attributes at the first character of the first match, so a needle must not match
    // earlier by chance. The blank in "u " picks out the underlined letter, and " it" starts at
    // the blank before the italic word, where bold is already off.
    auto at = [&](std::u16string_view needle) { return t.characterAttributesAt(t.text().find(needle)); };
    EXPECT_EQ(at(u"Plain").fontName, "Helvetica");
    EXPECT_EQ(at(u"Plain").fontSize, 12);
    // \cf0 selects the automatic colour, which is kept as no colour at all and not as black.
    EXPECT_FALSE(at(u"Plain").foreground.has_value());
    EXPECT_TRUE(at(u"bold").bold);
    EXPECT_FALSE(at(u" it").bold);
    EXPECT_TRUE(at(u"it").italic);
    // \fs25 is 25 half-points and \fsmilli12500 is 12500 thousandths of a point. Both come to
    // 12.5, so the fraction has to survive.
    EXPECT_DOUBLE_EQ(at(u"it").fontSize, 12.5);
    // The expanded entry wins over \colortbl; an empty expanded entry falls back to it.
    EXPECT_EQ(at(u"red").foreground, (Color{0.5, 0.25, 0, 0.8}));
    EXPECT_EQ(at(u"rgb").foreground, (Color{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}));
    EXPECT_EQ(at(u"rgb").background, (Color{1, 1, 1, 1}));
    EXPECT_EQ(at(u"u ").underline, UnderlineStyle::Single);
    EXPECT_EQ(at(u"u ").underlineColor, (Color{0.5, 0.25, 0, 0.8}));
    EXPECT_TRUE(at(u"s 2").strikethrough);
    EXPECT_EQ(at(u"2 hi").superscript, 1);
    EXPECT_DOUBLE_EQ(at(u"hi").baselineOffset, 3);
    EXPECT_EQ(at(u"mono").fontName, "Menlo-Bold");
    // The font table holds only the name Menlo-Bold, so the family has to come from that name
    // without its style part.
    EXPECT_EQ(at(u"mono").fontFamily, "Menlo");

    const ParagraphAttributes& p = t.paragraphAttributesAt(0);
    EXPECT_EQ(p.alignment, TextAlignment::Center);
    ASSERT_EQ(p.tabStops.size(), 2u);
    // \tqr stands between the two stops and applies to the one after it: 560 twips is a left stop
    // at 28 points, 1120 a right stop at 56.
    EXPECT_EQ(p.tabStops[0], (TabStop{28, TabStop::Kind::Left}));
    EXPECT_EQ(p.tabStops[1], (TabStop{56, TabStop::Kind::Right}));
    EXPECT_EQ(p.defaultTabInterval, 36);
    EXPECT_EQ(p.headIndent, 36);
    // RTF gives the first line's indent relative to the left indent, while the attribute is
    // measured like the head indent itself: \li720 is 36 points, \fi-360 takes off 18, and 18
    // remain.
    EXPECT_EQ(p.firstLineHeadIndent, 18);
    EXPECT_EQ(p.tailIndent, 5);
    EXPECT_EQ(p.spacingBefore, 2);
    EXPECT_EQ(p.spacingAfter, 4);
    // With \slmult1 the \sl value counts 240ths of a line, so 288 / 240 = 1.2.
    EXPECT_DOUBLE_EQ(p.lineHeightMultiple, 1.2);
    // \pard puts the paragraph properties back to their defaults, so nothing of the first
    // paragraph's alignment, tabs or indents may remain here.
    EXPECT_EQ(t.paragraphAttributesAt(t.text().find(u"mono")), ParagraphAttributes{});
    // One run for each paragraph, split exactly where the second begins, so the line break belongs
    // to the paragraph it ends.
    ASSERT_EQ(t.paragraphRuns().size(), 2u);
    EXPECT_EQ(t.paragraphRuns()[1].start, t.text().find(u"mono"));
}

TEST(RtfReader, UnicodeEscapesAndFallbackCharacters) {
    struct Case {
        std::string_view rtf;
        std::u16string expected;
    };
    const Case cases[] = {
        // Cocoa: unsigned units, \uc0, surrogate pairs as two escapes, U+2028.
        {"{\\rtf1\\ansi \\uc0\\u55357 \\u56832 \\u8232 x}", u"\U0001F600\u2028x"},
        // Word: signed units with one fallback character each.
        {"{\\rtf1\\ansi\\uc1 caf\\u233?\\u-10179?\\u-8704?!}", u"caf\u00e9\U0001F600!"},
        // Two fallback bytes, written as \'hh, are skipped.
        {"{\\rtf1\\ansi\\uc2\\u20013\\'d6\\'d0z}", u"\u4e2dz"},
        // \uc is scoped to its group.
        {"{\\rtf1\\ansi{\\uc0\\u233 }\\u233 ?a}", u"\u00e9\u00e9a"},
        // A group end stops skipping.
        {"{\\rtf1\\ansi\\uc3{\\u233 }b}", u"\u00e9b"},
        // Control symbols and named characters.
        {"{\\rtf1\\ansi "
         "a\\~b\\_c\\{\\}\\\\\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\tab\\line}",
         u"a\u00a0b\u2011c{}\\\u2014\u2013\u2022\u2018\u2019\u201c\u201d\t\u2028"},
    };
    for (const auto& c : cases) EXPECT_EQ(bothReaders(c.rtf), c.expected) << c.rtf;
}

// The page that decodes a \'hh byte depends on the font's charset, the document's page and whether
// Cocoa wrote the document. With \fcharset204 the bytes E4 E0 are Cyrillic although \ansicpg1252
// is Western, while \fcharset0 under \cocoartf leaves the document's page 1251 in force.
TEST(RtfReader, CodePagesDecodeThroughIcu) {
    struct Case {
        std::string_view rtf;
        std::u16string expected;
    };
    // In a double-byte page a lead byte has to be held until its partner arrives: D6 D0 becomes
    // the single character U+4E2D. The plain ! or x after the pairs shows that the decoder takes
    // no byte too many.
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252 \\'e0\\'e9\\'93q\\'94\\'80}", u"\u00e0\u00e9\u201cq\u201d\u20ac"},
        // Cocoa writes \fcharset0 with the document's page.
        {"{\\rtf1\\ansi\\ansicpg1251\\cocoartf1038{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\\f0 "
         "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
         u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        // A font charset overrides the document page (Word).
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset204 Arial;}}\\f1 \\'e4\\'e0}", u"\u0434\u0430"},
        {"{\\rtf1\\mac\\ansicpg10000 \\'8e\\'a5\\'d2\\'d3}", u"\u00e9\u2022\u201c\u201d"},
        // Raw bytes above 0x7F are read in the page too.
        {"{\\rtf1\\mac \xa5 \x8e}", u"\u2022 \u00e9"},
        // Double-byte pages: two \'hh make one character.
        {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4!}", u"\u4e2d\u6587!"},
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0x}", u"\u3042x"},
    };
    for (const auto& c : cases) EXPECT_EQ(bothReaders(c.rtf), c.expected) << c.rtf;
}

// The instruction is parsed for its target, which becomes the link attribute of the result text. A
// HYPERLINK with \l points inside the document and is stored as # plus the name. PAGE has no
// target, so its result is text without a link.
TEST(RtfReader, FieldsBecomeLinksAndInstructionsAreNotText) {
    const std::string_view rtf =
        "{\\rtf1\\ansi see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt \\cf2 \\ul "
        "site}} "
        "and {\\field{\\*\\fldinst HYPERLINK \\\\l \"part\"}{\\fldrslt here}} {\\field{\\*\\fldinst "
        "PAGE}{\\fldrslt 3}}.}";
    AttributedText t = read(rtf);
    EXPECT_EQ(t.text(), u"see site and here 3.");
    EXPECT_EQ(plainOf(rtf), t.text());
    // In "see site and here 3." the word site takes positions 4 to 7, here starts at 13 and the
    // page number stands at 18. Position 8 is the blank just after the field, where the link must
    // have ended.
    EXPECT_EQ(t.characterAttributesAt(4).link, "https://example.org/");
    EXPECT_EQ(t.characterAttributesAt(4).underline, UnderlineStyle::Single);
    EXPECT_EQ(t.characterAttributesAt(8).link, "");
    EXPECT_EQ(t.characterAttributesAt(13).link, "#part");
    EXPECT_EQ(t.characterAttributesAt(18).link, "");
}

TEST(RtfReader, WordStyleFixture) {
    Bytes data = readBytes(fixturesDir() / "word-style.rtf");
    // Stops at once on an empty read, so a wrong path is not mistaken for a reader that returns
    // nothing.
    ASSERT_FALSE(data.empty());
    AttributedText t = readRtf(view(data));
    // Each cell is a paragraph; plain text shows a row as one line.
    EXPECT_EQ(t.text(),
              u"Heading\ncaf\u00e9\U0001F600 \u041f\u0440\u0438\u0432\u0435\u0442\n\uFFFC and \uFFFC\n"
              u"A1\nB1\nA2\nB2\n\u2022\tItem\nlink enduni");
    EXPECT_EQ(rtfPlainText(view(data)),
              u"Heading\ncaf\u00e9\U0001F600 \u041f\u0440\u0438\u0432\u0435\u0442\n\uFFFC and \uFFFC\n"
              u"A1\tB1\nA2\tB2\n\u2022\tItem\nlink enduni");
    // Ties the two routes together: the plain form taken straight from the bytes must match the
    // one derived from the full result, tabs between cells included.
    EXPECT_EQ(rtfPlainText(view(data)), t.plainText());
    // Style sheet, info and generator are not text; the metafile fallback gives no picture.
    ASSERT_EQ(t.attachments().size(), 2u);
    const Attachment& png = t.attachments()[0].attachment;
    // The pointer can be null, as for an attachment whose bytes were not found, so it is asserted
    // before it is followed.
    ASSERT_TRUE(png.data);
    // The PNG signature followed by the word fixture. The signature holds \r\n and a control byte,
    // so a change to line ends or a dropped control character would show here.
    EXPECT_EQ(std::string(png.data->begin(), png.data->end()), "\x89PNG\r\n\x1a\nfixture");
    EXPECT_EQ(png.width, 10);
    EXPECT_EQ(png.height, 5);
    EXPECT_TRUE(png.fileName.ends_with(".png"));
    const Attachment& jpeg = t.attachments()[1].attachment;
    ASSERT_TRUE(jpeg.data);
    EXPECT_EQ(*jpeg.data, (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
    // RTF pictures carry no file name, so the reader makes names up. They must differ, or one
    // picture could take the other's place when they are kept by name.
    EXPECT_NE(png.fileName, jpeg.fileName);
    EXPECT_TRUE(t.characterAttributesAt(0).bold);
    EXPECT_EQ(t.characterAttributesAt(0).fontName, "Times New Roman");
    std::size_t link = t.text().find(u"link");
    EXPECT_EQ(t.characterAttributesAt(link).link, "https://example.org/a?b=1");
    EXPECT_EQ(t.characterAttributesAt(link).foreground, (Color{1, 0, 0, 1}));
}

// Covers three endings of the group: a raw placeholder byte, one written as \'ac, and none. Each
// gives a single U+FFFC. Page 936 makes this harder, since AC is a lead byte there and plain
// decoding would try to pair it with what follows.
TEST(RtfReader, NeXTGraphicAttachmentsTakeTheirBytesByName) {
    const std::string_view rtf =
        "{\\rtf1\\ansi\\ansicpg936 A{{\\NeXTGraphic logo@1x copy.png \\width4000 \\height1200\n}\xac}"
        "B{{\\NeXTGraphic other.png \\width20 \\height40 \\appleattachmentpadding0 \\appleembedtype0 "
        "\\appleaqc\n}"
        "\\'ac}C{{\\NeXTGraphic missing.gif \\width0 \\height0\n}}D}";
    auto logo = std::make_shared<const Bytes>(bytesOf("LOGO"));
    // Matches the whole name, with its @ and blanks, so the reader must take the name up to the
    // next control word and drop the blank before that word. For other names the null result means
    // no data.
    AttachmentLookup lookup = [&](std::string_view name) -> std::shared_ptr<const Bytes> {
        return name == "logo@1x copy.png" ? logo : nullptr;
    };
    AttributedText t = readRtf(view(rtf), lookup);
    EXPECT_EQ(t.text(), u"A\uFFFCB\uFFFCC\uFFFCD");
    EXPECT_EQ(plainOf(rtf), t.text());
    ASSERT_EQ(t.attachments().size(), 3u);
    EXPECT_EQ(t.attachments()[0].position, 1u);
    EXPECT_EQ(t.attachments()[0].attachment.fileName, "logo@1x copy.png");
    // Compares pointers and not bytes: the attachment shares the buffer that the lookup returned.
    EXPECT_EQ(t.attachments()[0].attachment.data, logo);
    // \width and \height are in twips: 4000 / 20 = 200 and 1200 / 20 = 60.
    EXPECT_EQ(t.attachments()[0].attachment.width, 200);
    EXPECT_EQ(t.attachments()[0].attachment.height, 60);
    EXPECT_EQ(t.attachments()[1].attachment.fileName, "other.png");
    EXPECT_EQ(t.attachments()[2].attachment.fileName, "missing.gif");
    // An attachment without bytes keeps its name and its place in the text.
    EXPECT_EQ(t.attachments()[2].attachment.data, nullptr);
}

TEST(RtfReader, MalformedInputGivesWhatCouldBeRead) {
    struct Case {
        std::string name;
        // Owns its characters, because some inputs are built at run time and one contains a nul.
        std::string rtf;
        std::u16string expected;
    };
    std::vector<Case> cases = {
        {"truncated", "{\\rtf1\\ansi Hello wor", u"Hello wor"},
        {"truncated in a word", "{\\rtf1\\ansi Hi\\pa", u"Hi"},
        {"truncated hex", "{\\rtf1\\ansi Hi\\'e", u"Hi"},
        {"truncated after backslash", "{\\rtf1\\ansi Hi\\", u"Hi"},
        {"bad hex", "{\\rtf1\\ansi a\\'zzb}", u"azzb"},
        {"extra closing braces", "{\\rtf1\\ansi a}}} b}", u"a"},
        {"unclosed groups", "{\\rtf1\\ansi a{\\b b{\\i c", u"abc"},
        {"absurd numbers", "{\\rtf1\\ansi\\fs99999999999999999999 a\\u99999999999 b\\li-99999999999 c}",
         u"a\uFFFDc"},
        {"absurd \\bin", "{\\rtf1\\ansi a\\bin99999999999 bcd}", u"a"},
        {"negative \\bin", "{\\rtf1\\ansi a\\bin-5 b}", u"ab"},
        {"absurd \\uc", "{\\rtf1\\ansi\\uc999999999 \\u233 abc}", u"\u00e9"},
        {"unknown starred destination", "{\\rtf1\\ansi a{\\*\\whatever {x}\\} y}b}", u"ab"},
        {"brace inside skipped \\bin", "{\\rtf1\\ansi a{\\*\\x \\bin2 }}b}c}", u"ac"},
        {"nul bytes", std::string("{\\rtf1\\ansi a\0b}", 15), u"ab"},
        {"text before the document", "junk{\\rtf1\\ansi a}tail", u"a"},
        {"not rtf at all", "hello", u""},
        {"empty", "", u""},
        {"long control word", "{\\rtf1\\ansi a\\" + std::string(5000, 'x') + " b}", u"ab"},
        {"lone lead byte", "{\\rtf1\\ansi\\ansicpg936 \\'d6}", u"\uFFFD"},
        {"field result inside a table", "{\\rtf1\\ansi{\\colortbl;{\\fldrslt x};}y}", u"xy"},
        {"attachment without its group", "{\\rtf1\\ansi {\\NeXTGraphic a.png}b}", u"\uFFFC"},
    };
    // Deep nesting: text at any depth is kept, and so is the text after it.
    cases.push_back({"deep nesting",
                     "{\\rtf1\\ansi a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}",
                     u"axb"});
    // No group is closed, so 100000 are still open when the input ends. Recursion for each group
    // could exhaust the stack at this depth.
    cases.push_back({"deep unclosed", "{\\rtf1\\ansi a" + std::string(100000, '{') + "x", u"ax"});
    cases.push_back({"many tab stops",
                     "{\\rtf1\\ansi" +
                         [] {
                             // Stop i is set inside its own group and again after it, so state is
                             // saved and restored 5000 times while the list of stops grows. Only
                             // the text is checked; the case guards against cost that climbs with
                             // each group.
                             std::string s;
                             for (int i = 0; i < 5000; ++i)
                                 s += "{\\tx" + std::to_string(i) + "}\\tx" + std::to_string(i);
                             return s;
                         }() +
                         " t\\par}",
                     u"t\n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttributedText t = read(c.rtf);
        EXPECT_EQ(t.text(), c.expected);
        EXPECT_EQ(plainOf(c.rtf), t.text());
        // The character runs must tile the text: each starts where the one before it ended, and
        // the lengths add up to the whole. A gap or an overlap would mislead code that walks the
        // runs to reach each character.
        std::size_t covered = 0;
        for (const auto& r : t.characterRuns()) {
            EXPECT_EQ(r.start, covered);
            covered += r.length;
        }
        EXPECT_EQ(covered, t.length());
        // Positions must stay in step with the text even after characters were skipped or
        // replaced.
        for (const auto& a : t.attachments()) EXPECT_EQ(t.text()[a.position], kAttachmentCharacter);
    }
}

// Every sample written by macOS: both readers agree, and the known texts come out.
// What Word, LibreOffice, WordPad and old TextEdit write beyond what the macOS text system does.
TEST(RtfReader, ConstructsOfOtherWriters) {
    struct Case {
        // Also the key by which the checks after the loop find an input again, so the two must
        // change together.
        const char* name;
        std::string rtf;
        std::u16string expected;
    };
    // Charset 2 marks a symbol font, whose codes go through the font's own table and not through a
    // code page. Font 0 is an ordinary font for contrast.
    const std::string symbolFonts =
        "{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}{\\f4\\fcharset2 Wingdings;}}";
    std::vector<Case> cases = {
        {"Symbol bullet", "{\\rtf1\\ansi" + symbolFonts + "{\\listtext\\f3\\'b7\\tab}item}", u"\u2022\titem"},
        {"Symbol letters", "{\\rtf1\\ansi" + symbolFonts + "{\\f3 a}b}", u"\u03b1b"},
        {"Symbol at Word's private-use code", "{\\rtf1\\ansi" + symbolFonts + "{\\f3\\u-3913 ?}x}",
         u"\u2022x"},
        {"Symbol font in the macOS text system's RTF (all Unicode)",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580{\\fonttbl\\f0\\fnil\\fcharset2 Symbol;}\\f0 a\\'b7}",
         u"a\u00b7"},
        {"Wingdings bullet", "{\\rtf1\\ansi" + symbolFonts + "{\\f4\\'a7}\\f0\\'a7}", u"\u25aa\u00a7"},
        {"footnote",
         "{\\rtf1\\ansi Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} FOOTNOTETEXT\\par}} more}",
         u"Text1 more\n1 FOOTNOTETEXT\n"},
        {"two footnotes",
         "{\\rtf1\\ansi a{\\chftn{\\footnote{\\chftn} one}} b{\\chftn{\\footnote{\\chftn} two\\par}}\\par}",
         u"a1 b2\n1 one\n2 two\n"},
        {"\\fcharset0 in a Japanese document",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 espa\\'f1ola}", u"espa\u00f1ola"},
        {"\\fcharset0 in a Cyrillic document",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9}", u"caf\u00e9"},
        {"\\fcharset0 default font before any \\f",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}caf\\'e9}", u"caf\u00e9"},
        {"\\* inside a group", "{\\rtf1\\ansi{\\b\\*\\cs7 visible text} end}", u"visible text end"},
        {"Mac Japanese", "{\\rtf1\\mac{\\fonttbl\\f0\\fcharset78 Osaka;}\\f0 \\'82\\'a8\\'93\\'c7}",
         u"\u304a\u8aad"},
        {"Mac Greek", "{\\rtf1\\mac{\\fonttbl\\f0\\fcharset85 Helvetica;}\\f0 \\'e1}", u"\u03b1"},
        {"formatted text 3,000 groups deep",
         "{\\rtf1\\ansi a" +
             [] {
                 // Even levels open with \i and odd ones with \b, so the x in the middle has both
                 // and the b after the closing braces has neither.
                 std::string s;
                 for (int i = 0; i < 3000; ++i) s += i % 2 ? "{\\b " : "{\\i ";
                 return s + "x" + std::string(3000, '}');
             }() +
             "b}",
         u"axb"},
        {"\\nonesttables fallback", "{\\rtf1\\ansi a{\\nonesttables fallback\\par}b}", u"ab"},
        {"\\sect", "{\\rtf1\\ansi item 2\\sect item 3}", u"item 2\nitem 3"},
        {"blank before \\rtf", "{ \\rtf1\\ansi a}", u"a"},
        {"line break before \\rtf", "{\n\\rtf1\\ansi a}", u"a"},
        {"Word 6 bullets without \\pntext",
         "{\\rtf1\\ansi" + symbolFonts +
             "\\pard{\\*\\pn\\pnlvlblt\\pnf3\\pnindent360{\\pntxtb\\'B7}}\\fi-360\\li720 one\\par "
             "two\\par\\pard three}",
         u"\u2022\tone\n\u2022\ttwo\nthree"},
        {"Word 6 bullet with \\pntext",
         "{\\rtf1\\ansi" + symbolFonts +
             "{\\pntext\\f3\\'B7\\tab}\\pard{\\*\\pn\\pnlvlblt\\pnf3{\\pntxtb\\'B7}}one}",
         u"\u2022\tone"},
        {"SYMBOL field with an empty result",
         "{\\rtf1\\ansi a{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}b}",
         u"a\u2022b"},
        {"SYMBOL field with its result", "{\\rtf1\\ansi a{\\field{\\*\\fldinst SYMBOL 97}{\\fldrslt x}}b}",
         u"axb"},
        {"SYMBOL field in Unicode", "{\\rtf1\\ansi a{\\field{\\*\\fldinst SYMBOL 8364 \\\\u}}b}",
         u"a\u20acb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection has to accept these inputs too, including those with a blank or a line break
        // between the brace and \rtf.
        EXPECT_TRUE(looksLikeRtf(view(c.rtf)));
        EXPECT_EQ(bothReaders(c.rtf), c.expected);
    }
    // Deep groups keep their formatting.
    auto rtfOf = [&](std::string_view name) {
        // The name has to be that of an entry above, since the search result is dereferenced
        // directly. The comparison is by content, as one side is a string_view.
        return std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; })->rtf;
    };
    AttributedText deep = read(rtfOf("formatted text 3,000 groups deep"));
    EXPECT_TRUE(deep.characterAttributesAt(1).bold);
    EXPECT_TRUE(deep.characterAttributesAt(1).italic);
    EXPECT_FALSE(deep.characterAttributesAt(2).bold);
    // The footnote mark and text keep their formatting, the body after the note its own.
    AttributedText notes = read(rtfOf("footnote"));
    // The text is "Text1 more", a line break at position 10, then the note. Position 4 is the mark
    // in the body, 5 the blank after it and 11 the mark that opens the note.
    EXPECT_EQ(notes.characterAttributesAt(4).superscript, 1);
    EXPECT_EQ(notes.characterAttributesAt(5).superscript, 0);
    EXPECT_EQ(notes.characterAttributesAt(11).superscript, 1);
}

// Hidden characters stay in the attributed text and carry a flag, so formatting and positions are
// kept; only the plain form drops them.
TEST(RtfReader, HiddenTextStaysHidden) {
    const std::string_view rtf = "{\\rtf1\\ansi visible {\\v hiddenword} end}";
    AttributedText t = read(rtf);
    EXPECT_EQ(t.text(), u"visible hiddenword end");
    EXPECT_FALSE(t.characterAttributesAt(0).hidden);
    // hiddenword takes positions 8 to 17. The blanks on both sides are visible text, which is why
    // two of them meet in the plain form.
    EXPECT_TRUE(t.characterAttributesAt(8).hidden);
    EXPECT_TRUE(t.characterAttributesAt(17).hidden);
    EXPECT_FALSE(t.characterAttributesAt(18).hidden);
    // What shows leaves it out.
    EXPECT_EQ(plainOf(rtf), u"visible  end");
    EXPECT_EQ(plainOf("{\\rtf1\\ansi a\\v b\\v0 c}"), u"ac");
    // A cell end or a Word 6 bullet just before hidden text is hidden with it, and a paragraph end
    // after hidden text shows, in both readers.
    for (std::string_view hidden :
         {"{\\rtf1\\ansi a\\cell{\\v b}c}",
          "{\\rtf1\\ansi\\pard{\\*\\pn\\pnlvlblt{\\pntxtb -}}a\\par\\cell{\\v h}c\\par d}",
          "{\\rtf1\\ansi a{\\footnote x{\\v h}}{\\footnote y}{\\v b}}",
          "{\\rtf1\\ansi a{\\footnote x}b{\\v h\\par}}", "{\\rtf1\\ansi a{\\v b\\par c}d}",
          "{\\rtf1\\ansi a\\par{\\v h}{\\footnote x{\\v y}}{\\footnote z}}",
          "{\\rtf1\\ansi a{\\field{\\*\\fldinst SYMBOL 183}{\\fldrslt{\\v h}}}b}"}) {
        SCOPED_TRACE(hidden);
        // No fixed text is given here: the readers are held against each other, because the point
        // is that both decide alike whether a break beside hidden text shows.
        EXPECT_EQ(plainOf(hidden), shownText(read(hidden)));
    }
    // A cell's end is a paragraph's end: it shows, as a tab between the row's cells.
    EXPECT_EQ(plainOf("{\\rtf1\\ansi a\\cell{\\v b}c}"), u"a\tc");
}

TEST(RtfReaderSamples, EverySampleReadsAndBothReadersAgree) {
    QUILLET_REQUIRE_SAMPLES();
    int count = 0;
    for (const auto& dir : {"rtf", "rtfd_packages"}) {
        for (const auto& entry : fs::directory_iterator(samplesDir() / dir)) {
            // A package is a directory whose text sits in TXT.rtf, while a loose sample is the
            // file itself. A directory without that file is passed over.
            fs::path rtfPath = fs::is_directory(entry.path()) ? entry.path() / "TXT.rtf" : entry.path();
            if (!fs::exists(rtfPath)) continue;
            SCOPED_TRACE(rtfPath.string());
            Bytes data = readBytes(rtfPath);
            ASSERT_TRUE(looksLikeRtf(view(data)));
            AttributedText t = readRtf(view(data));
            EXPECT_GT(t.length(), 10u);
            EXPECT_EQ(rtfPlainText(view(data)), t.plainText());
            ++count;
        }
    }
    // Without a lower bound, an empty samples directory would pass with nothing read.
    EXPECT_GE(count, 18);
}

TEST(RtfReaderSamples, KnownTextsAndAttachments) {
    QUILLET_REQUIRE_SAMPLES();
    // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and does not
    // compile in a lambda that returns one. On failure the reason is reported and the caller goes
    // on with an empty text.
    auto package = [](const char* name) {
        std::string why;
        auto text = readTextDocument(samplesDir() / "rtfd_packages" / name, &why);
        EXPECT_TRUE(text) << name << ": " << why;
        return text ? *text : AttributedText{};
    };

    AttributedText credits = package("lazyhackintosh-Credits.rtfd");
    EXPECT_EQ(credits.text().substr(0, 2), u"\uFFFC\n");
    ASSERT_EQ(credits.attachments().size(), 1u);
    EXPECT_EQ(credits.attachments()[0].attachment.fileName, "logo@1x copy.png");
    ASSERT_TRUE(credits.attachments()[0].attachment.data);
    // The size must equal that of the file on disk, so the bytes came whole from the package.
    EXPECT_EQ(credits.attachments()[0].attachment.data->size(),
              fs::file_size(samplesDir() / "rtfd_packages/lazyhackintosh-Credits.rtfd/logo@1x copy.png"));
    std::size_t link = credits.text().find(u"Arslan Ablikim");
    EXPECT_EQ(credits.characterAttributesAt(link).link, "https://twitter.com/ArslanAblikim");
    EXPECT_NE(credits.text().find(u"PMHeart\u2019s shell"), std::u16string::npos);
    EXPECT_EQ(credits.paragraphAttributesAt(0).alignment, TextAlignment::Center);

    // Windows-1251 document.
    AttributedText cyr = package("whereareyou-README.rtfd");
    EXPECT_NE(cyr.text().find(u"\u00abMobile\u00bb label"), std::u16string::npos);
    EXPECT_NE(cyr.text().find(u"doesn\u2019t work"), std::u16string::npos);
    // The author (Cyrillic, in \info) is not text.
    EXPECT_EQ(cyr.text().find(u"\u041a"), std::u16string::npos);
    ASSERT_EQ(cyr.attachments().size(), 1u);
    EXPECT_EQ(cyr.attachments()[0].attachment.fileName, "Pasted Graphic.tiff");

    // Mac Roman document with list paragraphs.
    AttributedText mac = package("itrc-Read Me.rtfd");
    EXPECT_NE(mac.text().find(u"\t\u2022\tPrev - Go to the beginning"), std::u16string::npos);
    EXPECT_EQ(mac.attachments().size(), 4u);
    std::size_t item = mac.text().find(u"\t\u2022\tPrev");
    // The bullet is ordinary text between two tabs. Besides it the paragraph must carry a list
    // number above 0, so that it is a list item and does not only look like one.
    EXPECT_GT(mac.paragraphAttributesAt(item).listItem.list, 0);

    // Chinese, all \uc0\u, with missing attachments named by the unique-name scheme.
    AttributedText cn = package("svn-cn.rtfd");
    EXPECT_EQ(cn.text().substr(0, 4), u"\u5728\u5f00\u53d1\u4e2d");
    std::vector<std::string> names;
    for (const auto& a : cn.attachments()) names.push_back(a.attachment.fileName);
    EXPECT_NE(std::find(names.begin(), names.end(), "1__#$!@%!#__dot.gif"), names.end());
    for (const auto& a : cn.attachments()) EXPECT_EQ(a.attachment.data, nullptr);

    // Tables, links, emoji as a surrogate pair.
    AttributedText intro = package("openthesaurus-intro_en.rtfd");
    // Searched in the plain form because the match spans two cells: the tab between them is a line
    // break in text().
    EXPECT_NE(intro.plainText().find(u"Website/FAQ:\tSupport, Changelog and source code:\n"),
              std::u16string::npos);
    EXPECT_NE(intro.text().find(u"\U0001F6AB Uninstall"), std::u16string::npos);
    std::size_t site = intro.text().find(u"www.openthesaurus.de");
    EXPECT_EQ(intro.characterAttributesAt(site).link, "https://www.openthesaurus.de/");
    EXPECT_EQ(intro.characterAttributesAt(site).foreground, (Color{0, 0, 0.93333, 1}));

    AttributedText finish = package("openthesaurus-finishup_en.rtfd");
    std::vector<std::string> finishNames;
    for (const auto& a : finish.attachments()) {
        finishNames.push_back(a.attachment.fileName);
        EXPECT_TRUE(a.attachment.data) << a.attachment.fileName;
    }
    // The order counts too: attachments are listed by their place in the text.
    EXPECT_EQ(finishNames, (std::vector<std::string>{"success.pdf", "Dictionary_44.png", "FAQ_44.png"}));

    AttributedText clip = package("clipconductor-README.rtfd");
    bool transparent = false;
    for (const auto& r : clip.characterRuns()) {
        // A background with alpha 0 is a colour that was set, and it must not be folded into
        // having no background.
        if (r.attributes.background && r.attributes.background->a == 0) transparent = true;
    }
    EXPECT_TRUE(transparent);
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

using namespace quillet::testing;

// Read faults of other writers' RTF, each in its smallest form.
TEST(RtfReaderFaults, EachMinimalCaseReadsAsItsWriterMeant) {
    struct Case {
        const char* what;
        std::string rtf;
        std::u16string text;
    };
    const Case cases[] = {
        {"UTF-8 document page",
         "{\\rtf1\\ansi\\ansicpg65001 caf\\'c3\\'a9 \\'e2\\'82\\'ac \\'f0\\'9f\\'98\\'80}",
         u"caf\u00e9 \u20ac \U0001F600"},
        {"UTF-8 font page", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fnil\\cpg65001 Arial;}}\\f1 \\'e2\\'9c\\'93 ok}",
         u"\u2713 ok"},
        {"UTF-8 cut short", "{\\rtf1\\ansi\\ansicpg65001 \\'e2\\'82x\\'f0}", u"\uFFFDx\uFFFD"},
        {"a Symbol bullet in LibreOffice's list text, Symbol named only for the list",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil\\fcharset2 Symbol;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u61623 ?;}"
         "{\\levelnumbers;}\\f1}\\listid1}}{\\listoverridetable{"
         "\\listoverride\\listid1\\listoverridecount0\\ls1}}"
         "\\pard\\plain{\\listtext\\pard\\plain \\f0 \\u61623\\'b7\\tab}\\ls1\\ilvl0 item\\par}",
         u"\u2022\titem\n"},
        {"\\u13", "{\\rtf1\\ansi\\uc0 a\\u13 b}", u"a\nb"},
        {"a double-byte character cut short", "{\\rtf1\\ansi\\ansicpg932 x\\'82\\'20y\\'82}",
         u"x\uFFFD y\uFFFD"},
        {"Wingdings", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fnil\\fcharset2 Wingdings;}}\\f1 \\'41\\'4e\\'b7\\'fe}",
         u"\u270C\u2620\U0001F550\u2611"},
        {"OpenSymbol in a Japanese font's page",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil\\fcharset128 OpenSymbol;}}\\f0 a{\\f1 "
         "\\u8226\\'81\\'45}b}",
         u"a\u2022b"},
        {"text in a nested table's properties",
         "{\\rtf1\\ansi\\pard\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx100 kept\\nestrow}"
         "{\\nonesttables\\par}\\pard\\intbl\\cell\\row}",
         u"x\nkept\n\n"},  // and the empty paragraph that ends the outer cell, as in Word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AttributedText t = read(c.rtf);
        EXPECT_EQ(t.text(), c.text);
        // The shown form is compared because the nested table has cell ends, which plain text may
        // give as tabs.
        EXPECT_EQ(plainOf(c.rtf), shownText(t));
    }
}

TEST(RtfReaderFaults, EndnotesAreNumberedApartInTheirOwnStyle) {
    // LibreOffice's own file: two footnotes (1, 2) and two endnotes (\aftnnrlc: i, ii).
    const AttributedText t = readRtf(view(readBytes(fixturesDir() / "libreoffice-notes.rtf")));
    // Each kind of note has its own count, so the marks in the body run 1, i, 2, ii, and the note
    // texts follow with the footnotes first.
    EXPECT_EQ(t.text(), u"One1 twoi three2 fourii.\n1\tFoot one.\n2\tFoot two.\ni\tEnd one.\nii\tEnd two.");
    // Word's own numbering words, upper-case letters for endnotes; endnotes follow the footnotes.
    const std::string word =
        "{\\rtf1\\ansi\\aftnnauc a{\\super\\chftn}{\\footnote\\ftnalt{\\super\\chftn} e}"
        " b{\\super\\chftn}{\\footnote{\\super\\chftn} f}}";
    // \ftnalt turns the first note into an endnote, which \aftnnauc numbers A. The second is then
    // footnote 1 and not 2, and its text comes before A's although its mark comes later.
    EXPECT_EQ(read(word).text(), u"aA b1\n1 f\nA e");
    EXPECT_EQ(plainOf(word), u"aA b1\n1 f\nA e");
}

}  // namespace
}  // namespace quillet
