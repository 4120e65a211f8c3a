/*
 * Runs the command-line tool and checks output, error text and exit status of its text, dump and
 * export commands. Inputs are fixtures or files written into the test's folder `dir`; exported
 * files are read back and compared with what went in. In these tests status 0 means success, 1 an
 * input that can't be read or decoded, and 2 a wrong call such as a missing argument, a note
 * number out of range or an unknown format.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "tests/core/CliTestSupport.h"
#include "tests/core/storage/DocumentFixture.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// Adds nothing to the shared fixture; the separate name groups these tests.
class TextCli : public CliFixture {};

TEST_F(TextCli, PrintsPlainTextOfEveryKind) {
    EXPECT_EQ(cli("text " + quoted(fixturesDir() / "note.rtfd")).out,
              "Before \xef\xbf\xbc after \xef\xbf\xbc\nsecond line");
    CliRun rtf = cli("text " + quoted(fixturesDir() / "word-style.rtf"));
    EXPECT_EQ(rtf.status, 0);
    EXPECT_TRUE(rtf.out.starts_with("Heading\ncaf\xc3\xa9")) << rtf.out;

    // The temporary stream closes at the end of the statement, so the tool finds the complete
    // file.
    std::ofstream(dir / "a.txt") << "plain caf\xc3\xa9";
    EXPECT_EQ(cli("text " + quoted(dir / "a.txt")).out, "plain caf\xc3\xa9");
    Bytes flat = writeFlattenedRtfd(AttributedText(u"flat \u00e9", defaultCharAttributes()));
    std::ofstream(dir / "body.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size()));
    // The .bin ending says nothing of the format, so the body has to be recognised by its content.
    EXPECT_EQ(cli("text " + quoted(dir / "body.bin")).out, "flat \xc3\xa9");

    // Failures name the file and the reason.
    CliRun missing = cli("text " + quoted(dir / "missing.rtf"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.rtf"), std::string::npos);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    // The length is given because the literal holds zero bytes. These 13 bytes are a valid 12-byte
    // header and the first byte of the entry count, so the data ends inside the count.
    std::ofstream(dir / "bad.rtfd", std::ios::binary).write("rtfd\0\0\0\0\3\0\0\0\xff", 13);
    CliRun bad = cli("text " + quoted(dir / "bad.rtfd"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.rtfd"), std::string::npos);
    EXPECT_NE(bad.err.find("RTFD"), std::string::npos);
    EXPECT_EQ(cli("text").status, 2);
}

TEST_F(TextCli, DumpShowsNoteTextAndExportWritesEachFormat) {
    AttributedText rich;
    CharAttributes bold = defaultCharAttributes();
    bold.bold = true;
    rich.append(u"Bold <tag> & ", bold);
    CharAttributes link = defaultCharAttributes();
    // The document keeps this link as it is; the HTML export at the end must leave it out.
    link.link = "javascript:alert(1)";
    rich.append(u"bad link", link);
    rich.appendAttachment(
        {"pic.png", std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G', 1, 2}), 10, 10},
        defaultCharAttributes());
    rich.endParagraphs(ParagraphAttributes{});
    {
        // The block ends the session and its services before the tool opens the saved file.
        DocumentServices services;
        DocumentSession doc(services.context());
        auto first = Record::make();
        first->set(key::name, Value::string("Rich"));
        first->set(key::dataBody, Value::data(writeFlattenedRtfd(rich)));
        // Note 1 has no body at all, and note 2 has one that breaks off inside its entry count.
        auto empty = Record::make();
        auto broken = Record::make();
        broken->set(key::dataBody, Value::data(Bytes{'r', 't', 'f', 'd', 0, 0, 0, 0, 3, 0, 0, 0, 9}));
        doc.document().notes = {first, empty, broken};
        std::string error;
        ASSERT_TRUE(doc.document().writeToFile((dir / "doc.quilx").string(), error)) << error;
    }
    CliRun dump = cli("dump " + quoted(dir / "doc.quilx"));
    ASSERT_EQ(dump.status, 0) << dump.err;
    auto j = nlohmann::json::parse(dump.out);
    EXPECT_EQ(j["notes"][0]["text"], "Bold <tag> & bad link\xef\xbf\xbc");
    // dump shows both notes as empty text; the export of note 2 further down reports the broken
    // body.
    EXPECT_EQ(j["notes"][1]["text"], "");
    EXPECT_EQ(j["notes"][2]["text"], "");

    const std::string doc = quoted(dir / "doc.quilx");
    ASSERT_EQ(cli("export " + doc + " --note 0 --format txt -o " + quoted(dir / "n.txt")).status, 0);
    EXPECT_EQ(readTextFile(dir / "n.txt"), "Bold <tag> & bad link\xef\xbf\xbc");

    ASSERT_EQ(cli("export " + doc + " --note 0 --format rtf -o " + quoted(dir / "n.rtf")).status, 0);
    auto rtf = readTextDocument(dir / "n.rtf");
    ASSERT_TRUE(rtf);
    // The RTF export drops the picture together with its U+FFFC, while the txt export above keeps
    // the character.
    EXPECT_EQ(rtf->text(), u"Bold <tag> & bad link");
    EXPECT_TRUE(rtf->characterAttributesAt(0).bold);

    ASSERT_EQ(cli("export " + doc + " --note 0 --format rtfd -o " + quoted(dir / "n.rtfd")).status, 0);
    auto rtfd = readTextDocument(dir / "n.rtfd");
    ASSERT_TRUE(rtfd);
    // Compared with `rich` after one pass through the writer and the reader rather than with
    // `rich` itself, so changes that the format alone causes don't count.
    EXPECT_EQ(*rtfd, *attributedTextFromBody(view(writeFlattenedRtfd(rich))));

    ASSERT_EQ(cli("export " + doc + " --note 0 --format html -o " + quoted(dir / "n.html")).status, 0);
    std::string html = readTextFile(dir / "n.html");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<title>Rich</title>"), std::string::npos);
    EXPECT_NE(html.find("Bold &lt;tag&gt; &amp; "), std::string::npos);
    EXPECT_NE(html.find("font-weight:bold"), std::string::npos);
    // The six picture bytes 89 50 4E 47 01 02 encode to the eight characters iVBORwEC, without
    // padding because six divides by three.
    EXPECT_NE(html.find("<img src=\"data:image/png;base64,iVBORwEC\" alt=\"pic.png\""), std::string::npos)
        << html;
    EXPECT_EQ(html.find("javascript:"), std::string::npos);

    // The notes are numbered 0 to 2, so 3 is the first number out of range. Note 2 exists and
    // fails later, in decoding, which gives the other status.
    CliRun range = cli("export " + doc + " --note 3 --format txt -o " + quoted(dir / "x.txt"));
    EXPECT_EQ(range.status, 2);
    EXPECT_NE(range.err.find("out of range"), std::string::npos);
    CliRun undecodable = cli("export " + doc + " --note 2 --format txt -o " + quoted(dir / "x.txt"));
    EXPECT_EQ(undecodable.status, 1);
    EXPECT_NE(undecodable.err.find("cannot be decoded"), std::string::npos);
    EXPECT_EQ(cli("export " + doc + " --note 0 --format doc -o " + quoted(dir / "x.doc")).status, 2);
}

}  // namespace
}  // namespace quillet
