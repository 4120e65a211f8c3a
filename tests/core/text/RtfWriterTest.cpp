/*
 * Checks the RTF writer mainly by round trip: a text is built in the model, written as plain RTF,
 * as a flattened RTFD body or as a package folder, then read back and compared. richText()
 * supplies the shared content for the round-trip, export and package tests. A few tests look for
 * literal pieces of the output instead, because a reader and writer that agree on the wrong form
 * would still round-trip. The sample tests compare with files from macOS and are skipped where the
 * samples folder is absent.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// Turns bytes into a string so that tests can search them with find and gtest can print them when
// a check fails.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Rich content touching every attribute the model holds.
AttributedText richText() {
    AttributedText t;
    CharAttributes base;
    base.fontName = "Helvetica";
    base.fontFamily = "Helvetica";
    // Copies base before applying the change, so a run differs from base only in what its lambda
    // sets and no setting leaks into the next run.
    auto with = [&](auto change) {
        CharAttributes a = base;
        change(a);
        return a;
    };
    // Character runs are compared whole after reading, so the font name, family and bold flag have
    // to be the combination the reader gives back for this font.
    t.append(u"Title\n", with([](CharAttributes& a) {
                 a.fontName = "Helvetica-Bold";
                 a.fontFamily = "Helvetica";
                 a.bold = true;
                 a.fontSize = 18;
             }));
    ParagraphAttributes title;
    title.alignment = TextAlignment::Center;
    title.spacingAfter = 6;
    // Paragraph attributes come after the text they cover: append first, then endParagraphs.
    // Swapping the two calls would tie the attributes to other text.
    t.endParagraphs(title);

    t.append(u"Plain, ", base);
    // RTF counts font sizes in half points, so 12.5 becomes the whole number 25 and can come back
    // exact.
    t.append(u"italic", with([](CharAttributes& a) { a.italic = true, a.fontSize = 12.5; }));
    t.append(u" red", with([](CharAttributes& a) { a.foreground = Color{1, 0, 0, 1}; }));
    // The plain RTF colour table holds whole channels from 0 to 255 and no alpha. Here 0.5 would
    // be 127.5 and the alpha of 0.75 would have no place, so this run comes back equal only if the
    // colour is also kept in a finer form.
    t.append(u" half", with([](CharAttributes& a) { a.foreground = Color{0.5, 0.25, 0.125, 0.75}; }));
    t.append(u" marked", with([](CharAttributes& a) { a.background = Color{1, 1, 0, 1}; }));
    // White is also the entry the writer puts in the colour table when no colour is used, so a
    // white background must stay distinct from having no background.
    t.append(u" white-bg", with([](CharAttributes& a) { a.background = Color{1, 1, 1, 1}; }));
    t.append(u" under", with([](CharAttributes& a) {
                 a.underline = UnderlineStyle::Double;
                 a.underlineColor = Color{0, 0, 1, 1};
             }));
    t.append(u" thick", with([](CharAttributes& a) { a.underline = UnderlineStyle::Thick; }));
    t.append(u" struck", with([](CharAttributes& a) {
                 a.strikethrough = true;
                 a.strikethroughColor = Color{0, 0.5, 0, 1};
             }));
    t.append(u" x", base);
    // Superscript level and baseline offset are separate fields, and both must survive. The
    // subscript below uses negative values for both, with a half point in the offset.
    t.append(u"2", with([](CharAttributes& a) { a.superscript = 1, a.baselineOffset = 3; }));
    t.append(u" H", base);
    t.append(u"2", with([](CharAttributes& a) { a.superscript = -1, a.baselineOffset = -2.5; }));
    // Braces and backslash are RTF syntax and need escaping, and U+2028 must stay a line break
    // inside the paragraph instead of ending it. The emoji is two UTF-16 units, D83D and DE00,
    // which must come back in that order.
    t.append(u"O {braces} back\\slash \"q\" tab\there\u2028line caf\u00e9 \U0001F600 \u4e2d ctl\u0001 x\n",
             base);
    ParagraphAttributes body;
    body.alignment = TextAlignment::Justified;
    body.headIndent = 36;
    body.firstLineHeadIndent = 18;
    body.tailIndent = 10;
    body.spacingBefore = 2;
    body.lineHeightMultiple = 1.5;
    body.defaultTabInterval = 36;
    // Four stops of different kinds, so a kind that is lost or attached to the neighbouring stop
    // shows up when the paragraph runs are compared.
    body.tabStops = {{28, TabStop::Kind::Left},
                     {100, TabStop::Kind::Right},
                     {150, TabStop::Kind::Center},
                     {200, TabStop::Kind::Decimal}};
    // The kept source has line ends, a tab, quotes, braces, a backslash and an accent. None of
    // them may act as RTF syntax or end the paragraph.
    body.markdownSource = "<figure>\n\t<img src=\"a {1}.svg\" alt=\"caf\u00e9 \\ x\">\n</figure>";
    t.endParagraphs(body);

    // A link running across a paragraph end, with its own colour.
    t.append(u"Visit ", base);
    // The address holds braces and a backslash, which RTF must escape. Colour and underline are
    // set explicitly because the comparison expects exactly these values back, not a default look
    // for links.
    const CharAttributes link = with([](CharAttributes& a) {
        a.link = "https://example.org/?q=x&y={1}\\z";
        a.foreground = Color{0, 0, 0.93333, 1};
        a.underline = UnderlineStyle::Single;
    });
    t.append(u"the site\n", link);
    ParagraphAttributes exact;
    // Equal minimum and maximum give an exact line height, while atLeast below sets only the
    // minimum. The two must not be read back as each other.
    exact.minimumLineHeight = exact.maximumLineHeight = 20;
    t.endParagraphs(exact);
    // The newline before this also carries the link, so the same link attributes continue from one
    // paragraph into the next.
    t.append(u"and more", link);
    t.append(u" after\n",
             with([](CharAttributes& a) { a.fontName = "Menlo-Regular", a.fontFamily = "Menlo"; }));
    ParagraphAttributes atLeast;
    atLeast.minimumLineHeight = 14;
    atLeast.alignment = TextAlignment::Right;
    t.endParagraphs(atLeast);

    ParagraphAttributes item;
    // The values are list number, level and marker format. The later items change one thing at a
    // time: {1, 1} is a deeper level of the same list, and {2, 0} is another list.
    item.listItem = {1, 0, "{disc}"};
    item.headIndent = 36;
    item.firstLineHeadIndent = 18;
    // The marker and its tabs are part of the model's text, so reading must restore them exactly
    // once, neither dropped nor doubled.
    t.append(u"\t\u2022\tfirst\n\t\u2022\tsecond\n", base);
    t.endParagraphs(item);
    item.listItem = {1, 1, "{hyphen}"};
    t.append(u"\t\u2043\tnested\n", base);
    t.endParagraphs(item);
    item.listItem = {2, 0, "{decimal}."};
    t.append(u"\t1.\tnumbered\n", base);
    t.endParagraphs(item);

    // Attachments: same name twice, unsafe names, a missing file, one inside a link.
    t.append(u"Images: ", base);
    t.appendAttachment({"pic.png", std::make_shared<const Bytes>(bytesOf("PNG1")), 100, 50}, base);
    t.appendAttachment({"pic.png", std::make_shared<const Bytes>(bytesOf("PNG2")), 20, 20}, base);
    // The round trip expects this name as ".._.._etc_passwd": each slash becomes an underscore, so
    // the name can no longer point outside the package folder.
    t.appendAttachment({"../../etc/passwd", std::make_shared<const Bytes>(bytesOf("X")), 0, 0}, base);
    t.appendAttachment({"logo@1x copy.png", std::make_shared<const Bytes>(bytesOf("L")), 200, 60}, base);
    t.appendAttachment({"n\u00e4me {x}.gif", std::make_shared<const Bytes>(bytesOf("G")), 1, 2}, base);
    // Null data means the model knows the name and size but has no bytes. The attachment must keep
    // its place in the text and come back with null data, not with an empty file.
    t.appendAttachment({"missing.tiff", nullptr, 10, 10}, base);
    t.appendAttachment({"linked.png", std::make_shared<const Bytes>(bytesOf("K")), 5, 5,
                        "K {in} \\ caf\u00e9", "<img src=\"linked.png\"\nalt=\"K\">"},
                       with([](CharAttributes& a) { a.link = "https://example.org/img"; }));
    t.append(u" end", base);
    // The last paragraph has no newline, so this also covers a text that stops in the middle of a
    // line.
    t.endParagraphs(ParagraphAttributes{});
    return t;
}

TEST(RtfWriter, WritesInTheTextSystemsStyle) {
    AttributedText t;
    CharAttributes a;
    a.fontName = "Helvetica";
    t.append(u"A", a);
    t.appendAttachment({"pic.png", std::make_shared<const Bytes>(bytesOf("PNGDATA")), 0, 0}, a);
    t.append(u"B\u00e9\n", a);
    t.endParagraphs(ParagraphAttributes{});
    RtfdContents c = rtfdContentsFromAttributedText(t);
    ASSERT_TRUE(c.rtf);
    std::string rtf = str(*c.rtf);
    // Only the start is compared; the version number that follows \cocoartf is left open.
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252\\cocoartf")) << rtf;
    EXPECT_NE(rtf.find("\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}"),
              std::string::npos);
    // The white entry is written although this text uses no colour, and the expanded table has one
    // empty slot to match it.
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}"),
              std::string::npos);
    EXPECT_NE(
        rtf.find("A{{\\NeXTGraphic pic.png \\width0 \\height0 \\appleattachmentpadding0 \\appleembedtype0 "
                 "\\appleaqc\n}\xac}B\\u233 \\\n}"),
        std::string::npos)
        << rtf;
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0].name, "pic.png");

    // Control characters go out as \u with no fallback character, even in otherwise ASCII text.
    AttributedText control(u"a\u0001 b\u007f c", a);
    EXPECT_EQ(readRtf(view(writeRtf(control))).text(), control.text());
    // Non-ASCII in a link or an attachment name of otherwise ASCII text.
    AttributedText ascii;
    CharAttributes linked = a;
    linked.link = "https://example.org/caf\u00e9";
    ascii.append(u"x", linked);
    ascii.appendAttachment({"caf\u00e9.png", std::make_shared<const Bytes>(bytesOf("P")), 0, 0}, a);
    // The flattened RTFD form is needed here because plain RTF leaves attachments out, and the
    // attachment name is one of the things checked.
    auto asciiBack = attributedTextFromBody(view(writeFlattenedRtfd(ascii)));
    ASSERT_TRUE(asciiBack);
    EXPECT_EQ(asciiBack->characterAttributesAt(0).link, linked.link);
    EXPECT_EQ(asciiBack->attachments().at(0).attachment.fileName, "caf\u00e9.png");
    // A link's title in a group other readers skip; a link that differs only by its title is a
    // link of its own.
    AttributedText titled;
    CharAttributes tip = a;
    tip.link = "https://example.org/t";
    tip.linkTitle = "Say \"hi\" \\ caf\u00e9";
    titled.append(u"x", tip);
    // Only the title is cleared. The target stays the same, so y would merge into the link of x if
    // titles were not compared.
    tip.linkTitle.clear();
    titled.append(u"y", tip);
    const std::string titledRtf = str(writeRtf(titled));
    EXPECT_NE(titledRtf.find("{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/t\"}"
                             "{\\*\\linktitle\\uc0 Say \"hi\" \\\\ caf\\u233 }}{\\fldrslt "),
              std::string::npos)
        << titledRtf;
    const AttributedText titledBack = readRtf(view(writeRtf(titled)));
    // The length of 2 shows that the title did not leak into the text.
    ASSERT_EQ(titledBack.length(), 2u);
    EXPECT_EQ(titledBack.characterAttributesAt(0).linkTitle, "Say \"hi\" \\ caf\u00e9");
    EXPECT_EQ(titledBack.characterAttributesAt(1).link, tip.link);
    EXPECT_EQ(titledBack.characterAttributesAt(1).linkTitle, "");
    // What a note keeps of its Markdown comes back whole in otherwise ASCII text, where the body
    // has no \uc0 (a fallback character after a line end or an accent would be lost).
    AttributedText kept;
    kept.appendAttachment(
        {"p.png", std::make_shared<const Bytes>(bytesOf("P")), 0, 0, "b\u00e9c", "<img\nsrc>"}, a);
    kept.append(u"x\n", a);
    ParagraphAttributes fromHtml;
    fromHtml.markdownSource = "<p>\n<b>\u00e9</b></p>";
    kept.endParagraphs(fromHtml);
    auto keptBack = attributedTextFromBody(view(writeFlattenedRtfd(kept)));
    ASSERT_TRUE(keptBack);
    EXPECT_EQ(keptBack->paragraphAttributesAt(0).markdownSource, fromHtml.markdownSource);
    ASSERT_EQ(keptBack->attachments().size(), 1u);
    EXPECT_EQ(keptBack->attachments()[0].attachment.description, "b\u00e9c");
    EXPECT_EQ(keptBack->attachments()[0].attachment.markdownSource, "<img\nsrc>");

    // A list item's marker is written as the text system writes it.
    AttributedText list;
    ParagraphAttributes item;
    item.listItem = {1, 0, "{disc}"};
    list.append(u"\t\u2022\tone\n", a);
    list.endParagraphs(item);
    std::string listRtf = str(writeRtf(list));
    // The braces of the marker format are escaped; bare ones would open and close an RTF group.
    EXPECT_NE(listRtf.find("{\\*\\levelmarker \\{disc\\}}"), std::string::npos) << listRtf;
    EXPECT_NE(listRtf.find("\\ls1\\ilvl0"), std::string::npos) << listRtf;
    // The marker part of the text moves into the \listtext group, with U+2022 written as 8226, and
    // the item's own words follow outside it.
    EXPECT_NE(listRtf.find("{\\listtext\t\\u8226 \t}one\\\n"), std::string::npos) << listRtf;

    // Any list number, however large.
    item.listItem = {1 << 30, 3, "{square}"};
    AttributedText bigList;
    bigList.append(u"x\n", a);
    bigList.endParagraphs(item);
    // Confirms first that the model itself holds 1073741824. Otherwise the round trip could
    // compare two values that were both cut down.
    ASSERT_EQ(bigList.paragraphAttributesAt(0).listItem.list, 1 << 30);
    EXPECT_EQ(readRtf(view(writeRtf(bigList))).paragraphRuns(), bigList.paragraphRuns());

    // Plain RTF leaves attachments out.
    std::string plain = str(writeRtf(t));
    EXPECT_EQ(plain.find("NeXTGraphic"), std::string::npos);
    // The model text has five units, and the attachment character is the one that goes, leaving
    // four.
    EXPECT_EQ(readRtf(view(plain)).text(), u"AB\u00e9\n");
}

TEST(RtfWriter, RichTextRoundTripsThroughRtfdAndRtf) {
    const AttributedText original = richText();
    Bytes body = writeFlattenedRtfd(original);
    auto back = attributedTextFromBody(view(body));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), original.text());
    // plainTextOfBody leaves out hidden text, and richText() has none, so the result must match
    // the full text, attachment characters included.
    EXPECT_EQ(plainTextOfBody(view(body)), original.text());
    // Character runs can be equal even though some file names change on the way, since names
    // belong to the attachments and not to the runs.
    EXPECT_EQ(back->characterRuns(), original.characterRuns());
    EXPECT_EQ(back->paragraphRuns(), original.paragraphRuns());

    // Attachments come back in place with their bytes; names are made safe and unique.
    ASSERT_EQ(back->attachments().size(), original.attachments().size());
    // Names in order of insertion. The second pic.png gets a number, and slashes and braces become
    // underscores, while spaces, @ and the accented letter stay.
    const std::vector<std::string> names = {"pic.png",          "pic 2.png",         ".._.._etc_passwd",
                                            "logo@1x copy.png", "n\u00e4me _x_.gif", "missing.tiff",
                                            "linked.png"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& o = original.attachments()[i];
        const auto& b = back->attachments()[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(b.position, o.position);
        EXPECT_EQ(b.attachment.fileName, names[i]);
        EXPECT_EQ(b.attachment.width, o.attachment.width);
        EXPECT_EQ(b.attachment.height, o.attachment.height);
        EXPECT_EQ(b.attachment.description, o.attachment.description);
        EXPECT_EQ(b.attachment.markdownSource, o.attachment.markdownSource);
        if (o.attachment.data) {
            ASSERT_TRUE(b.attachment.data);
            // Compares the bytes behind the pointers, since the data read back is a separate
            // object.
            EXPECT_EQ(*b.attachment.data, *o.attachment.data);
        } else {
            EXPECT_FALSE(b.attachment.data);
        }
    }

    // Plain RTF: the same text and styles without the attachment characters.
    AttributedText rtf = readRtf(view(writeRtf(original)));
    std::u16string withoutAttachments;
    for (char16_t c : original.text()) {
        if (c != kAttachmentCharacter) withoutAttachments.push_back(c);
    }
    EXPECT_EQ(rtf.text(), withoutAttachments);
    // Only the number of runs can match, since dropping the attachment characters shortens the
    // text. The last paragraph goes from 19 units to 12 with its seven attachments gone.
    EXPECT_EQ(rtf.paragraphRuns().size(), original.paragraphRuns().size());
}

// Starts from RTF with a hidden run and a footnote whose number appears both in the text and in
// the note. The first read puts the note after the text, so the save writes it as ordinary text,
// and the second read must equal the first.
TEST(RtfWriter, HiddenTextAndFootnotesSurviveASave) {
    const std::string_view word =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 visible {\\v hidden} "
        "end{\\super\\chftn{\\footnote\\pard{\\super\\chftn} note\\par}}\\par}";
    AttributedText read = readRtf(view(word));
    ASSERT_EQ(read.text(), u"visible hidden end1\n1 note\n");
    Bytes saved = writeRtf(read);
    // Hidden text is still written out, switched on and off with \v and \v0, so saving does not
    // lose what the reader marked as hidden.
    EXPECT_NE(str(saved).find("\\v hidden\\v0 "), std::string::npos) << str(saved);
    AttributedText again = readRtf(view(saved));
    EXPECT_EQ(again, read);
    // "visible " takes units 0 to 7, so 8 is the first letter of the hidden word.
    EXPECT_TRUE(again.characterAttributesAt(8).hidden);
    // Two spaces remain, one from each side of the hidden word, because only the word itself was
    // hidden.
    EXPECT_EQ(rtfPlainText(view(saved)), u"visible  end1\n1 note\n");
}

// Export from a body shares styles between runs; its bytes are those of the full model.
TEST(RtfWriter, BodyExportWritesWhatTheFullModelWrites) {
    const std::string_view word =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman "
        "Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc {\\b bold} {\\i it} {\\cf1\\f1 red} plain\\par\\pard {\\v hid} {\\field{\\*\\fldinst "
        "HYPERLINK "
        "\"https://example.org\"}{\\fldrslt link}} x{\\chftn{\\footnote{\\chftn} note}}\\par}";
    // Besides the styled input, a document without content and an empty body must both export to
    // something, not to an empty optional.
    for (std::string_view rtf : {word, std::string_view("{\\rtf1\\ansi}"), std::string_view("")}) {
        SCOPED_TRACE(rtf);
        auto fromBody = rtfOfBody(view(rtf));
        ASSERT_TRUE(fromBody.has_value());
        EXPECT_EQ(str(*fromBody), str(writeRtf(readRtf(view(rtf)))));
    }
    AttributedText rich = richText();
    // The flattened body takes the other input form through rtfOfBody. The result must equal plain
    // RTF from the full model, which leaves attachments out.
    Bytes body = writeFlattenedRtfd(rich);
    auto fromBody = rtfOfBody(view(body));
    ASSERT_TRUE(fromBody.has_value());
    EXPECT_EQ(str(*fromBody), str(writeRtf(*attributedTextFromBody(view(body)))));
}

TEST(RtfWriter, EmptyTextWritesAValidDocument) {
    AttributedText empty;
    Bytes rtf = writeRtf(empty);
    // An empty text must still give a recognisable document, not zero bytes.
    EXPECT_TRUE(looksLikeRtf(view(rtf)));
    EXPECT_EQ(readRtf(view(rtf)).text(), u"");
    auto back = attributedTextFromBody(view(writeFlattenedRtfd(empty)));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
}

// For the worked example our RTF is byte for byte what macOS 26 wrote.
TEST(RtfWriterSamples, MatchesTheTextSystemOnTheWorkedExample) {
    QUILLET_REQUIRE_SAMPLES();
    Bytes data = readBytes(samplesDir() / "flattened_rtfd/darling-macos26-RTFDFromRange-A-pic-B.rtfd.bin");
    auto theirs = readFlattenedRtfd(view(data));
    // Two things can be absent: the parsed container, and the RTF inside it.
    ASSERT_TRUE(theirs && theirs->rtf);
    auto text = attributedTextFromBody(view(data));
    ASSERT_TRUE(text);
    // Their bytes go through the reader and the model before being written again, so byte equality
    // tests the reader as well as the writer.
    RtfdContents ours = rtfdContentsFromAttributedText(*text);
    EXPECT_EQ(str(*ours.rtf), str(*theirs->rtf));
    ASSERT_EQ(ours.files.size(), 1u);
    EXPECT_EQ(ours.files[0].name, "pic.png");
    // Only the length of the container is compared, not its bytes.
    EXPECT_EQ(writeFlattenedRtfd(ours, 0).size(), data.size());
}

// What macOS wrote, read, written by us and read again, is the same attributed text.
TEST(RtfWriterSamples, BodyExportMatchesTheFullModel) {
    QUILLET_REQUIRE_SAMPLES();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(samplesDir() / "rtf")) files.push_back(entry.path());
    // A package is a folder, so its RTF is read directly from TXT.rtf, without the attachment
    // files beside it.
    for (const auto& entry : fs::directory_iterator(samplesDir() / "rtfd_packages"))
        files.push_back(entry.path() / "TXT.rtf");
    for (const auto& file : files) {
        // Passes over subfolders, and packages that have no TXT.rtf.
        if (!fs::is_regular_file(file)) continue;
        SCOPED_TRACE(file.string());
        Bytes rtf = readBytes(file);
        auto fromBody = rtfOfBody(view(rtf));
        ASSERT_TRUE(fromBody.has_value());
        EXPECT_EQ(str(*fromBody), str(writeRtf(readRtf(view(rtf)))));
    }
}

TEST(RtfWriterSamples, SamplesRoundTrip) {
    QUILLET_REQUIRE_SAMPLES();
    for (const auto& dir : {"rtf", "rtfd_packages"}) {
        for (const auto& entry : fs::directory_iterator(samplesDir() / dir)) {
            SCOPED_TRACE(entry.path().string());
            std::string why;
            auto first = readTextDocument(entry.path(), &why);
            ASSERT_TRUE(first) << why;
            // The first read is the reference, not the sample's bytes: our RTF may differ from
            // theirs as long as it reads back as the same text.
            auto second = attributedTextFromBody(view(writeFlattenedRtfd(*first)));
            ASSERT_TRUE(second);
            EXPECT_EQ(second->text(), first->text());
            EXPECT_EQ(second->characterRuns(), first->characterRuns());
            EXPECT_EQ(second->paragraphRuns(), first->paragraphRuns());
            EXPECT_EQ(second->attachments(), first->attachments());
        }
    }
}

TEST(RtfWriter, PackageFolderOnDisk) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path out =
        fs::temp_directory_path() / ("quillet-writer-test-" + std::to_string(::getpid()) + ".rtfd");
    // A failed ASSERT returns before the removal at the end, so a folder may remain from an
    // earlier process with the same id. Its old files could make the exists checks below pass
    // wrongly.
    fs::remove_all(out);
    const AttributedText original = richText();
    std::string why;
    ASSERT_TRUE(writeRtfdPackage(original, out, &why)) << why;
    EXPECT_TRUE(fs::exists(out / "TXT.rtf"));
    EXPECT_TRUE(fs::exists(out / "pic 2.png"));
    // An attachment with null data gets no file at all, not an empty one.
    EXPECT_FALSE(fs::exists(out / "missing.tiff"));
    auto back = readTextDocument(out, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->text(), original.text());
    EXPECT_EQ(back->characterRuns(), original.characterRuns());
    fs::remove_all(out);
}

}  // namespace
}  // namespace quillet
