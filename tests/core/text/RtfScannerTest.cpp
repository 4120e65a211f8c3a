// The plain-text scanner against the full reader: wherever the scanner gives text, it is the
// reader's, on real files, on every kind of construct and on mangled input.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/Rtfd.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// Whether the scanner took the input; fails the test when its text is not the reader's shown
// text (hidden text is no part of plain text).
bool scansAsTheReaderReads(ByteView rtf, const std::string& what) {
    // The full reader is the reference: its result without hidden text is what both other calls
    // must give.
    const std::u16string full = shownText(readRtf(rtf));
    // An empty optional means that the scanner declined, which is a valid answer. A text that
    // differs is not.
    const std::optional<std::u16string> scanned = scanRtfPlainText(rtf);
    if (scanned) {
        EXPECT_EQ(*scanned, full) << what;
    }
    // Checked whether or not the scanner took the input, so the way through the full reader is
    // covered as well. A difference is recorded as a failure, but the return value still tells
    // only whether the scanner gave a text.
    EXPECT_EQ(rtfPlainText(rtf), full) << what;
    return scanned.has_value();
}

// Gathers loose files, packages and the RTF inside flattened packages, and counts how many the
// scanner reads by itself. Paths that do not exist and flattened samples that yield no RTF stay
// out of the total, so they do not lower the rate.
TEST(RtfScanner, SamplesAndFixturesReadAsTheFullReaderReadsThem) {
    QUILLET_REQUIRE_SAMPLES();
    std::vector<fs::path> files = {fixturesDir() / "word-style.rtf", fixturesDir() / "note.rtfd" / "TXT.rtf"};
    for (const auto& dir : {"rtf", "rtfd_packages"}) {
        for (const auto& entry : fs::directory_iterator(samplesDir() / dir))
            files.push_back(fs::is_directory(entry.path()) ? entry.path() / "TXT.rtf" : entry.path());
    }
    std::vector<Bytes> flattened;
    for (const auto& entry : fs::directory_iterator(samplesDir() / "flattened_rtfd")) {
        Bytes data = readBytes(entry.path());
        // Copied into Bytes of its own, because the file data it was taken from is gone at the end
        // of each turn.
        if (auto rtf = flattenedRtfdText(ByteView(data.data(), data.size())))
            flattened.emplace_back(rtf->begin(), rtf->end());
    }
    int scanned = 0, total = 0;
    for (const auto& path : files) {
        if (!fs::exists(path)) continue;
        Bytes data = readBytes(path);
        // Adds 1 for a text the scanner took and 0 for one it left. A disagreement is reported
        // inside the helper and does not change the count.
        scanned += scansAsTheReaderReads(view(data), path.string());
        ++total;
    }
    for (const auto& rtf : flattened) {
        scanned += scansAsTheReaderReads(view(rtf), "flattened sample");
        ++total;
    }
    // The floor of 20 gives the rate below some weight: of 20 texts the scanner has to take at
    // least 16, since 16 * 10 = 20 * 8.
    EXPECT_GE(total, 20);
    RecordProperty("taken", std::to_string(scanned) + " of " + std::to_string(total));
    // What macOS writes is what the scanner is for: it must take nearly all of it.
    EXPECT_GE(scanned * 10, total * 8) << scanned << " of " << total;
}

