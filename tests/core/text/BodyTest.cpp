/*
 * Checks how note bodies are told apart, decoded to text, and built from imported files. A body is
 * bytes of some kind: empty, plain text, RTF or flattened RTFD; an import turns a text file, an
 * RTF file or a package folder into the last of these. Most tests take two routes to the same
 * text, such as the full reader and the plain-text one, and require them to agree. The failure
 * cases require a reason along with the missing result.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// A folder for one test, removed with the object. The process id keeps parallel runs apart and the
// counter keeps apart the folders of one run.
class TempDir {
  public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("quillet-body-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        // A run that was killed may have left a folder under the same process id, so it is cleared
        // first.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, std::string_view data) const {
        fs::path p = path_ / name;
        // Writes exactly data.size() bytes, so zero bytes inside the data survive, and binary mode
        // leaves line ends alone.
        std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        return p;
    }

  private:
    static inline int counter_ = 0;
    fs::path path_;
};

TEST(Body, KindsAndPlainTextDecoding) {
    struct Case {
        std::string name;
        std::string bytes;
        BodyKind kind;
        std::u16string text;
    };
    // The UTF-16 rows pass their length because the bytes contain zeros that would end a C string.
    // The first is 2 bytes of mark, 2 for A and 4 for the pair D83D DE00, which is U+1F600; its
    // literal is split because A would otherwise be read as a digit of \xfe. The Mac Roman row is
    // not valid UTF-8, and there 8E is é and A5 a bullet.
    const Case cases[] = {
        {"empty", "", BodyKind::Empty, u""},
        {"utf-8", "caf\xc3\xa9 \xf0\x9f\x98\x80", BodyKind::PlainText, u"caf\u00e9 \U0001F600"},
        {"utf-8 with bom", "\xef\xbb\xbfok", BodyKind::PlainText, u"ok"},
        {"utf-16le",
         std::string("\xff\xfe"
                     "A\0\x3d\xd8\x00\xde",
                     8),
         BodyKind::PlainText, u"A\U0001F600"},
        {"utf-16be", std::string("\xfe\xff\0A\0B", 6), BodyKind::PlainText, u"AB"},
        {"mac roman", "caf\x8e \xa5", BodyKind::PlainText, u"caf\u00e9 \u2022"},
        {"rtf", "{\\rtf1\\ansi caf\\'e9}", BodyKind::Rtf, u"caf\u00e9"},
        {"rtf after blanks", "\n {\\rtf1 x}", BodyKind::Rtf, u"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bodyKind(view(c.bytes)), c.kind);
        EXPECT_EQ(plainTextOfBody(view(c.bytes)), c.text);
        // The attributed reader must succeed even for an empty body, giving empty text and not a
        // failure.
        auto t = attributedTextFromBody(view(c.bytes));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text(), c.text);
    }
}

TEST(Body, ImportedFilesBecomeRtfdBodies) {
    TempDir dir;
    // Plain text becomes RTF inside RTFD, with the text system's default font.
    fs::path txt = dir.write("Minutes.txt", "line one\nsecond {braces} \\ caf\xc3\xa9 \xf0\x9f\x98\x80");
    std::string why;
    auto body = rtfdBodyFromImportedFile(txt, &why);
    ASSERT_TRUE(body) << why;
    EXPECT_EQ(bodyKind(view(*body)), BodyKind::FlattenedRtfd);
    auto t = attributedTextFromBody(view(*body));
    ASSERT_TRUE(t);
    // Braces and backslashes are RTF syntax, so they come back only if the import escaped them.
    EXPECT_EQ(t->text(), u"line one\nsecond {braces} \\ caf\u00e9 \U0001F600");
    EXPECT_EQ(t->characterAttributesAt(0).fontName, "Helvetica");
    EXPECT_EQ(plainTextOfBody(view(*body)), t->text());

    // The lone byte 8E is not valid UTF-8, so the import has to fall back to Mac Roman just as the
    // body decoder does.
    fs::path text = dir.write("old.text", "caf\x8e");
    auto oldBody = rtfdBodyFromImportedFile(text, &why);
    ASSERT_TRUE(oldBody) << why;
    EXPECT_EQ(plainTextOfBody(view(*oldBody)), u"caf\u00e9");

    // RTF is kept byte for byte as TXT.rtf.
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252 {\\b Bold} text\\par}";
    auto rtfBody = rtfdBodyFromImportedFile(dir.write("a.rtf", rtf), &why);
    ASSERT_TRUE(rtfBody) << why;
    // Opens the container instead of reading the text, because rewritten RTF could show the same
    // text with different bytes.
    auto contents = readFlattenedRtfd(view(*rtfBody));
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents->rtf, bytesOf(rtf));

    // A package folder keeps its RTF and its attachment files.
    auto pkgBody = rtfdBodyFromImportedFile(fixturesDir() / "note.rtfd", &why);
    ASSERT_TRUE(pkgBody) << why;
    auto pkg = attributedTextFromBody(view(*pkgBody));
    ASSERT_TRUE(pkg);
    // Each U+FFFC stands for an attachment at that place in the text, and attachments() lists them
    // with the files they carry.
    EXPECT_EQ(pkg->text(), u"Before \uFFFC after \uFFFC\nsecond line");
    EXPECT_EQ(pkg->attachments()[0].attachment.fileName, "pic one.png");
    ASSERT_TRUE(pkg->attachments()[0].attachment.data);
    EXPECT_EQ(*pkg->attachments()[0].attachment.data, bytesOf("PNGBYTES"));

    // Failures name a reason.
    struct Bad {
        fs::path path;
    };
    // A missing file, contents that do not fit the extension, bytes that are no text, and a
    // truncated container each fail in a different way.
    const Bad bad[] = {
        {dir.path() / "missing.txt"},
        {dir.write("fake.rtf", "not rtf at all")},
        {dir.write("image.png", "\x89PNG\r\n\x1a\n\xff\xfe\xfd")},
        {dir.write("broken.rtfd", std::string("rtfd\0\0\0\0\3\0\0\0\xff\xff", 14))},
        {dir.path()},  // a folder without TXT.rtf
    };
    for (const auto& b : bad) {
        // A new string for each file, so that a reason left by an earlier failure cannot pass for
        // this one's.
        std::string reason;
        EXPECT_FALSE(rtfdBodyFromImportedFile(b.path, &reason)) << b.path;
        EXPECT_FALSE(reason.empty()) << b.path;
    }
}

TEST(Body, SamplePackagesImportAndKeepTheirText) {
    QUILLET_REQUIRE_SAMPLES();
    for (const auto& entry : fs::directory_iterator(samplesDir() / "rtfd_packages")) {
        SCOPED_TRACE(entry.path().string());
        std::string why;
        auto direct = readTextDocument(entry.path(), &why);
        ASSERT_TRUE(direct) << why;
        auto body = rtfdBodyFromImportedFile(entry.path(), &why);
        ASSERT_TRUE(body) << why;
        auto fromBody = attributedTextFromBody(view(*body));
        ASSERT_TRUE(fromBody);
        // Compares the attributed texts as a whole, so a change of formatting on the way through
        // the body fails even when the characters agree.
        EXPECT_EQ(*fromBody, *direct);
        EXPECT_EQ(plainTextOfBody(view(*body)), direct->plainText());
    }
}

// The plain-text reading of a document gives readTextDocument's characters and its failures.
TEST(Body, PlainTextOfDocumentsAgreesWithTheFullReader) {
    TempDir dir;
    // The U+FFFC has no attachment set for it here, so the flattened file also tests how both
    // readers treat a bare placeholder.
    AttributedText rich(u"Bold \uFFFC and more\n", defaultCharAttributes());
    const Bytes flat = writeFlattenedRtfd(rich);
    const fs::path files[] = {
        fixturesDir() / "word-style.rtf",
        fixturesDir() / "note.rtfd",
        dir.write("flat.rtfd", std::string(flat.begin(), flat.end())),
        dir.write("plain.txt", "caf\xc3\xa9\nline"),
        dir.write("empty.txt", ""),
        dir.write("fake.rtf", "not rtf"),
        dir.write("binary.dat", std::string("\xff\x00\x01\xc3", 4)),
        dir.write("broken.rtfd", std::string("rtfd\0\0\0\0\3\0\0\0\x9", 13)),
        dir.path() / "missing.txt",
    };
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::string fullWhy, plainWhy;
        auto full = readTextDocument(f, &fullWhy);
        auto plain = readTextDocumentPlainText(f, &plainWhy);
        // Must hold before the plain result is dereferenced below, since only the full one is
        // tested there.
        ASSERT_EQ(full.has_value(), plain.has_value());
        // Both strings start empty for each file, so this also compares them when reading
        // succeeds.
        EXPECT_EQ(fullWhy, plainWhy);
        if (full) {
            EXPECT_EQ(full->plainText(), *plain);
        }
    }
}

}  // namespace
}  // namespace quillet
