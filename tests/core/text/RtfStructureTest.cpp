// Lists and tables through RTF: each form other writers use reads as structure, and what we
// write of it reads back the same, field by field.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;

// Copies by iterator pair, so the length comes from the buffer and a zero byte would not cut it
// short. The tests need a string both to search the RTF and to print it when an expectation fails.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The paragraphs of a text with their attributes, by their characters.
struct Para {
    // The characters without the closing newline. A list marker and its tabs are ordinary
    // characters here and stay in.
    std::u16string text;
    ParagraphAttributes attributes;
};
// Splits at newlines and reads the attributes at the first character of each paragraph. For
// "a\nb\n" it takes "a" at 0, then "b" at 2, and stops at 4, so a closing newline adds no empty
// paragraph at the end. An empty line in the middle does give a Para, with the attributes of its
// own newline. Empty text gives an empty vector.
std::vector<Para> paragraphsOf(const AttributedText& t) {
    std::vector<Para> out;
    const std::u16string& s = t.text();
    for (std::size_t start = 0; start < s.size();) {
        std::size_t end = s.find(u'\n', start);
        // A last paragraph may lack its newline. It then runs to the end of the text, and start
        // moves one past the size, which ends the loop.
        if (end == std::u16string::npos) end = s.size();
        out.push_back(Para{s.substr(start, end - start), t.paragraphAttributesAt(start)});
        start = end + 1;
    }
    return out;
}
// Finds by substring and returns the first match, case-sensitive, so a search string must not
// occur in an earlier paragraph. The result points into ps, which has to outlive it.
const Para& paragraph(const std::vector<Para>& ps, std::u16string_view containing) {
    for (const auto& p : ps) {
        if (p.text.find(containing) != std::u16string::npos) return p;
    }
    ADD_FAILURE() << "no paragraph with " << toUtf8(std::u16string(containing));
    // A missing paragraph is recorded as a failure, yet a reference still has to be returned. The
    // static default Para stays valid after the call, so the remaining expectations can run.
    static const Para none;
    return none;
}

// Rows and columns count from 0. The table number is what ties cells together: paragraphs with the
// same table, row and column lie in one cell.
TableCell cell(int table, int row, int column) {
    TableCell c;
    c.table = table;
    c.row = row;
    c.column = column;
    return c;
}

// The text and its newline go in first, and the paragraph attributes are set afterwards for what
// was just appended. The newline belongs to the paragraph it ends.
void addParagraph(AttributedText& t, std::u16string_view s, const ParagraphAttributes& p) {
    t.append(s, CharAttributes{});
    t.append(u"\n", CharAttributes{});
    t.endParagraphs(p);
}
// The order matters: the outermost cell comes first and the innermost last, so the size of the
// vector is the nesting depth.
ParagraphAttributes inCells(std::vector<TableCell> cells) {
    ParagraphAttributes p;
    p.cells = std::move(cells);
    return p;
}

// Two list definitions, reached through \ls1 and \ls2. The first has a disc level and a circle
// level, the second is decimal and starts at 3. Each item also carries its marker as text in
// \listtext. A backslash followed by a real newline ends a paragraph in RTF, which is why the
// literals contain "\\\n". "Four" has no such ending, so the text stops without a newline.
const char* const kCocoaLists =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n"
    "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
    "{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0"
    "\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\levelindent0{\\*\\levelmarker \\{disc\\}}"
    "{\\leveltext\\leveltemplateid1\\'01\\uc0\\u8226 ;}{\\levelnumbers;}\\fi-360\\li720\\lin720 }"
    "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360"
    "\\levelindent0{\\*\\levelmarker \\{circle\\}}{\\leveltext\\leveltemplateid2\\'01\\uc0\\u9702 ;}"
    "{\\levelnumbers;}\\fi-360\\li1440\\lin1440 }{\\listname ;}\\listid1}\n"
    "{\\list\\listtemplateid2\\listhybrid{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0"
    "\\levelfollow0\\levelstartat3\\levelspace360\\levelindent0{\\*\\levelmarker \\{decimal\\}.}"
    "{\\leveltext\\leveltemplateid101\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720 }"
    "{\\listname ;}\\listid2}}\n"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\n"
    "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
    "\\pard\\tx220\\tx720\\pardeftab720\\li720\\fi-720\\pardirnatural\\partightenfactor0\n\\ls1\\ilvl0"
    "\\f0\\fs24 \\cf0 {\\listtext\t\\uc0\\u8226 \t}Apple\\\n"
    "\\pard\\tx940\\tx1440\\pardeftab720\\li1440\\fi-1440\\pardirnatural\\partightenfactor0\n\\ls1\\ilvl1"
    "{\\listtext\t\\uc0\\u9702 \t}Small\\\n"
    "\\pard\\tx220\\tx720\\pardeftab720\\li720\\fi-720\\pardirnatural\\partightenfactor0\n\\ls2\\ilvl0"
    "{\\listtext\t3.\t}Three\\\n{\\listtext\t4.\t}Four}";

