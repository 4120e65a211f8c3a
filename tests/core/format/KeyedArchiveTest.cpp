/*
 * Checks that value graphs survive being written as keyed archives and read back, and that damaged
 * or foreign input is refused with a reason. Hand-built graphs and sample files go through
 * encodeKeyedArchive and decodeKeyedArchive, and GraphCompare then walks both graphs in step to
 * find the first difference. Other tests look one level lower, at the property list itself, to
 * check the object table or to build broken archives object by object. Colours and attributed
 * strings are also decoded from their archived form. Tests that need the sample directory skip, or
 * stop early, when it is absent.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/format/BinaryPlist.h"
#include "core/format/KeyedArchive.h"
#include "core/format/XmlPlist.h"
#include "tests/core/format/ArchiveBytesFixture.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as no bytes at all, so the failure shows up in the decoding
// that follows, not here.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path samplesDir() {
    return fs::path(QUILLET_SAMPLES_DIR) / "archives";
}

// Structural equality of two decoded graphs: kinds, mutability, real widths, archived objects by
// content, and sharing (an object shared in one graph is shared in the other).
class GraphCompare {
  public:
    // Walks both graphs together and stops at the first difference. Objects seen before are walked
    // again, not skipped, so a cycle would never end; both graphs must be acyclic. The decoder
    // refuses cycles, and the graphs built by hand here have none.
    bool same(const Value& a, const Value& b) {
        if (a.kind() != b.kind()) return fail("kind differs");
        switch (a.kind()) {
            case Value::Kind::List: {
                auto la = a.asList(), lb = b.asList();
                if (!pair(la.get(), lb.get())) return fail("sharing differs");
                if (la->isMutable != lb->isMutable || la->items.size() != lb->items.size())
                    return fail("list");
                for (std::size_t i = 0; i < la->items.size(); ++i) {
                    if (!same(la->items[i], lb->items[i])) return false;
                }
                return true;
            }
            case Value::Kind::Map: {
                auto ma = a.asMap(), mb = b.asMap();
                if (!pair(ma.get(), mb.get())) return fail("sharing differs");
                if (ma->isMutable() != mb->isMutable() || ma->size() != mb->size()) return fail("map");
                for (std::size_t i = 0; i < ma->size(); ++i) {
                    // With equal sizes, finding each key of the first map in the second leaves no
                    // room for extra ones; the order of the entries is not compared.
                    const auto& ea = ma->entries()[i];
                    const Value* vb = mb->find(ea.first);
                    if (!vb) return fail("missing key " + ea.first);
                    if (!same(ea.second, *vb)) return false;
                }
                return true;
            }
            case Value::Kind::Object: {
                auto oa = a.asObject(), ob = b.asObject();
                if (!pair(oa.get(), ob.get())) return fail("sharing differs");
                if (oa->classes != ob->classes || oa->classHints != ob->classHints ||
                    oa->fields.size() != ob->fields.size()) {
                    return fail("object " + oa->className());
                }
                for (const auto& fa : oa->fields) {
                    const auto* fb = ob->field(fa.key);
                    if (!fb || fb->isInline != fa.isInline) return fail("field " + fa.key);
                    if (!same(fa.value, fb->value)) return false;
                }
                return true;
            }
            default:
                if (!(a == b)) return fail("leaf differs");
                return true;
        }
    }
    std::string why;

  private:
    // Ties an object of the first graph to the object met at the same place in the second, and
    // fails when it turns up again beside another one. For lists [x, x] and [y, z], x is tied to
    // y, so the second place fails.
    bool pair(const void* a, const void* b) {
        auto [it, inserted] = seen_.emplace(a, b);
        return inserted || it->second == b;
    }
    bool fail(std::string w) {
        if (why.empty()) why = std::move(w);
        return false;
    }
    std::map<const void*, const void*> seen_;
};

bool sameGraph(const Value& a, const Value& b, std::string* why = nullptr) {
    GraphCompare c;
    bool ok = c.same(a, b);
    if (why) *why = c.why;
    return ok;
}

std::vector<fs::path> sampleArchives() {
    std::vector<fs::path> out;
    if (!fs::is_directory(samplesDir())) return out;
    for (const auto& e : fs::recursive_directory_iterator(samplesDir())) {
        // rfind with position 0 matches only at the start, so this leaves out names that begin
        // with typedstream, along with files whose extension is .terminal.
        if (e.is_regular_file() && e.path().filename().string().rfind("typedstream", 0) != 0 &&
            e.path().extension() != ".terminal") {
            out.push_back(e.path());
        }
    }
    return out;
}

}  // namespace

TEST(KeyedArchive, EveryValueKindSurvivesARoundTrip) {
    auto shared = Record::make();
    shared->set("cat_category", Value::string("Work"));
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    root->set("flag", Value::boolean(true));
    root->set("one", Value::integer(1));
    // The largest 64-bit unsigned value, 2^64 - 1, does not fit a signed integer, so it fails if
    // the archive narrows it.
    root->set("big", Value::unsignedInteger(18446744073709551615ull));
    root->set("neg", Value::integer(-5));
    // 0.25 is exact in single precision, so the width is checked without rounding; 0.1 would
    // change if it were narrowed to a float.
    root->set("single", Value::real(0.25, true));
    root->set("double", Value::real(0.1));
    root->set("when", Value::date(123456.75));
    root->set("body", Value::data(Bytes{1, 2, 3}, true));
    root->set("blob", Value::data(Bytes{4, 5}));
    root->set("name", Value::string("caf\xC3\xA9"));
    root->set("mname", Value::string("Mutable", true));
    root->set("frame", Value::rect(Rect{10, 20.5, 300, 400}));
    root->set("list", Value::list(ValueList::make({Value::map(shared), Value::map(shared)}, true)));
    root->set("fixed", Value::list(ValueList::make({Value::integer(1)}, false)));
    root->set("dict", Value::map(Record::make(false)));
    root->set("colour", Value::object(archivedObjectFromColor(Color{1, 0.5, 0, 1})));
    root->set("link", Value::strongReference(shared));

    Bytes bytes = encodeKeyedArchive(Value::map(root));
    Value back;
    std::string error;
    ASSERT_TRUE(decodeKeyedArchive(bytes, back, error)) << error;
    auto m = back.asMap();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isMutable());
    EXPECT_FALSE(m->contains("link"));  // run-time references are never written
    // The reference was left out of the archive, so it leaves the original too; otherwise the two
    // maps would differ in size.
    root->remove("link");
    std::string why;
    EXPECT_TRUE(sameGraph(Value::map(root), back, &why)) << why;
    EXPECT_EQ(m->get("flag").kind(), Value::Kind::Bool);
    EXPECT_EQ(m->get("one").kind(), Value::Kind::Int);
    EXPECT_TRUE(m->get("single").isSingle());
    EXPECT_FALSE(m->get("double").isSingle());
    auto list = m->get("list").asList();
    EXPECT_EQ(list->items[0].asMap(), list->items[1].asMap());  // one record, decoded once
    auto colour = colorFromArchivedObject(*m->get("colour").asObject());
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, (Color{1, 0.5, 0, 1}));

    // The archive's layout is what the macOS unarchiver expects.
    plist::Plist p;
    ASSERT_TRUE(plist::readBinaryPlist(bytes, p, error)) << error;
    auto top = p.top();
    EXPECT_TRUE(p.isString(p.find(top, "$archiver"), "NSKeyedArchiver"));
    EXPECT_EQ(p.integer(p.find(top, "$version")), 100000);
    // Object 0 is the $null placeholder, so the root is the first real object, with UID 1.
    EXPECT_EQ(p.uid(p.find(p.find(top, "$top"), "root")), 1u);
    auto objects = p.children(p.find(top, "$objects"));
    EXPECT_TRUE(p.isString(objects[0], "$null"));
    std::map<std::string, std::vector<std::string>> chains;
    std::map<std::string, int> classCount;
    // Class descriptions are recognised by their $classname. Each one is counted by name, and its
    // $classes chain is kept in order, from the class itself up to NSObject.
    for (auto o : objects) {
        auto name = p.find(o, "$classname");
        if (name == plist::kNoRef) continue;
        ++classCount[std::string(p.string(name))];
        for (auto c : p.children(p.find(o, "$classes")))
            chains[std::string(p.string(name))].emplace_back(p.string(c));
    }
    // Objects of one class share one description, however many of them there are; a second copy
    // would make the count 2.
    for (auto& [name, n] : classCount) EXPECT_EQ(n, 1) << name;
    EXPECT_EQ(chains["NSMutableDictionary"],
              (std::vector<std::string>{"NSMutableDictionary", "NSDictionary", "NSObject"}));
    EXPECT_EQ(chains["NSMutableData"], (std::vector<std::string>{"NSMutableData", "NSData", "NSObject"}));
    EXPECT_EQ(chains["NSMutableString"],
              (std::vector<std::string>{"NSMutableString", "NSString", "NSObject"}));
    EXPECT_EQ(chains["NSValue"], (std::vector<std::string>{"NSValue", "NSObject"}));
    EXPECT_EQ(chains["NSColor"], (std::vector<std::string>{"NSColor", "NSObject"}));
    EXPECT_EQ(chains["NSDate"], (std::vector<std::string>{"NSDate", "NSObject"}));

    // An independent reader accepts what we write.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0) {
        auto path = fs::temp_directory_path() / ("quillet_archive_" + std::to_string(::getpid()) + ".plist");
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before Python opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The script sits in double quotes for the shell, where a bare $ would start a variable;
        // the backslash before it keeps names such as $objects intact. A failed assert makes
        // Python exit with a nonzero status.
        std::string cmd =
            "python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
            "o=d['\\$objects']; assert d['\\$archiver']=='NSKeyedArchiver' and o[0]=='\\$null'; "
            "r=o[d['\\$top']['root'].data]; assert 'NS.keys' in r\" '" +
            path.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        fs::remove(path);
    }
}

TEST(KeyedArchive, RefusesBrokenArchives) {
    using plist::Plist;
    using plist::Ref;
    // Builds {$archiver, $version, $top: {root: UID 1}, $objects: ...} with the given objects.
    auto build = [](auto fill, std::int64_t version = 100000) {
        Plist p;
        // $null takes index 0, so what fill appends gets UIDs from 1 upwards, and its first object
        // is the root named in $top.
        std::vector<Ref> objects{p.addString("$null")};
        fill(p, objects);
        Ref objs = p.addArray(objects);
        Ref top = p.addDict(std::vector<Ref>{p.addString("root"), p.addUid(1)});
        p.setTop(p.addDict(std::vector<Ref>{p.addString("$archiver"), p.addString("NSKeyedArchiver"),
                                            p.addString("$version"), p.addInt(version), p.addString("$top"),
                                            top, p.addString("$objects"), objs}));
        return plist::writeBinaryPlist(p);
    };
    auto arrayClass = [](Plist& p) {
        return p.addDict(std::vector<Ref>{p.addString("$classname"), p.addString("NSArray"),
                                          p.addString("$classes"),
                                          p.addArray(std::vector<Ref>{p.addString("NSArray")})});
    };
    // uids are the UIDs of the elements and cls that of the class description, both as positions
    // in $objects. They need not exist yet, which lets a case point forwards, at itself or
    // nowhere.
    auto arrayOf = [](Plist& p, std::vector<std::uint64_t> uids, std::uint64_t cls) {
        std::vector<Ref> refs;
        for (auto u : uids) refs.push_back(p.addUid(u));
        return p.addDict(std::vector<Ref>{p.addString("NS.objects"), p.addArray(refs), p.addString("$class"),
                                          p.addUid(cls)});
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"garbage", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"cycle", build([&](Plist& p, std::vector<Ref>& o) {
             o.push_back(arrayOf(p, {2}, 3));
             o.push_back(arrayOf(p, {1}, 3));
             o.push_back(arrayClass(p));
         })},
        {"self reference", build([&](Plist& p, std::vector<Ref>& o) {
             o.push_back(arrayOf(p, {1}, 2));
             o.push_back(arrayClass(p));
         })},
        {"uid out of range", build([&](Plist& p, std::vector<Ref>& o) {
             o.push_back(arrayOf(p, {9}, 2));
             o.push_back(arrayClass(p));
         })},
        {"no root object", build([](Plist&, std::vector<Ref>&) {})},
        {"wrong version", build([](Plist& p, std::vector<Ref>& o) { o.push_back(p.addInt(1)); }, 99)},
        {"class is not a class", build([&](Plist& p, std::vector<Ref>& o) {
             o.push_back(arrayOf(p, {}, 2));
             o.push_back(p.addString("NSArray"));
         })},
        {"too deep", build([&](Plist& p, std::vector<Ref>& o) {
             // Object i holds object i + 1, so 1 to 400 nest inside one another without a cycle,
             // and the class description follows them at 401.
             for (std::uint64_t i = 1; i <= 400; ++i) o.push_back(arrayOf(p, {i + 1}, 401));
             o.push_back(arrayClass(p));
         })},
    };
    for (const auto& c : cases) {
        Value v;
        std::string error;
        EXPECT_FALSE(decodeKeyedArchive(c.bytes, v, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(KeyedArchive, MacSamplesDecodeOrFailCleanly) {
    auto files = sampleArchives();
    if (files.empty()) GTEST_SKIP() << "samples not present";
    // Files that are no keyed archive with a root object, or are broken on purpose.
    auto expectedFailure = [](const std::string& name) {
        // Prefixes are tested with rfind at 0, the other fragments anywhere in the name. Searching
        // for ircularReference without its first letter also catches a capital C, which the search
        // for circular misses.
        return name.rfind("invalid_", 0) == 0 || name.rfind("no_", 0) == 0 ||
               name.rfind("missing_", 0) == 0 || name.find("circular") != std::string::npos ||
               name.find("ircularReference") != std::string::npos ||
               name.find("101300") != std::string::npos || name.find("keyedobjects") != std::string::npos ||
               name == "binary_zero_offset_size.plist" || name == "binary_circular_array.plist";
    };
    int decoded = 0;
    for (const auto& f : files) {
        auto bytes = readFile(f);
        // Read the plain property list first, to tell files that are no archive from archives that
        // fail. The order of the conditions matters: the top value is looked at only after the
        // reading has succeeded.
        plist::Plist p;
        std::string error;
        if (!plist::readPropertyList(bytes, p, error) || p.type(p.top()) != plist::Type::Dict ||
            p.find(p.top(), "$archiver") == plist::kNoRef) {
            // Not an archive at all: refused with a reason.
            Value v;
            EXPECT_FALSE(decodeKeyedArchive(bytes, v, error)) << f;
            EXPECT_FALSE(error.empty());
            continue;
        }
        std::string name = f.filename().string();
        Value root;
        bool ok = decodeKeyedArchive(bytes, root, error);
        // This archive keeps its object under foundItems, not root, so the result of the second
        // call replaces the first.
        if (name == "binary_NSKeyedArchiver.plist")
            ok = decodeKeyedArchiveTop(bytes, "foundItems", root, error);
        if (expectedFailure(name)) {
            EXPECT_FALSE(ok) << f;
            EXPECT_FALSE(error.empty()) << f;
            // Interface files keep their objects under another top key, in a graph full of cycles.
            if (name.find("keyedobjects") != std::string::npos) {
                EXPECT_FALSE(decodeKeyedArchiveTop(bytes, "IB.objectdata", root, error)) << f;
                EXPECT_NE(error.find("cycle"), std::string::npos) << f << ": " << error;
            }
            continue;
        }
        ASSERT_TRUE(ok) << f << ": " << error;
        ++decoded;
        Value again;
        // The rewritten bytes are not compared with the sample, whose writer may lay out its
        // objects differently; what must survive is the graph.
        ASSERT_TRUE(decodeKeyedArchive(encodeKeyedArchive(root), again, error)) << f << ": " << error;
        std::string why;
        EXPECT_TRUE(sameGraph(root, again, &why)) << f << ": " << why;
    }
    EXPECT_GT(decoded, 80);
}

TEST(KeyedArchive, ColoursFromMacArchives) {
    auto dir = samplesDir();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "samples not present";
    auto colourOf = [](const fs::path& f) -> std::optional<Color> {
        Value v;
        std::string error;
        if (!decodeKeyedArchive(readFile(f), v, error) || !v.asObject()) return std::nullopt;
        return colorFromArchivedObject(*v.asObject());
    };
    // Every Terminal colour decodes; the Solarized background is base03 (#002b36) in sRGB.
    for (const auto& e : fs::directory_iterator(dir / "solarized-terminal")) {
        auto name = e.path().filename().string();
        if (e.path().extension() != ".bplist" || name == "Font.bplist") continue;
        EXPECT_TRUE(colourOf(e.path())) << name;
    }
    auto bg = colourOf(dir / "solarized-terminal" / "BackgroundColor.bplist");
    ASSERT_TRUE(bg);
    // base03 is 0, 43 and 54 out of 255, about 0, 0.169 and 0.212. The tolerance of 0.01 is
    // roughly two and a half steps of 255.
    EXPECT_NEAR(bg->r, 0x00 / 255.0, 0.01);
    EXPECT_NEAR(bg->g, 0x2b / 255.0, 0.01);
    EXPECT_NEAR(bg->b, 0x36 / 255.0, 0.01);
    for (const auto& e : fs::directory_iterator(dir / "macos-terminal-themes")) {
        if (e.path().filename().string().find("Color") == std::string::npos) continue;
        EXPECT_TRUE(colourOf(e.path())) << e.path();
    }

    // Catalog colours in an interface file fall back to their NSColor; the file has cycles, so
    // its colours are decoded one object at a time.
    auto nib = readFile(dir / "interface-builder-nibs" / "HexColor_MainMenu_keyedobjects.nib");
    plist::Plist p;
    std::string error;
    ASSERT_TRUE(plist::readPropertyList(nib, p, error)) << error;
    auto objects = p.children(p.find(p.top(), "$objects"));
    int catalog = 0;
    // The position in the table is the UID. Index 0 is $null, so the search starts at 1.
    for (std::size_t uid = 1; uid < objects.size(); ++uid) {
        auto space = p.find(objects[uid], "NSColorSpace");
        if (space == plist::kNoRef || p.integer(space) != 6) continue;
        Value v;
        ASSERT_TRUE(decodeKeyedArchiveObject(nib, uid, v, error)) << error;
        auto c = colorFromArchivedObject(*v.asObject());
        ASSERT_TRUE(c) << uid;
        EXPECT_GE(c->r, 0.0);
        EXPECT_LE(c->r, 1.0);
        ++catalog;
    }
    EXPECT_GT(catalog, 0);
}

TEST(KeyedArchive, ColourComponentsInEverySpace) {
    // Builds an archived colour whose components are numbers written as text in a data field. nul
    // chooses whether the text ends with a zero byte; both forms must be read.
    auto colour = [](std::int64_t space, const char* key, std::string text, bool nul = true) {
        auto o = std::make_shared<ArchivedObject>();
        o->classes = {"NSColor", "NSObject"};
        Bytes b(text.begin(), text.end());
        if (nul) b.push_back(0);
        o->fields.push_back({key, Value::data(b), true});
        o->fields.push_back({"NSColorSpace", Value::integer(space), true});
        return o;
    };
    struct Case {
        ObjectPtr o;
        Color expected;
    };
    // The catalog entry carries no components itself; its value comes from the colour nested under
    // NSColor, here white 0.5, so a middle grey is expected.
    auto catalog = std::make_shared<ArchivedObject>();
    catalog->classes = {"NSColor", "NSObject"};
    catalog->fields.push_back({"NSColorSpace", Value::integer(6), true});
    catalog->fields.push_back({"NSCatalogName", Value::string("System"), false});
    catalog->fields.push_back({"NSColor", Value::object(colour(3, "NSWhite", "0.5")), false});
    // The two fields disagree on purpose: red is expected, which shows that NSComponents takes
    // precedence over NSRGB.
    auto srgb = colour(1, "NSRGB", "0.1 0.2 0.3");
    srgb->fields.push_back({"NSComponents", Value::data(Bytes{'1', ' ', '0', ' ', '0', ' ', '1'}), true});
    // A single white component fills red, green and blue, and a missing alpha counts as 1: in
    // space 3 "0.25" becomes 0.25, 0.25, 0.25, 1, while in space 4 "1 0.5" carries alpha 0.5. In
    // NSCYMK, no cyan, full magenta, full yellow and no black give red.
    const Case cases[] = {
        {colour(1, "NSRGB", "0.03529411765 0.01176470588 0"), {0.03529411765, 0.01176470588, 0, 1}},
        {colour(2, "NSRGB", "1 0.5 0.25 0.5", false), {1, 0.5, 0.25, 0.5}},
        {colour(3, "NSWhite", "0.25"), {0.25, 0.25, 0.25, 1}},
        {colour(4, "NSWhite", "1 0.5"), {1, 1, 1, 0.5}},
        {colour(5, "NSCYMK", "0 1 1 0"), {1, 0, 0, 1}},
        {catalog, {0.5, 0.5, 0.5, 1}},
        {srgb, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        auto got = colorFromArchivedObject(*c.o);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
    }
    // Only the closing zero byte is there, so no component can be read.
    EXPECT_FALSE(colorFromArchivedObject(*colour(1, "NSRGB", "")));

    auto written = archivedObjectFromColor(Color{0.03529411765, 0.01176470588, 0, 1});
    auto rgb = written->field("NSRGB")->value.asData();
    // The literal needs an explicit length, because the string constructor would otherwise stop at
    // the first zero byte. It is 29 characters and the closing zero, 30 in all; an alpha of 1 is
    // not written.
    EXPECT_EQ(std::string(rgb->begin(), rgb->end()), std::string("0.03529411765 0.01176470588 0\0", 30));
    EXPECT_EQ(written->field("NSColorSpace")->value.toInt64(), 1);
    auto translucent = archivedObjectFromColor(Color{1, 1, 1, 0.5})->field("NSRGB")->value.asData();
    EXPECT_EQ(std::string(translucent->begin(), translucent->end()), std::string("1 1 1 0.5\0", 10));
}

TEST(KeyedArchive, PlainTextOfAttributedStrings) {
    auto dir = samplesDir();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "samples not present";
    for (const char* name : {"swift-corelibs-foundation/macOS-10.14__NSAttributedString.archive",
                             "swift-corelibs-foundation/macOS-10.14__NSMutableAttributedString.archive",
                             "nskeyedunarchiver-rs/NSMutableAttributedString.plist"}) {
        auto text = plainTextOfArchivedAttributedString(readFile(dir / name));
        ASSERT_TRUE(text) << name;
        EXPECT_FALSE(text->empty()) << name;
    }
    EXPECT_FALSE(plainTextOfArchivedAttributedString(readFile(dir / "bpylist2" / "simple_archive.plist")));
}

TEST(KeyedArchive, FuzzSeedsAreValidArchives) {
    auto dir = fs::path(QUILLET_FIXTURES_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "archive";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no seed corpus";
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        Value root;
        std::string error;
        EXPECT_TRUE(decodeKeyedArchive(readFile(e.path()), root, error)) << e.path() << ": " << error;
        ++n;
    }
    EXPECT_GE(n, 3);
}

TEST(KeyedArchive, PlainTextOfTypedstreamAttributedStrings) {
    // Laid out as NSArchiver writes an attributed string: the object, its class chain, then its
    // string as an NSString object with the UTF-8 bytes in one "+" value.
    auto archive = [](const std::string& text) {
        // In this layout the byte before each name is its length: 11 for streamtyped, 18 for
        // NSAttributedString, 8 for NSObject and NSString, 15 for NSMutableString. Changing a name
        // means changing that byte.
        Bytes b{4, 11};
        auto add = [&](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
        add("streamtyped");
        b.insert(b.end(), {0x81, 0xE8, 0x03, 0x84, 0x01, '@', 0x84, 0x84, 0x84, 18});
        add("NSAttributedString");
        b.insert(b.end(), {0x00, 0x84, 0x84, 0x08});
        add("NSObject");
        b.insert(b.end(), {0x00, 0x85, 0x92, 0x84, 0x84, 0x84, 15});
        add("NSMutableString");
        b.insert(b.end(), {0x01, 0x84, 0x84, 0x08});
        add("NSString");
        b.insert(b.end(), {0x01, 0x94, 0x84, 0x01, '+'});
        // Lengths below 0x80 fit in one byte. Longer ones take 0x81 and two bytes, low byte first:
        // 300 is 0x012C and is written as 2C 01.
        if (text.size() < 0x80) {
            b.push_back(static_cast<std::uint8_t>(text.size()));
        } else {
            b.insert(b.end(), {0x81, static_cast<std::uint8_t>(text.size()),
                               static_cast<std::uint8_t>(text.size() >> 8)});
        }
        add(text);
        b.insert(b.end(), {0x86, 0x86});
        return b;
    };
    // The length counts bytes, not characters: ö takes two, so these 11 characters are stored with
    // length 12.
    EXPECT_EQ(plainTextOfArchivedAttributedString(archive("Hello w\xC3\xB6rld")), "Hello w\xC3\xB6rld");
    std::string longText(300, 'x');
    EXPECT_EQ(plainTextOfArchivedAttributedString(archive(longText)), longText);
    auto truncated = archive("Hello");
    // Cuts the two closing bytes and the last three letters. The length still says 5 but only He
    // is left, so reading must stop at the end of the data.
    truncated.resize(truncated.size() - 5);
    EXPECT_FALSE(plainTextOfArchivedAttributedString(truncated));

    auto dir = samplesDir();
    // Returns instead of skipping, because the checks above have already run and a skip would
    // report the whole test as skipped.
    if (!fs::is_directory(dir)) return;
    // Other typedstream archives made by macOS are no attributed strings.
    EXPECT_FALSE(plainTextOfArchivedAttributedString(
        readFile(dir / "solarized-terminal" / "typedstream_blackColour.bin")));
    EXPECT_FALSE(
        plainTextOfArchivedAttributedString(readFile(dir / "python-typedstream" / "Empty2D macOS 13.gcx")));
}

// The writer's output for a large document, pinned: the checksum was taken from the writer as it
// was before it learnt to write from the records directly, so the bytes of every saved file stay
// what they were. A change here means saved files change.
TEST(KeyedArchiveBytes, LargeDocumentKeepsItsBytes) {
    // The fixture draws its random-looking bodies from a fixed seed, so the graph, and with it the
    // expected bytes, is the same in every run.
    const Value graph = fixtures::largeArchiveFixture();
    const Bytes bytes = encodeKeyedArchive(graph);
    EXPECT_EQ(bytes.size(), 3559020u);
    EXPECT_EQ(fixtures::checksum(bytes), 0x5cf822b15863a7e4ULL);
    // And what it decodes to writes the same bytes again.
    Value back;
    std::string error;
    ASSERT_TRUE(decodeKeyedArchive(bytes, back, error)) << error;
    // Stricter than sameGraph, which accepts map entries and fields in another order: here not one
    // byte of the output may move.
    EXPECT_EQ(encodeKeyedArchive(back), bytes);
}