TEST(RtfScanner, EveryConstructGivesTheReadersText) {
    // Opens a Cocoa document and leaves its group open, so that each body runs inside it and the
    // loop adds the closing brace. \cocoartf matters to the flags: under it a Symbol font is read
    // as plain Unicode, which the scanner can take.
    const std::string head =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}"
        "{\\colortbl;\\red255\\green255\\blue255;}{\\*\\expandedcolortbl;;}\\f0\\fs24 ";
    struct Case {
        std::string body;
        bool scanned;  // whether the scanner takes it
    };
    const Case cases[] = {
        {"plain \\b bold\\b0 \\'e9\\'E9 \\uc0\\u8212 \\u-4064 \\u70000 x\\\nnext\\par last", true},
        {"\\line\\tab\\page\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\emspace\\enspace"
         "\\qmspace\\zwj\\zwnj\\ltrmark\\rtlmark\\~\\_\\-\\|\\:\\\t\\\\\\{\\}",
         true},
        {"{\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt link \\'e9}} after", true},
        {"{\\fldinst outside a field}{\\fonttbl{\\fldrslt shown}} {\\upr{ansi}{\\*\\ud{uni}}}", true},
        {"A{{\\NeXTGraphic pic 1.png \\width20 \\height20 \\appleattachmentpadding0\n}\xAC}B", true},
        {"A{{\\NeXTGraphic a.png}\\'ac}B{{\\NeXTGraphic b.png}}C{{\\NeXTGraphic c.png}\\par x\\uc0\\u66 y}",
         true},
        {"\\trowd a\\cell b\\cell\\cell\\row c\\cell\\lastrow\\row", true},
        {"{\\*\\unknown {nested} \\bin3 }}} skipped} {\\stylesheet{\\s1 style;}} {\\info{\\title t}} kept",
         true},
        {"{\\pict\\pngblip\\picw10 89504e47\\bin4 {}}x} text {\\*\\shppict{\\pict 00}} "
         "{\\pict{\\jpegblip}\\pict 00}",
         true},
        {"{\\pict{\\jpegblip}} {\\pict\\wmetafile8 00} {{\\pict\\pngblip}\\*\\x} {\\pict\\pngblip\\*\\x 0}",
         true},
        {"\\bin5 {}}} after \\bin-2 x \\binx", true},
        {std::string("raw \xe9\x80\x01\x1f controls\r\n\0and nul", 27), true},
        {"\\mac \\'8e \\pc \\'82 \\pca \\'82 \\ansicpg0 \\'e9 \\ansicpg10007 \\'e9 \\ansicpg99999 \\'e9",
         true},
        {"\\'4 half \\'zz none \\' end \\", true},
        {"\\averyveryveryveryveryverylongcontrolwordname1 x \\uc0\\u65 y", true},
        {"} after the document", true},
        {"\\*\\par starred \\* plain", true},
        // What only the full reader handles.
        {"\\uc1\\u8212 -fallback", false},
        {"\\u8212 -fallback by default", false},
        {"{\\fonttbl\\f1\\fnil\\fcharset128 Osaka;}\\f1 \\'82\\'a0", false},
        {"{\\fonttbl\\f1\\cpg1251 Cyr;}x", false},
        {"\\ansicpg936 \\'c4\\'e3", false},
        // What other writers write and the full reader moves, leaves out or maps.
        {"shown {\\v hidden} shown", false},
        {"body{\\footnote\\pard {\\chftn} note} more\\par", false},
        {"{\\*\\footnote starred note} more", false},
        {"{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}item", false},
        {"{\\fonttbl{\\f1\\fnil Symbol;}}\\f1 a", true},  // Cocoa: every character as Unicode
        {"{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }} x", false},
        {"{\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt }} x", false},
        {"one\\sect two {\\*\\nonesttables nested} {\\*\\pntxta .}three", true},
        {"\\pardirnatural a\\par\\pard\\pardirrightoleft b\\par\\rtlpar c\\par\\ltrpar d", true},
        {"{\\b \\*\\unknownmark kept \\*\\par new line}", true},
        {"{ \\*\\unknowndest skipped} {\\*\\fldinst read} kept", true},
    };
    for (const Case& c : cases) {
        const std::string rtf = head + c.body + "}";
        // The helper checks the text; this line checks who read it. Both can fail for the same
        // entry.
        EXPECT_EQ(scansAsTheReaderReads(view(rtf), c.body), c.scanned) << c.body;
    }
    // 400 open groups are more than the scanner accepts, while the 150 further down are within its
    // limit. Neither input closes its groups, so unclosed groups alone are no reason to decline.
    std::string deep = head;
    for (int i = 0; i < 400; ++i) deep += "{x";
    EXPECT_FALSE(scansAsTheReaderReads(view(deep), "deep"));

    // Outside Cocoa, what the scanner cannot read alike it leaves to the full reader.
    const struct {
        std::string rtf;
        bool scanned;
    } others[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl\\f0\\fcharset0 Arial;}\\f0 \\'e9}", false},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fcharset0 Arial;}\\f0 \\'e9}", true},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl\\f0\\fcharset1 Arial;}\\f0 \\'e9}", true},
        {"{\\rtf1\\mac{\\fonttbl\\f0\\fcharset0 Geneva;}\\f0 \\'8e}", true},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 Sym{}bol;}}\\f1 a}", false},
        {"{\\rtf1\\ansi{\\fonttbl{\\f1 Wingdings}x;}\\f1 \\u61473 ?}", false},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Symbol Neu;}}\\f0 a}", false},  // left out needlessly, but safe
        {"{ \\rtf1\\ansi text}", true},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}\\ansicpg1253 \\'e9}", false},
    };
    // Without \cocoartf, \fcharset0 means page 1252 to the full reader. Under \ansicpg1251 the two
    // pages differ and the scanner declines; under \ansicpg1252 they are the same and it takes the
    // input. Symbol fonts are declined too, even when a group splits the name or another word
    // follows it.
    for (const auto& c : others) EXPECT_EQ(scansAsTheReaderReads(view(c.rtf), c.rtf), c.scanned) << c.rtf;
    std::string nearLimit = head;
    for (int i = 0; i < 150; ++i) nearLimit += "{x";
    EXPECT_TRUE(scansAsTheReaderReads(view(nearLimit), "150 deep, unclosed"));
}

// Random pieces of RTF, strung together and cut anywhere: the scanner never disagrees.
TEST(RtfScanner, MangledInputGivesTheReadersTextOrIsLeftToIt) {
    // Some pieces end in a blank and some do not, so neighbours can merge into new constructs: a
    // lone backslash before { makes an escaped brace, and \' before abc makes the byte AB and
    // leaves the c as text. Unclosed destinations and changes of page or charset in mid-text come
    // from the mix alone.
    const std::string pieces[] = {"{",
                                  "}",
                                  "\\",
                                  "\\*",
                                  "\\u-3 ",
                                  "\\u233",
                                  "\\uc0",
                                  "\\uc1 ",
                                  "\\bin2 ",
                                  "\\bin-1",
                                  "\\'e9",
                                  "\\'8",
                                  "\\'",
                                  "\\par ",
                                  "\\cell ",
                                  "\\row ",
                                  "{\\NeXTGraphic a.png ",
                                  "\xAC",
                                  "\\fldrslt ",
                                  "\\field ",
                                  "\\fldinst ",
                                  "\\upr ",
                                  "\\ud ",
                                  "\\pict ",
                                  "\\fonttbl ",
                                  "\\f1 ",
                                  "\\fcharset0 ",
                                  "\\fcharset77 ",
                                  "\\ansicpg936 ",
                                  "\\mac ",
                                  "\r\n",
                                  std::string(1, '\0'),
                                  "\\~",
                                  "\\-",
                                  "\\\n",
                                  "abc ",
                                  "\xE9",
                                  "\\stylesheet ",
                                  "\\shppict ",
                                  "\\colortbl ",
                                  "\\listtable ",
                                  "\\tab ",
                                  "\\pngblip ",
                                  "\\jpegblip ",
                                  "\t",
                                  ";",
                                  "\\plain ",
                                  "\\deff1 ",
                                  "{\\rtf1 ",
                                  "x",
                                  "\\ansi ",
                                  "\\v ",
                                  "\\v0 ",
                                  "\\footnote ",
                                  "\\chftn ",
                                  "\\pn ",
                                  "\\pntxtb ",
                                  "\\sect ",
                                  "\\cocoartf ",
                                  "\\fcharset2 ",
                                  "Symbol",
                                  " ",
                                  "\\ansicpg1251 ",
                                  "SYMBOL 65 "};
    // The fixed seed repeats the same rounds on each run. The output of mt19937 is set by the C++
    // standard and plain % keeps it so, whereas a standard distribution could differ between
    // libraries.
    std::mt19937 rng(11);
    int scanned = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string rtf = "{\\rtf1 ";
        // From 0 to 39 pieces, so nearly empty documents turn up as well as long ones.
        const std::size_t n = rng() % 40;
        for (std::size_t k = 0; k < n; ++k) rtf += pieces[rng() % std::size(pieces)];
        // About half of the inputs go without this last brace, so the end can fall inside an open
        // group.
        if (rng() % 2) rtf += "}";
        // The message carries the round and the whole input, so a failing round can be copied into
        // a fixed case.
        scanned += scansAsTheReaderReads(view(rtf), "round " + std::to_string(round) + ": " + rtf);
        // Stops at the first disagreement, so that a single cause does not fill the log over the
        // remaining rounds.
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(scanned, 1000);  // the scanner was put to the test, not left out
}

}  // namespace
}  // namespace quillet