// Paragraph directions as the text system writes them, and as Word and LibreOffice do.
const char* const kCocoaDirections =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n"
    "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
    "\\pard\\tx560\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 natural\\\n"
    "\\pard\\tx560\\pardirrightoleft\\partightenfactor0\n\\cf0 right to left\\\n"
    "\\pard\\tx560\\ltrpar\\qr\\partightenfactor0\n\\cf0 left to right, aligned right}";
// "rtl two" follows without a \pard of its own, so it must take over \rtlpar and \qr from the
// paragraph before it.
const char* const kWordDirections =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\n"
    "\\pard\\rtlpar\\qr\\f0 rtl one\\par\nrtl two\\par\n"
    "\\pard\\ltrpar ltr\\par\n\\pard plain\\par}";

// Word 6 and WordPad: a \pn group per paragraph, the marker in \pntext for older readers.
const char* const kWordPnLists =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}}\n"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 "
    "One\\par\n"
    "{\\pntext\\f1\\'B7\\tab}Two\\par\n"
    "\\pard{\\pntext "
    "4)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart4\\pndec{\\pntxta)}}\\fi-360\\li720 "
    "Fourth\\par\n{\\pntext 5)\\tab}Fifth\\par\n\\pard After\\par}";

AttributedText tableWithSpansAndBorders() {
    // Row 0: A over both columns; rows 1-2: B down the first column, C and D beside it.
    AttributedText t;
    addParagraph(t, u"before", ParagraphAttributes{});
    TableCell a = cell(1, 0, 0);
    // A covers both columns, so its width of 200 is the sum of the two 100-point columns below.
    a.columnSpan = 2;
    a.width = 200;
    a.background = Color{1, 0.8, 0, 1};
    a.verticalAlignment = VerticalAlignment::Middle;
    a.padding = Edges{5, 1, 5, 1};
    // Sets the four edges alike. The bottom width is changed after this loop, since the loop would
    // otherwise put it back to 1.
    for (CellBorder* b : {&a.left, &a.top, &a.right, &a.bottom}) *b = CellBorder{1, Color{1, 0, 0, 1}};
    a.bottom.width = 2.5;
    addParagraph(t, u"A", inCells({a}));
    TableCell b = cell(1, 1, 0);
    b.rowSpan = 2;
    b.width = 100;
    b.minimumHeight = 30;
    // Two paragraphs of one cell: both carry the same TableCell value, including the row span. B
    // is entered at row 1 only, and nothing is added for the place it covers in row 2.
    addParagraph(t, u"B1", inCells({b}));
    addParagraph(t, u"B2", inCells({b}));
    TableCell c = cell(1, 1, 1);
    c.width = 100;
    c.verticalAlignment = VerticalAlignment::Bottom;
    // A border with a width but no colour, so that an absent colour has to survive the round trip
    // as absent.
    c.top = CellBorder{0.5, std::nullopt};
    addParagraph(t, u"C", inCells({c}));
    TableCell d = cell(1, 2, 1);
    d.width = 40;
    // Changes the unit of width: 40 now means percent, not points. The other cells of this table
    // use points, so both units occur in one table.
    d.widthInPercent = true;
    addParagraph(t, u"D", inCells({d}));
    addParagraph(t, u"after", ParagraphAttributes{});
    return t;
}

