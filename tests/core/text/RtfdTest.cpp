/*
 * Checks reading and writing of RTFD in its two shapes: one flattened block of bytes and a folder
 * on disk. Small builders compose flattened data word by word, so the reader is tested against a
 * layout spelled out here and the writer against the same bytes. Parsed contents then go on to
 * attributedTextFromBody, attributedTextFromRtfd or plainTextOfBody, where an attachment shows up
 * as U+FFFC in the text. Tests that use sample files skip themselves when the samples are absent;
 * the others need just the built data, a fixture folder and a temporary folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/text/Body.h"
#include "core/text/Rtfd.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet {
namespace {

using namespace quillet::testing;
namespace fs = std::filesystem;

// Appends the low byte first, whatever the byte order of the machine: 0x11223344 becomes 44 33 22
// 11.
void putWord(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds flattened data from (name, value) pairs; a value is either a blob or a nested dict.
struct Node {
    std::string name;
    Bytes value;  // the complete value including its type word
};
// Writes columns rather than records: the entry count, then each name with its length, then the
// sizes of the values, and last the values in the same order. Name and value thus meet only
// through their position. A single TXT.rtf entry with an 18-byte value takes 4 + (4 + 7) + 4 + 18
// = 37 bytes.
Bytes dictBytes(const std::vector<Node>& nodes) {
    Bytes b;
    putWord(b, static_cast<std::uint32_t>(nodes.size()));
    for (const auto& n : nodes) {
        putWord(b, static_cast<std::uint32_t>(n.name.size()));
        b.insert(b.end(), n.name.begin(), n.name.end());
    }
    for (const auto& n : nodes) putWord(b, static_cast<std::uint32_t>(n.value.size()));
    for (const auto& n : nodes) b.insert(b.end(), n.value.begin(), n.value.end());
    return b;
}
// Type word 1, the data length, then the data, so a value is 8 bytes longer than its data: "abc"
// gives 11.
Bytes fileValue(std::string_view data) {
    Bytes b;
    putWord(b, 1);
    putWord(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
// The other form of a type 1 value. The word 0x80000000 stands where the plain form has its
// length, and the real length and the padding count follow at bytes 8 and 12. "abc" with 2 bytes
// of padding takes 16 + 2 + 3 = 21 bytes.
Bytes paddedFileValue(std::string_view data, std::uint32_t pad) {
    Bytes b;
    putWord(b, 1);
    putWord(b, 0x80000000u);
    putWord(b, static_cast<std::uint32_t>(data.size()));
    putWord(b, pad);
    b.insert(b.end(), pad, 0xEE);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
// A nested folder is type word 3 followed by a bare dictionary, without the 12-byte header that
// flattened() puts before the outermost one.
Bytes dirValue(const std::vector<Node>& nodes) {
    Bytes b;
    putWord(b, 3);
    Bytes d = dictBytes(nodes);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}
// The header is the four letters, a zero word and the word 3, so the entry count begins at byte
// 12. The refusal cases further down change bytes at these offsets.
Bytes flattened(const std::vector<Node>& nodes) {
    Bytes b{'r', 't', 'f', 'd'};
    putWord(b, 0);
    putWord(b, 3);
    Bytes d = dictBytes(nodes);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

// A null pointer becomes a visible text, so a lost file shows as a failed comparison instead of a
// crash.
std::string str(const std::shared_ptr<const Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : "<null>";
}

TEST(FlattenedRtfd, WorkedExampleFromMacOS) {
    QUILLET_REQUIRE_SAMPLES();
    Bytes data = readBytes(samplesDir() / "flattened_rtfd/darling-macos26-RTFDFromRange-A-pic-B.rtfd.bin");
    ASSERT_EQ(data.size(), 560u);
    auto c = readFlattenedRtfd(view(data));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->rtf);
    ASSERT_EQ(c->files.size(), 1u);
    EXPECT_EQ(c->files[0].name, "pic.png");
    EXPECT_EQ(str(c->files[0].data), "PNGDATA");

    // The same bytes go through the text layer: the picture takes the single U+FFFC between A and
    // B, and its name and data hang on the attachment.
    auto text = attributedTextFromBody(view(data));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), u"A\uFFFCB");
    ASSERT_EQ(text->attachments().size(), 1u);
    EXPECT_EQ(text->attachments()[0].attachment.fileName, "pic.png");
    EXPECT_EQ(str(text->attachments()[0].attachment.data), "PNGDATA");
    EXPECT_EQ(plainTextOfBody(view(data)), u"A\uFFFCB");

    // Writing the same contents gives the same layout and sizes (entry order differs: it carries
    // no meaning) and reads back the same.
    Bytes ours = writeFlattenedRtfd(*c, 1700000000);
    EXPECT_EQ(ours.size(), data.size());
    auto again = readFlattenedRtfd(view(ours));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again->rtf, *c->rtf);
    ASSERT_EQ(again->files.size(), 1u);
    EXPECT_EQ(str(again->files[0].data), "PNGDATA");
}

TEST(FlattenedRtfd, FileWrapperSamples) {
    QUILLET_REQUIRE_SAMPLES();
    const fs::path dir = samplesDir() / "flattened_rtfd";
    // A tree with a symbolic link and a sub-folder: only regular top-level files are files.
    auto tree = readFlattenedRtfd(view(readBytes(dir / "darling-filewrapper-tree.bin")));
    // The bytes given to the reader were a temporary and are gone by now, so these checks hold
    // only because the contents own their data.
    ASSERT_TRUE(tree);
    EXPECT_EQ(str(tree->rtf), "{\\rtf1 hi}");
    ASSERT_EQ(tree->files.size(), 1u);
    EXPECT_EQ(tree->files[0].name, "pic.png");
    EXPECT_EQ(plainTextOfBody(view(readBytes(dir / "darling-filewrapper-tree.bin"))), u"hi");

    // Valid wrappers without TXT.rtf hold no text.
    for (const char* name : {"darling-filewrapper-empty.bin", "darling-filewrapper-named.bin",
                             "darling-filewrapper-regular.bin"}) {
        SCOPED_TRACE(name);
        Bytes data = readBytes(dir / name);
        auto c = readFlattenedRtfd(view(data));
        ASSERT_TRUE(c);
        // Being readable and having text are separate results: the reader succeeds with a null
        // rtf, the attributed form then has no value and the plain form is empty.
        EXPECT_FALSE(c->rtf);
        EXPECT_FALSE(attributedTextFromBody(view(data)));
        EXPECT_EQ(plainTextOfBody(view(data)), u"");
    }
    // The empty directory is exactly what we write for no contents.
    EXPECT_EQ(writeFlattenedRtfd(RtfdContents{}), readBytes(dir / "darling-filewrapper-empty.bin"));

    auto km = attributedTextFromBody(view(readBytes(dir / "kmjs-km-styledtext-example1.rtfd.bin")));
    ASSERT_TRUE(km);
    EXPECT_EQ(km->text(), u"ExampleRTFText1\n");
    EXPECT_EQ(km->characterAttributesAt(0).fontName, "Times-Bold");
    EXPECT_TRUE(km->characterAttributesAt(0).bold);
    EXPECT_EQ(km->characterAttributesAt(0).fontSize, 18);
}

TEST(FlattenedRtfd, WriterLayout) {
    RtfdContents c;
    c.rtf = std::make_shared<const Bytes>(bytesOf("{\\rtf1 x}"));
    c.files.push_back({"a b.png", std::make_shared<const Bytes>(bytesOf("12345"))});
    Bytes out = writeFlattenedRtfd(c, 0x11223344);
    // The order is part of the check: TXT.rtf, the attached files as given, and last the "."
    // entry. That listing is stored as a file value itself and doesn't count itself, hence the 2
    // below.
    Bytes expected = flattened({
        {"TXT.rtf", fileValue("{\\rtf1 x}")},
        {"a b.png", fileValue("12345")},
        {".", fileValue([] {
             Bytes l;
             putWord(l, 2);
             putWord(l, 7);
             l.insert(l.end(), {'T', 'X', 'T', '.', 'r', 't', 'f'});
             putWord(l, 7);
             l.insert(l.end(), {'a', ' ', 'b', '.', 'p', 'n', 'g'});
             // Four words of 4 bytes describe each file, which gives the size 16. The first of
             // them is the time passed to writeFlattenedRtfd, so a fixed time makes the output
             // repeatable.
             putWord(l, 16);
             putWord(l, 16);
             for (int i = 0; i < 2; ++i) {
                 putWord(l, 0x11223344);
                 putWord(l, 0666);
                 putWord(l, 0);
                 putWord(l, 0);
             }
             return std::string(l.begin(), l.end());
         }())},
    });
    EXPECT_EQ(out, expected);
}

TEST(FlattenedRtfd, ReaderAcceptsPaddedBlobsNestedFoldersAndNoListing) {
    // There is no "." entry here, and a folder comes before TXT.rtf, so the reader may rely on
    // neither. The padded values cover 3 bytes of padding and none.
    Bytes data = flattened({
        {"sub", dirValue({{"inner.txt", fileValue("in")}, {"deeper", dirValue({})}})},
        {"TXT.rtf", paddedFileValue("{\\rtf1 A{{\\NeXTGraphic p.png \\width0 \\height0\n}\xac}B}", 3)},
        {"p.png", paddedFileValue("PP", 0)},
    });
    auto c = readFlattenedRtfd(view(data));
    ASSERT_TRUE(c);
    // What lies inside "sub" doesn't count, which leaves p.png; the text refers to it by the name
    // in its NeXTGraphic group.
    ASSERT_EQ(c->files.size(), 1u);
    EXPECT_EQ(str(c->files[0].data), "PP");
    auto t = attributedTextFromBody(view(data));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), u"A\uFFFCB");
    EXPECT_EQ(str(t->attachments()[0].attachment.data), "PP");
}

TEST(FlattenedRtfd, InvalidStructuresAreRefused) {
    // The body from which the first cases are made is 49 bytes: 12 of header and 37 of dictionary.
    // It must be accepted first, or the refusals would prove nothing.
    Bytes good = flattened({{"TXT.rtf", fileValue("{\\rtf1 ok}")}});
    ASSERT_TRUE(readFlattenedRtfd(view(good)));

    struct Case {
        std::string name;
        Bytes data;
    };
    std::vector<Case> cases;
    cases.push_back({"bad magic", [&] {
                         Bytes b = good;
                         b[0] = 'x';
                         return b;
                     }()});
    cases.push_back({"bad version", [&] {
                         Bytes b = good;
                         // Byte 8 is the low byte of the header's third word, which is 3 in valid
                         // data.
                         b[8] = 2;
                         return b;
                     }()});
    cases.push_back({"huge count", [&] {
                         Bytes b = good;
                         // The count becomes 0xFFFFFFFF while only 33 bytes follow it, so a reader
                         // that believed it would run off the data.
                         b[12] = b[13] = b[14] = b[15] = 0xFF;
                         return b;
                     }()});
    cases.push_back({"trailing byte", [&] {
                         Bytes b = good;
                         // The sizes must account for the whole input, so even one spare byte is
                         // refused.
                         b.push_back(0);
                         return b;
                     }()});
    Bytes wrongSize = fileValue("abc");
    wrongSize[4] = 2;  // blob length 2 in a value of size 11
    cases.push_back({"length does not match size", flattened({{"TXT.rtf", wrongSize}})});
    cases.push_back({"unknown type", [] {
                         Bytes v = fileValue("abc");
                         v[0] = 7;
                         return flattened({{"TXT.rtf", v}});
                     }()});
    cases.push_back({"padding beyond the data", [] {
                         Bytes v = paddedFileValue("abc", 2);
                         // Byte 12 is the low byte of the padding count: 255 bytes are claimed,
                         // but only 2 + 3 = 5 follow.
                         v[12] = 0xFF;
                         return flattened({{"TXT.rtf", v}});
                     }()});
    Bytes deep = dirValue({});
    // Starting from one empty folder, 40 wraps give 41 folders inside each other. The data is well
    // formed otherwise, so only a limit on depth can refuse it.
    for (int i = 0; i < 40; ++i) deep = dirValue({{"d", deep}});
    cases.push_back({"nesting too deep", flattened({{"TXT.rtf", fileValue("x")}, {"d", deep}})});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(readFlattenedRtfd(view(c.data), &why));
        // A refusal must also give its reason through the second argument.
        EXPECT_FALSE(why.empty());
        if (c.name == "bad magic") continue;  // that is not RTFD at all
        EXPECT_FALSE(attributedTextFromBody(view(c.data)));
        EXPECT_EQ(plainTextOfBody(view(c.data)), u"");
    }
    // Every truncation of a valid body is refused without reading out of bounds.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(readFlattenedRtfd(ByteView(good.data(), n))) << n;
    }
}

TEST(RtfdPackage, ReadsFolderAndWritesSafeNames) {
    auto c = readRtfdPackage(fixturesDir() / "note.rtfd");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->files.size(), 1u);
    EXPECT_EQ(c->files[0].name, "pic one.png");
    AttributedText t = attributedTextFromRtfd(*c);
    EXPECT_EQ(t.text(), u"Before \uFFFC after \uFFFC\nsecond line");
    // The text names two pictures but the folder holds one: gone.gif keeps its place and its name
    // and has null data.
    ASSERT_EQ(t.attachments().size(), 2u);
    EXPECT_EQ(str(t.attachments()[0].attachment.data), "PNGBYTES");
    EXPECT_EQ(t.attachments()[1].attachment.fileName, "gone.gif");
    EXPECT_EQ(t.attachments()[1].attachment.data, nullptr);

    std::string why;
    EXPECT_FALSE(readRtfdPackage(fixturesDir() / "no-such.rtfd", &why));
    EXPECT_FALSE(why.empty());

    // Names from a file are data: whatever they say, files land inside the folder.
    fs::path out = fs::temp_directory_path() / ("quillet-rtfd-test-" + std::to_string(::getpid()));
    // The process id keeps test runs apart; anything left by an earlier process with the same id
    // is removed first.
    fs::remove_all(out);
    RtfdContents hostile;
    hostile.rtf = std::make_shared<const Bytes>(bytesOf("{\\rtf1 x}"));
    for (const char* name :
         {"../escape.png", "/abs.png", "..", ".", "", "a/b", "ok.png", "ok.png", "TXT.rtf"}) {
        hostile.files.push_back({name, std::make_shared<const Bytes>(bytesOf(name))});
    }
    // A link planted in the folder is replaced, not followed.
    fs::create_directories(out);
    const fs::path outside = out.string() + "-outside.txt";
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement.
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, out / "ok.png");
    ASSERT_TRUE(writeRtfdPackage(hostile, out, &why)) << why;
    EXPECT_EQ(readBytes(outside), bytesOf("keep"));
    EXPECT_FALSE(fs::is_symlink(out / "ok.png"));
    fs::remove(outside);
    // A set, because a directory is listed in no fixed order. Slashes became underscores, the
    // names "..", "." and "" became Attachment, Attachment 2 and Attachment 3, and the repeated
    // ok.png got a number before its extension. The attached TXT.rtf gives way to the note's own
    // text and lands in "TXT 2.rtf".
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"TXT.rtf", ".._escape.png", "_abs.png", "Attachment", "Attachment 2",
                                     "Attachment 3", "a_b", "ok.png", "ok 2.png", "TXT 2.rtf"}));
    EXPECT_EQ(readBytes(out / "TXT.rtf"), bytesOf("{\\rtf1 x}"));
    // This is where "../escape.png" would have landed had its name been joined to the folder
    // unchanged.
    EXPECT_FALSE(fs::exists(out.parent_path() / "escape.png"));
    fs::remove_all(out);
}

TEST(RtfdPackage, SanitisedNames) {
    struct Case {
        std::string in, out;
    };
    // The slashes, the zero byte and the tab each turn into one underscore, and each of the two
    // bytes that aren't valid UTF-8 into U+FFFD, three bytes long. "a\0b" needs its length passed
    // because a plain literal would end at the zero byte. A name of 300 letters is cut to 255.
    const Case cases[] = {
        {"pic.png", "pic.png"},
        {"logo@1x copy.png", "logo@1x copy.png"},
        {"", "Attachment"},
        {".", "Attachment"},
        {"..", "Attachment"},
        {"a/b/c", "a_b_c"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there", "tab_here"},
        {"\xff\xfe.png", "\xef\xbf\xbd\xef\xbf\xbd.png"},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitisedFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillet
