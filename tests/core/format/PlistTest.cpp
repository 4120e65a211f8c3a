/*
 * Tests the binary and XML property list code by building a Plist in memory, or loading one,
 * writing it out, reading it back and comparing both trees as the XML text that toXml gives.
 * Leaves are added first, then the collections that hold their Refs, and setTop names the root
 * before anything is written. Tests of the binary layout index from the end of the file, where the
 * 32-byte trailer holds the offset width at size-26, the reference width at size-25, the object
 * count at size-24, the top object at size-16 and the table offset at size-8, the last three as
 * 8-byte big-endian numbers. Malformed input comes from hand-made bytes or from a valid file with
 * a few bytes changed. The sample tests skip themselves when their files or the plistutil tool are
 * absent.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

#include "core/format/BinaryPlist.h"
#include "core/format/XmlPlist.h"

using namespace quillet::plist;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty vector rather than an error, so a wrong path shows up
// later as a failed parse.
std::vector<std::uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
// returns a value. A failed write is therefore recorded and the caller goes on with whatever text
// there is.
std::string toXml(const Plist& p) {
    std::string out, error;
    EXPECT_TRUE(writeXmlPlist(p, out, error)) << error;
    return out;
}

// A bplist assembled from raw object bytes, with 1-byte offsets and the given reference size.
std::vector<std::uint8_t> assemble(const std::vector<std::vector<std::uint8_t>>& objects,
                                   std::uint64_t top = 0, unsigned refSize = 1) {
    std::vector<std::uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        // An object's offset is the size of the output just before it is appended. The first one
        // is 8, right after the magic.
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    std::uint64_t table = out.size();
    // Only the low byte of an offset is kept, so an object is found at its true place only if it
    // starts below 256.
    for (auto off : offsets) out.push_back(static_cast<std::uint8_t>(off));
    std::uint8_t trailer[32] = {};
    // Byte 6 is the width of a table entry and byte 7 that of a reference. refSize is only
    // recorded here: the references inside the objects are raw bytes, and the caller must lay them
    // out at that width.
    trailer[6] = 1;
    trailer[7] = static_cast<std::uint8_t>(refSize);
    for (int i = 0; i < 8; ++i) {
        // The shift runs 56, 48, ... 0, so each number is stored high byte first. With two
        // objects, seven zero bytes are followed by a 2.
        trailer[8 + i] = static_cast<std::uint8_t>(objects.size() >> (56 - 8 * i));
        trailer[16 + i] = static_cast<std::uint8_t>(top >> (56 - 8 * i));
        trailer[24 + i] = static_cast<std::uint8_t>(table >> (56 - 8 * i));
    }
    out.insert(out.end(), std::begin(trailer), std::end(trailer));
    return out;
}

fs::path samplesDir() {
    return fs::path(QUILLET_SAMPLES_DIR) / "archives";
}

// Sample files that are not binary or XML property lists at all, or that Apple's reader refuses.
const std::set<std::string> kNotPlists = {
    "binary_circular_array.plist",  // length does not add up
    "binary_zero_offset_size.plist",
    "IntelliScape_English.lproj_MainMenu.nib_keyedobjects-101300.nib",  // NIBArchive
};

// Lists candidates by extension, in whatever order the directory walk yields. A missing directory
// gives an empty list, which the callers take as the sign to skip. A directory named like a sample
// isn't listed itself, but the files inside it are.
std::vector<fs::path> samplePlists() {
    std::vector<fs::path> out;
    if (!fs::is_directory(samplesDir())) return out;
    for (const auto& e : fs::recursive_directory_iterator(samplesDir())) {
        if (!e.is_regular_file()) continue;
        auto ext = e.path().extension().string();
        if (ext == ".plist" || ext == ".bplist" || ext == ".archive" || ext == ".nib" || ext == ".xml" ||
            ext == ".terminal") {
            out.push_back(e.path());
        }
    }
    return out;
}

}  // namespace

TEST(BinaryPlist, WriterFollowsApplesConventions) {
    Plist p;
    std::vector<Ref> items{
        p.addInt(0),
        p.addInt(255),
        p.addInt(256),
        p.addInt(65536),
        p.addInt(1ll << 32),
        p.addInt(-1),
        p.addUInt(std::numeric_limits<std::uint64_t>::max()),
        p.addBool(true),
        p.addReal(0.5, true),
        p.addReal(0.1),
        p.addString("plain"),
        p.addString("caf\xC3\xA9"),
        p.addUid(300),
        p.addDate(-1.5),
        p.addData(std::vector<std::uint8_t>(20, 7)),
    };
    // Fifteen items are just too many for the low four bits of the array's marker, where 0xF means
    // that the count follows as an integer object. That is why object 0 must have the marker 0xAF
    // and not a plain 0xA0 plus count.
    p.setTop(p.addArray(items));
    auto bytes = writeBinaryPlist(p);
    // Objects follow the array in pre-order, so object i+1 is items[i]: check markers and widths.
    auto markerOf = [&](std::size_t object) {
        // Finds an object as a reader would: the table offset from the last eight bytes, the entry
        // width s from the trailer, then the s-byte big-endian entry number `object`, which points
        // at the marker.
        std::size_t tableOffset = 0;
        for (int i = 0; i < 8; ++i) tableOffset = (tableOffset << 8) | bytes[bytes.size() - 8 + i];
        unsigned s = bytes[bytes.size() - 26];
        std::size_t off = 0;
        for (unsigned i = 0; i < s; ++i) off = (off << 8) | bytes[tableOffset + object * s + i];
        return bytes[off];
    };
    // The low four bits of a number's marker are the power of two of its width: 255 fits one byte
    // (0x10), 256 takes two (0x11) and 65536 four (0x12). A negative integer takes eight bytes
    // (0x13), and the largest unsigned value takes sixteen (0x14) so that it isn't read as -1.
    // Strings carry their length: 0x55 is five ASCII characters, 0x64 four UTF-16 units. A UID
    // stores its width less one, so 300 gives 0x81.
    const std::uint8_t expected[] = {0x10, 0x10, 0x11, 0x12, 0x13, 0x13, 0x14, 0x09,
                                     0x22, 0x23, 0x55, 0x64, 0x81, 0x33, 0x4F};
    ASSERT_EQ(markerOf(0), 0xAF);
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(markerOf(i + 1), expected[i]) << i;
    EXPECT_EQ(bytes[bytes.size() - 25], 1);  // R: 16 objects fit one byte

    Plist back;
    std::string error;
    ASSERT_TRUE(readBinaryPlist(bytes, back, error)) << error;
    EXPECT_EQ(toXml(back), toXml(p));
    auto kids = back.children(back.top());
    // These check what equal XML text could hide. XML has a single real element for both widths,
    // for instance, so the flag that tells 0.5 from 0.1 must be asked for directly.
    EXPECT_EQ(back.integer(kids[5]), -1);
    EXPECT_EQ(back.type(kids[6]), Type::UInt);
    EXPECT_TRUE(back.isSingle(kids[8]));
    EXPECT_FALSE(back.isSingle(kids[9]));
    EXPECT_EQ(back.string(kids[11]), "caf\xC3\xA9");
    EXPECT_EQ(back.uid(kids[12]), 300u);
}

TEST(BinaryPlist, WriterUniquesLeavesAndSizesReferences) {
    Plist p;
    std::vector<Ref> items;
    // The integers 0 to 299 all differ, so none of them may be merged, while the 300 equal strings
    // must become one object. The array still has 600 references, and reading the file back must
    // give all 600 children.
    for (int i = 0; i < 300; ++i) items.push_back(p.addInt(i));
    for (int i = 0; i < 300; ++i) items.push_back(p.addString("same"));
    p.setTop(p.addArray(items));
    auto bytes = writeBinaryPlist(p);
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | bytes[bytes.size() - 24 + i];
    EXPECT_EQ(n, 302u);                      // array, 300 ints, one shared string
    EXPECT_EQ(bytes[bytes.size() - 25], 2);  // R: 302 objects need two bytes
    Plist back;
    std::string error;
    ASSERT_TRUE(readBinaryPlist(bytes, back, error)) << error;
    EXPECT_EQ(toXml(back), toXml(p));
}

// Long data and strings are uniqued by their whole contents: the same bytes once, bytes that
// differ anywhere (the first, a middle or the last one) each on their own.
TEST(BinaryPlist, LongEqualLeavesAreWrittenOnce) {
    std::vector<std::uint8_t> body(1000);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    Plist p;
    std::vector<Ref> items;
    for (int copy = 0; copy < 3; ++copy) items.push_back(p.addData(body));
    // Changes one bit at offset 0, 517, 999 or 991 of the 1000 bytes. The positions differ, so the
    // four copies differ from the body and from each other, and a writer that compared only a part
    // of the contents would merge some of them.
    for (std::size_t at : {std::size_t{0}, std::size_t{517}, body.size() - 1, body.size() - 9}) {
        std::vector<std::uint8_t> other = body;
        other[at] ^= 1;
        items.push_back(p.addData(other));
    }
    // The first 999 bytes of the body: equal in every byte it has, so only the length tells it
    // apart.
    std::vector<std::uint8_t> shorter(body.begin(), body.end() - 1);
    items.push_back(p.addData(shorter));
    const std::string text(300, 'x');
    items.push_back(p.addString(text));
    items.push_back(p.addString(text));
    p.setTop(p.addArray(items));
    auto bytes = writeBinaryPlist(p);
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | bytes[bytes.size() - 24 + i];
    EXPECT_EQ(n, 1u + 1u + 4u + 1u + 1u);  // array, the body, four changed ones, the shorter, the text
    Plist back;
    std::string error;
    ASSERT_TRUE(readBinaryPlist(bytes, back, error)) << error;
    EXPECT_EQ(toXml(back), toXml(p));
}

// A file just written is checked by a pass over its object table: the intact one passes, and
// any damage to its length, trailer, table, markers or references is found.
TEST(BinaryPlist, TheCheckOfAWrittenFileFindsWhatIsNotWhole) {
    Plist p;
    // A dictionary's contents are passed as one flat list in which each key is followed by its
    // value.
    std::vector<Ref> kv{p.addString("key"), p.addInt(-5), p.addString("kÃ©y"), p.addReal(1.5, true)};
    std::vector<Ref> items{p.addInt(1ll << 40),
                           p.addUInt(std::numeric_limits<std::uint64_t>::max()),
                           p.addBool(false),
                           p.addNull(),
                           p.addReal(0.1),
                           p.addDate(3),
                           p.addUid(70000),
                           p.addString(std::string(40, 'a')),
                           p.addString("cafÃ© and more than fifteen units"),
                           p.addData(std::vector<std::uint8_t>(300, 9)),
                           p.addDict(kv)};
    std::vector<Ref> many;
    for (int i = 0; i < 20; ++i) many.push_back(p.addInt(i));
    items.push_back(p.addArray(many));
    p.setTop(p.addArray(items));
    // The 37 objects fit one-byte references. The top array has 12 children, so it takes bytes 8
    // to 20: the marker 0xAC, then one reference per child. Some of the damages below rely on this
    // layout.
    const std::vector<std::uint8_t> bytes = writeBinaryPlist(p);
    std::string why;
    ASSERT_TRUE(checkWrittenBinaryPlist(bytes, why)) << why;

    const std::size_t size = bytes.size();
    auto tableOffset = [&] {
        std::size_t t = 0;
        for (int i = 0; i < 8; ++i) t = (t << 8) | bytes[size - 8 + i];
        return t;
    };
    const std::size_t table = tableOffset();
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Each entry breaks one thing. size-17 is the low byte of the object count and size-9 that of
    // the top index. The moved offset is the low byte of the third table entry, object 2, which
    // then points one byte past its marker. Byte 10 is the top array's second reference, and 0xFF
    // is far above the last index, 36.
    const Damage damages[] = {
        {"cut short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
        {"a byte more", [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"not a property list", [](std::vector<std::uint8_t>& b) { b[0] = 'x'; }},
        {"one object more in the trailer", [&](std::vector<std::uint8_t>& b) { ++b[size - 17]; }},
        {"top out of range", [&](std::vector<std::uint8_t>& b) { b[size - 9] = 0xFF; }},
        {"an unknown marker",
         [&](std::vector<std::uint8_t>& b) {
             // Entry 1 of the table starts one entry width after the table does. It leads to the
             // first item, the integer 1 << 40, whose marker 0x13 is overwritten.
             const unsigned width = b[size - 26];
             std::size_t second = 0;  // where object 1 starts
             for (unsigned i = 0; i < width; ++i) second = (second << 8) | b[table + width + i];
             b[second] = 0x70;
         }},
        {"an offset moved", [&](std::vector<std::uint8_t>& b) { ++b[table + 3 * b[size - 26] - 1]; }},
        {"a reference out of range", [](std::vector<std::uint8_t>& b) { b[10] = 0xFF; }},
        {"a length that runs on",
         [&](std::vector<std::uint8_t>& b) {
             // The 40-letter string: marker 0x5F, then its count as a one-byte integer.
             for (std::size_t i = 8; i + 2 < table; ++i)
                 if (b[i] == 0x5F && b[i + 1] == 0x10 && b[i + 2] == 40) {
                     b[i + 2] = 41;
                     break;
                 }
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Every damage starts from a fresh copy, so a refusal is due to that damage alone.
        std::vector<std::uint8_t> damaged = bytes;
        d.apply(damaged);
        // Guards the test itself: if the search for the string found nothing, the bytes would be
        // intact and the check would be right to accept them.
        ASSERT_NE(damaged, bytes);
        EXPECT_FALSE(checkWrittenBinaryPlist(damaged, why));
    }
}

// The check of a large file says which bytes it is done with as it goes: the objects from the
// start and the offset table from its start, each in order and without gaps, never past where
// it is reading.
TEST(BinaryPlist, CheckOfAWrittenFileLetsGoOfWhatItPassed) {
    Plist p;
    std::vector<Ref> items;
    for (int i = 0; i < 30; ++i) {
        // Each megabyte has its own fill byte. With equal contents the blocks would be written
        // once, and the file would be too small to show progress.
        items.push_back(p.addData(std::vector<std::uint8_t>(1u << 20, static_cast<std::uint8_t>(i))));
        items.push_back(p.addInt(i));
    }
    p.setTop(p.addArray(items));
    const std::vector<std::uint8_t> bytes = writeBinaryPlist(p);
    std::size_t table = 0;
    for (int i = 0; i < 8; ++i) table = (table << 8) | bytes[bytes.size() - 8 + i];
    std::size_t objectsUpTo = 0, tableUpTo = table, calls = 0;
    bool inOrder = true;
    std::string why;
    ASSERT_TRUE(checkWrittenBinaryPlist(bytes, why, [&](std::span<const std::uint8_t> passed) {
        // The offset comes from pointer subtraction, which is valid only because the spans handed
        // back point into `bytes` itself and not into a copy.
        const auto from = static_cast<std::size_t>(passed.data() - bytes.data());
        // Objects and table are passed in two independent runs, so each has its own mark of how
        // far it got. The start of a span decides which run it belongs to.
        std::size_t& upTo = from < table ? objectsUpTo : tableUpTo;
        // A span must begin exactly where the last one of its run ended, which rules out gaps,
        // overlaps and going back. An object span may not reach into the table. Once false, the
        // flag stays false.
        inOrder = inOrder && from == upTo && from + passed.size() <= (from < table ? table : bytes.size());
        upTo = from + passed.size();
        ++calls;
    })) << why;
    EXPECT_TRUE(inOrder);
    // A check that reported everything in one go at the end would also be in order, so a minimum
    // number of calls is required as well.
    EXPECT_GE(calls, 6u);
    EXPECT_GT(objectsUpTo, table / 2);
    EXPECT_GT(tableUpTo, table);
}

TEST(BinaryPlist, ReaderRefusesMalformedFiles) {
    using O = std::vector<std::uint8_t>;
    // An array holding the integer 5. The array is at byte 8, the integer at 10, the two-entry
    // table at 12 and the trailer at 14, 46 bytes in all.
    auto valid = assemble({O{0xA1, 1}, O{0x10, 5}});
    {
        Plist p;
        std::string e;
        // The base file must be readable, or the cases made from it would be refused for a reason
        // other than the one they name.
        ASSERT_TRUE(readBinaryPlist(valid, p, e)) << e;
    }
    auto trailerPatched = [&](std::size_t at, std::uint8_t v) {
        auto b = valid;
        // `at` counts from the start of the trailer: 6 is the offset width, 7 the reference width
        // and 23 the low byte of the top index. A top of 2 is the first invalid one, as the two
        // objects are 0 and 1.
        b[b.size() - 32 + at] = v;
        return b;
    };
    std::vector<O> deep;
    for (int i = 0; i < 600; ++i) deep.push_back(O{0xA1, static_cast<std::uint8_t>(i + 1)});
    deep.push_back(O{0x08});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"too short", O(valid.begin(), valid.begin() + 30)},
        {"bad magic",
         [&] {
             auto b = valid;
             b[0] = 'x';
             return b;
         }()},
        {"length mismatch",
         [&] {
             auto b = valid;
             // The extra byte moves the table and trailer along, while the trailer still gives the
             // old table offset, so the parts no longer add up to the file's length.
             b.insert(b.begin() + 10, 0);
             return b;
         }()},
        {"offset size 0", trailerPatched(6, 0)},
        {"reference size 0", trailerPatched(7, 0)},
        {"top out of range", trailerPatched(23, 2)},
        {"offset out of range",
         [&] {
             auto b = valid;
             // 34 is the trailer plus the two table entries, so this is the entry of object 0. 200
             // lies beyond the 46 bytes of the file; the 3 used in the next case lies within the
             // eight-byte magic.
             b[b.size() - 34] = 200;
             return b;
         }()},
        {"offset inside header",
         [&] {
             auto b = valid;
             b[b.size() - 34] = 3;
             return b;
         }()},
        {"reference out of range", assemble({O{0xA1, 7}, O{0x10, 5}})},
        {"reference cycle", assemble({O{0xA1, 1}, O{0xA1, 0}})},
        {"array holding itself", assemble({O{0xA1, 0}})},
        {"too deep", assemble(deep, 0, 2)},
        {"collection as dict key", assemble({O{0xD1, 1, 2}, O{0xA0}, O{0x10, 1}})},
        {"integer as dict key", assemble({O{0xD1, 1, 2}, O{0x10, 1}, O{0x10, 1}})},
        {"32-byte integer", assemble({O(33, 0x15)})},
        {"2-byte real", assemble({O{0x21, 0, 0}})},
        {"fill byte", assemble({O{0x0F}})},
        {"unused type", assemble({O{0x70}})},
        {"string past end", assemble({O{0x5F, 0x10, 0x40, 'a'}})},
        {"huge count", assemble({O{0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"negative count", assemble({O{0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
    };
    for (const auto& c : cases) {
        Plist p;
        std::string error;
        EXPECT_FALSE(readBinaryPlist(c.bytes, p, error)) << c.what;
        // A refusal must also give a reason, since callers print `error`.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(BinaryPlist, ReaderHandlesSharedAndOddObjects) {
    using O = std::vector<std::uint8_t>;
    // Two table entries name one array; the array is parsed once and shared.
    auto shared = assemble({O{0xA2, 1, 2}, O{0xA1, 3}, O{0xA1, 3}, O{0x5F, 0x10, 0x02, 0xE9, 'x'}});
    // The start of the four-entry table, which holds 8, 11, 13 and 15. Copying entry 1 over entry
    // 2 makes both 11, so objects 1 and 2 are the same bytes, and the top array's two children
    // must come back as the same Ref.
    auto off = shared.size() - 32 - 4;
    shared[off + 2] = shared[off + 1];
    Plist p;
    std::string error;
    ASSERT_TRUE(readBinaryPlist(shared, p, error)) << error;
    auto kids = p.children(p.top());
    EXPECT_EQ(kids[0], kids[1]);
    // A one-byte string's high bytes read as ISO-8859-1.
    EXPECT_EQ(p.string(p.children(kids[0])[0]), "\xC3\xA9x");

    // A DAG is not a cycle; unpaired surrogates become U+FFFD; a 16-byte -1.
    O minusOne{0x14};
    // The marker 0x14 announces 2^4 = 16 bytes. All of them 0xFF is -1 in two's complement, which
    // has to come out as a plain signed integer although it is stored at the width used for large
    // unsigned ones.
    for (int i = 0; i < 16; ++i) minusOne.push_back(0xFF);
    // The array names object 1 twice, which must not be mistaken for a cycle. Object 1 is a string
    // of one UTF-16 unit, 0xD800, a high surrogate with no partner.
    auto dag = assemble({O{0xA3, 1, 1, 2}, O{0x61, 0xD8, 0x00}, minusOne});
    ASSERT_TRUE(readBinaryPlist(dag, p, error)) << error;
    // The second read went into the same Plist, so the children are fetched again from the new
    // top.
    kids = p.children(p.top());
    EXPECT_EQ(p.string(kids[0]), "\xEF\xBF\xBD");
    EXPECT_EQ(p.integer(kids[2]), -1);
}

TEST(XmlPlist, ReadsWhatItWritesAndUids) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>a &amp; b</key><string>x &lt;&#233;&#x1F600;<![CDATA[<raw>]]></string>
	<key>n</key><integer>-9223372036854775808</integer>
	<key>u</key><integer>18446744073709551615</integer>
	<key>h</key><integer>0x10</integer>
	<key>r</key><real>-infinity</real>
	<key>d</key><date>2004-10-26T10:33:33Z</date>
	<key>b</key><data> PGJp
bmFyeT4= </data>
	<key>t</key><true/>
	<key>uid</key><dict><key>CF$UID</key><integer>7</integer></dict>
	<key>e</key><array/>
	<!-- a comment -->
	<key>s</key><string/>
</dict>
</plist>
)";
    Plist p;
    std::string error;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(xml), std::strlen(xml));
    ASSERT_TRUE(readPropertyList(bytes, p, error)) << error;
    Ref top = p.top();
    // Plain text, a named entity, a decimal and a hexadecimal character reference and a CDATA
    // section must join into one string, and the escaped key must be found by its unescaped name.
    EXPECT_EQ(p.string(p.find(top, "a & b")), "x <\xC3\xA9\xF0\x9F\x98\x80<raw>");
    EXPECT_EQ(p.integer(p.find(top, "n")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(p.unsignedInteger(p.find(top, "u")), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(p.integer(p.find(top, "h")), 16);
    // Dates are seconds since 2001-01-01 UTC. To 2004-10-26 that is 1394 days, or 120441600 s, and
    // 10:33:33 adds 38013 s.
    EXPECT_EQ(p.real(p.find(top, "d")), 120479613.0);
    auto data = p.data(p.find(top, "b"));
    // The base64 text is broken by a space and a line end, which the decoder must skip.
    EXPECT_EQ(std::string(data.begin(), data.end()), "<binary>");
    // A dictionary whose only key is CF$UID stands for a UID in XML, so it must not stay a
    // dictionary.
    EXPECT_EQ(p.type(p.find(top, "uid")), Type::Uid);
    EXPECT_EQ(p.uid(p.find(top, "uid")), 7u);

    // XML -> binary -> XML is stable.
    auto bin = writeBinaryPlist(p);
    Plist again;
    ASSERT_TRUE(readBinaryPlist(bin, again, error)) << error;
    std::string x1 = toXml(p), x2 = toXml(again);
    EXPECT_EQ(x1, x2);
    Plist third;
    ASSERT_TRUE(readXmlPlist({reinterpret_cast<const std::uint8_t*>(x1.data()), x1.size()}, third, error))
        << error;
    EXPECT_EQ(toXml(third), x1);

    // In order: no input, a key without a value, a wrong closing tag, a letter after the digits,
    // an unknown element, an unknown entity, text that isn't base64, month 13, text without
    // markup, a lone byte order mark and only white space.
    for (const char* bad :
         {"", "<plist><dict><key>a</key></dict></plist>", "<plist><string>x</plist>",
          "<plist><integer>12z</integer></plist>", "<plist><foo/></plist>",
          "<plist><string>&bogus;</string></plist>", "<plist><data>!!</data></plist>",
          "<plist><date>2004-13-01T00:00:00Z</date></plist>", "hello", "\xEF\xBB\xBF", " \n"}) {
        EXPECT_FALSE(
            readPropertyList({reinterpret_cast<const std::uint8_t*>(bad), std::strlen(bad)}, p, error))
            << bad;
    }
}

TEST(BinaryPlist, SamplesParseAndRoundTrip) {
    auto files = samplePlists();
    if (files.empty()) GTEST_SKIP() << "samples not present";
    int parsed = 0;
    for (const auto& f : files) {
        auto bytes = readFile(f);
        Plist p;
        std::string error;
        bool ok = readPropertyList(bytes, p, error);
        // Matched by file name alone, whatever the folder. These files must be refused, so a
        // reader that became too lenient fails here too.
        if (kNotPlists.count(f.filename().string())) {
            EXPECT_FALSE(ok) << f;
            continue;
        }
        ASSERT_TRUE(ok) << f << ": " << error;
        ++parsed;
        Plist back;
        // XML samples also go through the binary writer here, so they test it just as the binary
        // ones do.
        ASSERT_TRUE(readBinaryPlist(writeBinaryPlist(p), back, error)) << f << ": " << error;
        EXPECT_EQ(toXml(back), toXml(p)) << f;
    }
    // Keeps the test from passing on a nearly empty samples folder.
    EXPECT_GT(parsed, 100);
}

TEST(XmlPlist, OutputMatchesPlistutil) {
    if (std::system("command -v plistutil >/dev/null 2>&1") != 0) GTEST_SKIP() << "plistutil not installed";
    auto files = samplePlists();
    if (files.empty()) GTEST_SKIP() << "samples not present";
    // plistutil copies high bytes of one-byte strings through unchanged, where Apple (and we) read
    // them as ISO-8859-1.
    const std::set<std::string> latin1 = {"iTunes-small.bplist", "sample1.bplist"};
    // The process id keeps test runs going on at the same time from overwriting each other's
    // output.
    auto tmp = fs::temp_directory_path() / ("quillet_plistutil_" + std::to_string(::getpid()) + ".xml");
    int compared = 0;
    for (const auto& f : files) {
        if (kNotPlists.count(f.filename().string()) || latin1.count(f.filename().string())) continue;
        auto bytes = readFile(f);
        // XML samples are passed over: only the binary ones are converted and compared.
        if (!isBinaryPlist(bytes)) continue;
        Plist p;
        std::string error, ours;
        ASSERT_TRUE(readBinaryPlist(bytes, p, error)) << f << ": " << error;
        ASSERT_TRUE(writeXmlPlist(p, ours, error)) << f << ": " << error;
        std::string cmd =
            "plistutil -i '" + f.string() + "' -f xml -o '" + tmp.string() + "' >/dev/null 2>&1";
        // The same output file serves every sample. Without a successful exit it could still hold
        // the text of the sample before.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << f;
        auto theirs = readFile(tmp);
        std::string expected(theirs.begin(), theirs.end());
        // Given both ends, mismatch stops at the end of the shorter text. If one is just the start
        // of the other, the place reported is that end, and the full comparison below still fails.
        auto diff = std::mismatch(ours.begin(), ours.end(), expected.begin(), expected.end());
        EXPECT_TRUE(ours == expected)
            << f << ": first difference at byte " << (diff.first - ours.begin()) << ": "
            << std::string(diff.first, std::min(diff.first + 60, ours.end()));
        ++compared;
    }
    fs::remove(tmp);
    EXPECT_GT(compared, 50);
}

TEST(XmlPlist, MalformedUtf8BecomesReplacementCharacters) {
    // ED A0 80 is a surrogate encoded as UTF-8, which is ill-formed, and C3 is a lead byte with no
    // second byte. The literal is split before the b because b is a hex digit and would become
    // part of the \x80 escape.
    const std::string xml =
        "<plist><array><string>a\xED\xA0\x80"
        "b\xC3</string><string>\xF0\x9F\x98\x80</string></array></plist>";
    Plist p;
    std::string error;
    ASSERT_TRUE(readXmlPlist({reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()}, p, error))
        << error;
    auto kids = p.children(p.top());
    // Each of the three bytes ED A0 80 becomes its own U+FFFD. The cut-off C3 gives one more and
    // must not swallow the < of the closing tag behind it.
    EXPECT_EQ(p.string(kids[0]),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(p.string(kids[1]), "\xF0\x9F\x98\x80");
    auto bin = writeBinaryPlist(p);
    Plist back;
    ASSERT_TRUE(readBinaryPlist(bin, back, error)) << error;
    // Writing what was read back must give the same bytes, so the object order and the widths
    // chosen depend only on the content.
    EXPECT_EQ(writeBinaryPlist(back), bin);
    // This character lies beyond 16 bits, so the binary form holds it as the surrogate pair D83D
    // DE00. Unlike a lone surrogate, the pair must be joined again.
    EXPECT_EQ(back.string(back.children(back.top())[1]), "\xF0\x9F\x98\x80");
}