// The inner table sits in the middle of outer cell (0, 1), with a paragraph of that same cell
// after it. This makes a reader go down to depth 2 and come back to depth 1 without ending the
// outer cell.
AttributedText nestedTable() {
    AttributedText t;
    TableCell outer0 = cell(1, 0, 0), outer1 = cell(1, 0, 1);
    outer0.width = outer1.width = 150;
    TableCell x = cell(2, 0, 0), y = cell(2, 0, 1), z = cell(2, 1, 0);
    x.width = y.width = z.width = 60;
    z.columnSpan = 2;
    z.width = 120;
    addParagraph(t, u"o1", inCells({outer0}));
    // A nested paragraph repeats its enclosing cell in full before its own. If outer1 differed
    // between these paragraphs, they would no longer describe one outer cell.
    addParagraph(t, u"x", inCells({outer1, x}));
    addParagraph(t, u"y", inCells({outer1, y}));
    addParagraph(t, u"z", inCells({outer1, z}));
    addParagraph(t, u"below the inner table", inCells({outer1}));
    TableCell second = cell(1, 1, 0);
    second.columnSpan = 2;
    second.width = 300;
    addParagraph(t, u"second row", inCells({second}));
    // The last paragraph is left without a newline here, unlike those from addParagraph, so the
    // round trip also covers text that ends unterminated.
    t.append(u"after", CharAttributes{});
    t.endParagraphs(ParagraphAttributes{});
    return t;
}

// A table in a cell of a table in a cell: the outer cells end where the innermost table does.
AttributedText tableThreeDeep() {
    AttributedText t;
    const TableCell p = cell(1, 0, 0), outer = cell(1, 0, 1), middle = cell(2, 0, 0), q = cell(2, 0, 1);
    addParagraph(t, u"p", inCells({p}));
    addParagraph(t, u"x3", inCells({outer, middle, cell(3, 0, 0)}));
    addParagraph(t, u"y3", inCells({outer, middle, cell(3, 0, 1)}));
    // Leaves table 3 but stays in table 2, one column on: the depth goes from 3 to 2 while the
    // outer cell remains open.
    addParagraph(t, u"q", inCells({outer, q}));
    // The second outer row opens at depth 3 straight away, with two new tables, 4 and 5, starting
    // in the same paragraph. The text also ends here, so three tables have to be closed together
    // with no paragraph after them.
    addParagraph(t, u"last", inCells({cell(1, 1, 0), cell(4, 0, 0), cell(5, 0, 0)}));
    return t;
}

AttributedText checklistHeadingAndCode() {
    AttributedText t;
    ParagraphAttributes heading;
    heading.headingLevel = 2;
    addParagraph(t, u"Shopping", heading);
    ParagraphAttributes open;
    // The values are list, level, marker format, start and checked. The list number groups items,
    // and the level counts from 0.
    open.listItem = ListItem{1, 0, "{box}", 1, false};
    // The marker is part of the text, between two tabs, beside the format in the attributes. Both
    // have to agree for the text to read back the same.
    addParagraph(t, u"\t\u2610\tbread", open);
    ParagraphAttributes done = open;
    done.listItem.checked = true;
    addParagraph(t, u"\t\u2611\tmilk", done);
    ParagraphAttributes nested;
    // Starts at level 1 with no level 0 item before it in list 2. Starting at 4 in lower roman
    // gives the marker (iv) in the text.
    nested.listItem = ListItem{2, 1, "({lower-roman})", 4, false};
    addParagraph(t, u"\t(iv)\tfourth", nested);
    ParagraphAttributes code;
    code.codeBlock = true;
    code.codeLanguage = "cpp";
    addParagraph(t, u"int main() {}", code);
    // A code block without a language, right after one with a language, so that "cpp" must not
    // carry over to it.
    ParagraphAttributes plainCode;
    plainCode.codeBlock = true;
    addParagraph(t, u"$ make", plainCode);
    return t;
}

// One case of the table below. make either reads foreign RTF or builds the text directly. check is
// run on that text and again on what comes back from our own RTF, so it may hold only facts that
// survive writing.
struct Form {
    const char* name;
    std::function<AttributedText()> make;
    std::function<void(const std::vector<Para>&)> check;
};

TEST(RtfStructure, EachFormReadsAsStructureAndRoundTrips) {
    const Form forms[] = {
        {"Cocoa list", [] { return readRtf(view(kCocoaLists)); },
         [](const std::vector<Para>& ps) {
             const ListItem& apple = paragraph(ps, u"Apple").attributes.listItem;
             EXPECT_EQ(apple, (ListItem{1, 0, "{disc}", 1, false}));
             // The tabs and the bullet from \listtext stay in the paragraph's text.
             EXPECT_EQ(paragraph(ps, u"Apple").text, u"\t\u2022\tApple");
             const ListItem& three = paragraph(ps, u"Three").attributes.listItem;
             EXPECT_EQ(three, (ListItem{2, 0, "{decimal}.", 3, false}));
             // start belongs to the list and is not the item's own number: "Four" shows 4., yet
             // its ListItem equals that of "Three" with start 3.
             EXPECT_EQ(paragraph(ps, u"Four").attributes.listItem, three);
         }},
        {"nested Cocoa list", [] { return readRtf(view(kCocoaLists)); },
         [](const std::vector<Para>& ps) {
             EXPECT_EQ(paragraph(ps, u"Small").attributes.listItem, (ListItem{1, 1, "{circle}", 1, false}));
             // \li1440 is in twips, twentieths of a point: 1440 / 20 = 72.
             EXPECT_EQ(paragraph(ps, u"Small").attributes.headIndent, 72);
         }},
        {"table with spans and borders", tableWithSpansAndBorders,
         [](const std::vector<Para>& ps) {
             // at() throws when the paragraph has no cells, so a lost table fails the test instead
             // of reading past the end.
             const TableCell& a = paragraph(ps, u"A").attributes.cells.at(0);
             EXPECT_EQ(a.columnSpan, 2);
             EXPECT_EQ(a.bottom.width, 2.5);
             EXPECT_EQ(a.left.color, (Color{1, 0, 0, 1}));
             EXPECT_EQ(paragraph(ps, u"B2").attributes.cells.at(0).rowSpan, 2);
             EXPECT_EQ(paragraph(ps, u"D").attributes.cells.at(0).column, 1);
         }},
        {"nested table", nestedTable,
         [](const std::vector<Para>& ps) {
             // A failed ASSERT leaves this lambda only. It guards the index below, while the loop
             // goes on with the writing and the later forms.
             ASSERT_EQ(paragraph(ps, u"y").attributes.cells.size(), 2u);
             EXPECT_EQ(paragraph(ps, u"y").attributes.cells[1].column, 1);
             EXPECT_EQ(paragraph(ps, u"z").attributes.cells[1].columnSpan, 2);
             EXPECT_EQ(paragraph(ps, u"below").attributes.cells.size(), 1u);
         }},
        {"table three deep", tableThreeDeep,
         [](const std::vector<Para>& ps) {
             ASSERT_EQ(paragraph(ps, u"y3").attributes.cells.size(), 3u);
             EXPECT_EQ(paragraph(ps, u"y3").attributes.cells[2].column, 1);
             EXPECT_EQ(paragraph(ps, u"q").attributes.cells.size(), 2u);
             EXPECT_EQ(paragraph(ps, u"last").attributes.cells.size(), 3u);
         }},
        {"Word \\pn list", [] { return readRtf(view(kWordPnLists)); },
         [](const std::vector<Para>& ps) {
             const ListItem& one = paragraph(ps, u"One").attributes.listItem;
             // A \pn group names no list, so the number is the reader's choice. The test asks only
             // that it is set, shared by "One" and "Two", and different for "Fourth".
             EXPECT_GT(one.list, 0);
             EXPECT_EQ(one.markerFormat, "{disc}");
             EXPECT_EQ(paragraph(ps, u"Two").attributes.listItem, one);
             // \'B7 in the Symbol font is the bullet, U+2022. \pntext has no tab before its
             // marker, so the text starts with the bullet here, unlike the Cocoa form.
             EXPECT_EQ(paragraph(ps, u"One").text, u"\u2022\tOne");
             const ListItem& fourth = paragraph(ps, u"Fourth").attributes.listItem;
             EXPECT_EQ(fourth.markerFormat, "{decimal})");
             EXPECT_EQ(fourth.start, 4);
             EXPECT_NE(fourth.list, one.list);
             // \pard without a \pn group ends the list, which leaves a default ListItem.
             EXPECT_EQ(paragraph(ps, u"After").attributes.listItem, ListItem{});
         }},
        {"LibreOffice lists",
         [] { return readRtf(view(readBytes(fixturesDir() / "libreoffice-structure.rtf"))); },
         [](const std::vector<Para>& ps) {
             EXPECT_EQ(paragraph(ps, u"Apple").attributes.listItem, (ListItem{1, 0, "{disc}", 1, false}));
             EXPECT_EQ(paragraph(ps, u"Small").attributes.listItem.level, 1);
             EXPECT_EQ(paragraph(ps, u"Three").attributes.listItem.markerFormat, "{decimal}.");
             EXPECT_EQ(paragraph(ps, u"Three").attributes.listItem.start, 3);
             EXPECT_EQ(paragraph(ps, u"alpha").attributes.listItem.markerFormat, "{lower-alpha}.");
             EXPECT_EQ(paragraph(ps, u"roman").attributes.listItem.markerFormat, "{upper-roman}.");
         }},
        {"LibreOffice tables",
         [] { return readRtf(view(readBytes(fixturesDir() / "libreoffice-structure.rtf"))); },
         [](const std::vector<Para>& ps) {
             const TableCell& wide = paragraph(ps, u"Wide").attributes.cells.at(0);
             EXPECT_EQ(wide.columnSpan, 2);
             EXPECT_TRUE(wide.background);
             EXPECT_GT(wide.top.width, 0);
             ASSERT_EQ(paragraph(ps, u"y").attributes.cells.size(), 2u);
             // The outer cell of a nested paragraph must equal, field by field, the cell of the
             // plain paragraph "b" beside it, otherwise the two would count as different cells.
             EXPECT_EQ(paragraph(ps, u"y").attributes.cells[0], paragraph(ps, u"b").attributes.cells.at(0));
             EXPECT_EQ(paragraph(ps, u"Tall").attributes.cells.at(0).rowSpan, 2);
             EXPECT_EQ(paragraph(ps, u"r1").attributes.cells.at(0).column, 1);
             EXPECT_TRUE(paragraph(ps, u"Between").attributes.cells.empty());
             // Two tables in one document must get different numbers, or their rows and columns
             // would run together.
             EXPECT_NE(paragraph(ps, u"Tall").attributes.cells[0].table, wide.table);
         }},
        {"Cocoa writing directions", [] { return readRtf(view(kCocoaDirections)); },
         [](const std::vector<Para>& ps) {
             EXPECT_EQ(paragraph(ps, u"natural").attributes.baseWritingDirection, WritingDirection::Natural);
             EXPECT_EQ(paragraph(ps, u"right to left").attributes.baseWritingDirection,
                       WritingDirection::RightToLeft);
             const ParagraphAttributes& ltr = paragraph(ps, u"left to right").attributes;
             EXPECT_EQ(ltr.baseWritingDirection, WritingDirection::LeftToRight);
             // Direction and alignment are separate fields: \ltrpar must not undo \qr.
             EXPECT_EQ(ltr.alignment, TextAlignment::Right);
         }},
        {"Word and LibreOffice writing directions", [] { return readRtf(view(kWordDirections)); },
         [](const std::vector<Para>& ps) {
             EXPECT_EQ(paragraph(ps, u"rtl one").attributes.baseWritingDirection,
                       WritingDirection::RightToLeft);
             EXPECT_EQ(paragraph(ps, u"rtl two").attributes.baseWritingDirection,
                       WritingDirection::RightToLeft);
             EXPECT_EQ(paragraph(ps, u"ltr").attributes.baseWritingDirection, WritingDirection::LeftToRight);
             // \pard resets the direction.
             EXPECT_EQ(paragraph(ps, u"plain").attributes.baseWritingDirection, WritingDirection::Natural);
         }},
        {"checklist, heading and code", checklistHeadingAndCode,
         [](const std::vector<Para>& ps) {
             EXPECT_TRUE(paragraph(ps, u"milk").attributes.listItem.checked);
             EXPECT_FALSE(paragraph(ps, u"bread").attributes.listItem.checked);
             EXPECT_EQ(paragraph(ps, u"Shopping").attributes.headingLevel, 2);
             EXPECT_EQ(paragraph(ps, u"main").attributes.codeLanguage, "cpp");
             EXPECT_TRUE(paragraph(ps, u"make").attributes.codeBlock);
         }},
    };
    // Each form passes through make, write, read and write again. The trace adds the form's name
    // to failures, as they all come from the same lines.
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const AttributedText first = f.make();
        // Checked before anything is written, so a failure here lies in reading or building the
        // form, and one after the second reading lies in the round trip.
        f.check(paragraphsOf(first));
        const Bytes rtf = writeRtf(first);
        const AttributedText second = readRtf(view(rtf));
        f.check(paragraphsOf(second));
        EXPECT_EQ(second.text(), first.text()) << str(rtf);
        // Compares the paragraph attributes over the whole text, which catches fields that no
        // check looks at.
        EXPECT_EQ(second.paragraphRuns(), first.paragraphRuns()) << str(rtf);
        // Plain text, by every reader, shows rows as lines.
        EXPECT_EQ(rtfPlainText(view(rtf)), shownText(second));
        // The scanner may return nothing, and the comparison is then skipped. When it does give a
        // text, it must match that of the full reader.
        if (auto scanned = scanRtfPlainText(view(rtf))) {
            EXPECT_EQ(*scanned, shownText(second));
        }
        // Written once more, the bytes stay.
        EXPECT_EQ(str(writeRtf(second)), str(rtf));
    }
}

// Pins the literal control words. The round trip alone would still pass if writer and reader
// shared a form that other programs don't know.
TEST(RtfStructure, TablesWriteAsTheTextSystemWritesThem) {
    const std::string rtf = str(writeRtf(tableWithSpansAndBorders()));
    // A row's definition, then its cells; the last row ends with \lastrow; merged cells as Word
    // and LibreOffice read them.
    EXPECT_NE(rtf.find("\\itap1\\trowd \\taflags1 \\trgaph108\\trleft-108 "), std::string::npos) << rtf;
    // Cell A: 200 points are 200 * 20 = 4000 twips, and \clftsWidth3 says the width is in twips.
    // The background is entry 2 of the colour table, the red border below is entry 3.
    EXPECT_NE(rtf.find("\\clvertalc \\clcbpat2 \\clwWidth4000\\clftsWidth3 "), std::string::npos) << rtf;
    // The bottom border of 2.5 points: 2.5 * 20 = 50.
    EXPECT_NE(rtf.find("\\clbrdrb\\brdrs\\brdrw50\\brdrcf3 "), std::string::npos) << rtf;
    // B spans two rows. Its first row opens the merge with \clvmgf, and the row below has a
    // continuing cell with \clvmrg, although the text holds no paragraph for it.
    EXPECT_NE(rtf.find("\\clvmgf "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\clvmrg "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pard\\intbl\\itap1"), std::string::npos) << rtf;
    // A spans both columns and is alone in its row, so one \cell is followed directly by \row.
    EXPECT_NE(rtf.find("A\\cell \\row"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("D\\cell \\lastrow\\row"), std::string::npos) << rtf;
    const std::string nested = str(writeRtf(nestedTable()));
    EXPECT_NE(nested.find("y\\nestcell "), std::string::npos) << nested;
    // The properties of an inner row stand in a group of their own that starts with \*, so a
    // reader that doesn't know nested tables skips it. \nonesttables then gives such a reader a
    // paragraph break.
    EXPECT_NE(nested.find("{\\*\\nesttableprops\\trowd "), std::string::npos) << nested;
    EXPECT_NE(nested.find("\\lastrow\\nestrow}{\\nonesttables\\par}"), std::string::npos) << nested;
    // A list level: its Word number format and level text beside Cocoa's marker.
    const std::string lists = str(writeRtf(checklistHeadingAndCode()));
    EXPECT_NE(lists.find("\\levelnfc2\\levelnfcn2\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat4"),
              std::string::npos)
        << lists;
    // \'03 is the length of the level text: an opening bracket, the placeholder \'01 for the
    // number of level 1, and a closing bracket. \levelnumbers\'02 says the placeholder is the
    // second character. The braces inside the Cocoa marker are escaped, as they would otherwise
    // open an RTF group.
    EXPECT_NE(
        lists.find("{\\*\\levelmarker (\\{lower-roman\\})}{\\leveltext\\leveltemplateid202\\'03(\\'01);}"
                   "{\\levelnumbers\\'02;}"),
        std::string::npos)
        << lists;
}

// Width and height are in points, and 0 for both stands for an unknown size. The bytes are loaded
// from the pictures fixtures and held through a shared pointer to const.
Attachment picture(const char* file, double width, double height) {
    Attachment a;
    a.fileName = file;
    a.data = std::make_shared<const Bytes>(readBytes(fixturesDir() / "pictures" / file));
    a.width = width;
    a.height = height;
    return a;
}

TEST(RtfPictures, PngAndJpegGoOutAsPictGroupsWithTheirSizeAndReadBack) {
    AttributedText t;
    t.append(u"a", CharAttributes{});
    // Shown at 30 x 20 points though the picture has 3 x 2 pixels, so the pixel size (\picw,
    // \pich) and the shown size (\picwgoal, \pichgoal) can't be confused. In twips the shown size
    // is 600 x 400.
    t.appendAttachment(picture("three-by-two.png", 30, 20), CharAttributes{});
    t.append(u"b", CharAttributes{});
    t.appendAttachment(picture("three-by-two.jpg", 0, 0), CharAttributes{});  // size not known
    Attachment other;
    other.fileName = "notes.pdf";
    other.data = std::make_shared<const Bytes>(bytesOf("%PDF-1.4"));
    t.appendAttachment(other, CharAttributes{});
    t.endParagraphs(ParagraphAttributes{});
    const std::string rtf = str(writeRtf(t));
    // The picture data is the file itself in hex: 89504e470d0a1a0a is the PNG signature.
    EXPECT_NE(rtf.find("{\\pict\\pngblip\\picw3\\pich2\\picwgoal600\\pichgoal400\n89504e470d0a1a0a"),
              std::string::npos)
        << rtf;
    // Without a size, a pixel shows as a point.
    EXPECT_NE(rtf.find("{\\pict\\jpegblip\\picw3\\pich2\\picwgoal60\\pichgoal40\nffd8ff"), std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.find("PDF"), std::string::npos);

    const AttributedText back = readRtf(view(rtf));
    EXPECT_EQ(back.text(), u"a\uFFFCb\uFFFC");  // the PDF has no place in plain RTF
    // Two, not three, and checked with ASSERT because both are indexed below.
    ASSERT_EQ(back.attachments().size(), 2u);
    const Attachment& png = back.attachments()[0].attachment;
    // Compares the bytes behind the pointers. The pointers themselves differ, since the reader
    // made its own copy from the hex.
    EXPECT_EQ(*png.data, *t.attachments()[0].attachment.data);
    EXPECT_EQ(png.width, 30);
    EXPECT_EQ(png.height, 20);
    const Attachment& jpeg = back.attachments()[1].attachment;
    EXPECT_EQ(*jpeg.data, *t.attachments()[1].attachment.data);
    // The unknown size doesn't come back as 0: it was written as 60 twips for 3 pixels, and 60 /
    // 20 gives 3 points.
    EXPECT_EQ(jpeg.width, 3);
    EXPECT_EQ(plainOf(rtf), u"a\uFFFCb\uFFFC");
}

TEST(RtfPictures, ANoteBodyExportsItsPictures) {
    AttributedText t;
    t.append(u"see ", CharAttributes{});
    t.appendAttachment(picture("three-by-two.png", 12, 8), CharAttributes{});
    t.endParagraphs(ParagraphAttributes{});
    const Bytes body = writeFlattenedRtfd(t);
    const auto rtf = rtfOfBody(view(body));
    ASSERT_TRUE(rtf);
    // Exporting a body must give the same bytes as turning it into attributed text and writing
    // that as RTF.
    EXPECT_EQ(str(*rtf), str(writeRtf(*attributedTextFromBody(view(body)))));
    const AttributedText back = readRtf(view(*rtf));
    ASSERT_EQ(back.attachments().size(), 1u);
    EXPECT_EQ(*back.attachments()[0].attachment.data, *t.attachments()[0].attachment.data);
}

// LibreOffice, run for real, sees our lists, tables and pictures.
TEST(RtfStructurePeer, LibreOfficeReadsTheListsTablesAndPicturesWeWrite) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice not installed";
    AttributedText all;
    int tables = 0;  // the parts' tables numbered on
    // The parts number their tables from 1 independently, so joined as they are, two tables would
    // share number 1. The checklist has none, the first table keeps 1, and the nested pair 1 and 2
    // becomes 2 and 3.
    for (const AttributedText& part :
         {checklistHeadingAndCode(), tableWithSpansAndBorders(), nestedTable()}) {
        int most = 0;
        // Taken by value, because the cells are renumbered in place.
        for (Para p : paragraphsOf(part)) {
            for (TableCell& c : p.attributes.cells) {
                // The highest number is noted before the shift, so tables grows by what the part
                // itself used.
                most = std::max(most, c.table);
                c.table += tables;
            }
            addParagraph(all, p.text, p.attributes);
        }
        tables += most;
    }
    ParagraphAttributes numbered;
    // List 7 is not used by the checklist part, which has lists 1 and 2, so this item begins a
    // list of its own.
    numbered.listItem = ListItem{7, 0, "{decimal}.", 3, false};
    addParagraph(all, u"\t3.\tthird", numbered);
    all.appendAttachment(picture("three-by-two.png", 30, 20), CharAttributes{});
    all.endParagraphs(ParagraphAttributes{});

    // The process id keeps the folders of test runs going on at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("quillet-lo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the file is complete on disk before LibreOffice
        // opens it.
        std::ofstream out(dir / "ours.rtf", std::ios::binary);
        const Bytes rtf = writeRtf(all);
        out.write(reinterpret_cast<const char*>(rtf.data()), static_cast<std::streamsize>(rtf.size()));
    }
    // A profile and a home of its own, so that runs side by side do not meet and LibreOffice's
    // folders (it makes ~/.config whatever XDG_CONFIG_HOME says) stay out of the user's.
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                            "' timeout 120 soffice -env:UserInstallation=file://" + dir.string() +
                            "/profile --headless --convert-to html ours.rtf >/dev/null 2>&1";
    // Not 0 when the conversion fails, and also when timeout stops it after 120 seconds.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "ours.html");
    // The whole page is read into memory here, so the folder can go before the expectations run.
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    auto count = [&](std::string_view what) {
        int n = 0;
        for (auto at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<table"), 3) << html;  // two tables, one inside the other
    // Cell A, the inner cell z and the cell "second row".
    EXPECT_EQ(count("colspan=\"2\""), 3) << html;
    // Cell B, which must appear as one merged cell and not as two.
    EXPECT_EQ(count("rowspan=\"2\""), 1) << html;
    EXPECT_NE(html.find("<ol start=\"3\">"), std::string::npos) << html;
    // HTML's name for lower roman numbering, from the "(iv)" item.
    EXPECT_NE(html.find("type=\"i\""), std::string::npos) << html;
    EXPECT_EQ(count("<img"), 1) << html;
    // HTML sizes are in pixels at 96 to the inch against 72 points: 30 * 96 / 72 = 40, and 20 * 96
    // / 72 = 26.7, rounded to 27.
    EXPECT_NE(html.find("width=\"40\" height=\"27\""), std::string::npos) << html;  // 30 x 20 pt
}

// The tables and lists of macOS-written files, cell by cell.
TEST(RtfStructureSamples, MacTablesAndListsReadFieldByField) {
    QUILLET_REQUIRE_SAMPLES();
    const Bytes intro = readBytes(samplesDir() / "rtfd_packages" / "openthesaurus-intro_en.rtfd" / "TXT.rtf");
    // Kept in a variable because the cells below are references into it.
    const auto ps = paragraphsOf(readRtf(view(intro)));
    const TableCell& faq = paragraph(ps, u"Website/FAQ:").attributes.cells.at(0);
    EXPECT_EQ(faq.row, 0);
    EXPECT_EQ(faq.column, 0);
    EXPECT_EQ(faq.width, 96);  // \clwWidth1920
    EXPECT_EQ(faq.minimumHeight, 1);
    EXPECT_EQ(faq.verticalAlignment, VerticalAlignment::Middle);
    EXPECT_EQ(faq.padding, (Edges{5, 0, 5, 0}));
    EXPECT_EQ(faq.top.width, 0);
    const TableCell& github = paragraph(ps, u"github.com").attributes.cells.at(0);
    // Same table, one row down and one column on: the rows of a table must share a number, not get
    // a new one each.
    EXPECT_EQ(github.table, faq.table);
    EXPECT_EQ(github.row, 1);
    EXPECT_EQ(github.column, 1);
    EXPECT_EQ(github.width, 338);
    EXPECT_EQ(paragraph(ps, u"word list from OpenThesaurus").attributes.listItem,
              (ListItem{1, 0, "{disc}", 1, false}));

    const Bytes readme = readBytes(samplesDir() / "rtfd_packages" / "clipconductor-README.rtfd" / "TXT.rtf");
    const AttributedText clip = readRtf(view(readme));
    const auto rows = paragraphsOf(clip);
    const TableCell& key = paragraph(rows, u"Key").attributes.cells.at(0);
    EXPECT_EQ(key.top.width, 1);  // \clbrdrt\brdrs\brdrw20\brdrcf5
    // The colour is optional, so its presence is settled before it is read.
    ASSERT_TRUE(key.top.color);
    EXPECT_NEAR(key.top.color->r, 0.59931, 1e-5);  // \cssrgb\c59931... of entry 5
    int cells = 0;
    // Counts the paragraphs that lie in a cell, not distinct cells: a cell with two paragraphs
    // counts twice.
    for (const auto& p : rows) cells += !p.attributes.cells.empty();
    EXPECT_GT(cells, 100);
}

}  // namespace
}  // namespace quillet
