// The direct archive writer against the encoder it replaced (which built the whole property list
// first, then wrote it): every document must come out byte for byte the same, written whole or
// in pieces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/format/KeyedArchive.h"
#include "core/format/KeyedArchiveWriter.h"
#include "tests/core/format/ArchiveBytesFixture.h"
#include "tests/core/format/ReferenceArchiveEncoder.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Collects the pieces as a file would hold them.
class RecordingOutput : public ArchiveOutput {
  public:
    // Empties the piece once its bytes are copied, so a caller that goes on filling the same
    // buffer does not hand over the same bytes twice.
    bool append(Bytes& piece) override {
        bytes_.insert(bytes_.end(), piece.begin(), piece.end());
        piece.clear();
        ++pieces;
        return true;
    }
    const Bytes& bytes() const { return bytes_; }
    // Counts the pieces accepted; the failure test compares it with the call that was refused.
    int pieces = 0;

  private:
    Bytes bytes_;
};

// Both ways of writing match the reference; `what` names the document.
void expectSameBytes(const Value& root, const std::string& what) {
    // The reference encoding is the yardstick for both the whole and the piecewise result, so a
    // failure can be laid to one of them.
    const Bytes expected = testing::referenceKeyedArchive(root);
    const Bytes direct = encodeKeyedArchive(root);
    // A fatal check: it leaves this function when the sizes differ, which keeps the search for the
    // first difference below within both buffers.
    ASSERT_EQ(direct.size(), expected.size()) << what;
    if (direct != expected) {
        // Equal sizes and unequal contents mean a differing byte exists, so the loop ends without
        // a bounds test.
        std::size_t at = 0;
        while (direct[at] == expected[at]) ++at;
        ADD_FAILURE() << what << ": first difference at byte " << at << " of " << direct.size();
        return;
    }
    // In small pieces.
    RecordingOutput output;
    // Pieces of 64 bytes are far smaller than most single bodies, so values must survive being
    // split over pieces. The returned total has to equal the size of the whole archive.
    EXPECT_EQ(writeKeyedArchive(root, output, 64), static_cast<std::int64_t>(expected.size())) << what;
    EXPECT_EQ(output.bytes(), expected) << what << " (in pieces)";
}

// A map of the given entries, mutable or not.
Value mapOf(std::vector<std::pair<std::string, Value>> entries, bool isMutable = true) {
    // The entries come by value so that each can be moved into the record, and they go in in the
    // order given.
    auto r = Record::make(isMutable);
    for (auto& [k, v] : entries) r->appendNew(k, std::move(v));
    return Value::map(r);
}

Value listOf(std::vector<Value> items, bool isMutable = true) {
    return Value::list(ValueList::make(std::move(items), isMutable));
}

// The classes run from the object's own class to its base. The hints stay empty unless a document
// sets them.
ObjectPtr object(std::vector<std::string> classes, std::vector<ArchivedObject::Field> fields,
                 std::vector<std::string> hints = {}) {
    auto o = std::make_shared<ArchivedObject>();
    o->classes = std::move(classes);
    o->fields = std::move(fields);
    o->classHints = std::move(hints);
    return o;
}

// Documents whose shapes each reach a corner of the numbering or of the byte forms.
std::vector<std::pair<std::string, std::function<Value()>>> oddDocuments() {
    // Each document is a function and not a value, so it is built when its turn comes and the
    // large ones are not all held in memory together.
    std::vector<std::pair<std::string, std::function<Value()>>> docs;
    docs.emplace_back("empty map", [] { return mapOf({}); });
    docs.emplace_back("nothing at all", [] { return Value(); });
    docs.emplace_back("a bare string", [] { return Value::string("alone"); });
    // Integers sit on both sides of each byte width, such as 255 and 256 or 65535 and 65536, with
    // the signed limits and unsigned values above them. The number 100000 appears as an integer, a
    // date and a real, so a writer that merges equal leaves must also compare their kinds.
    docs.emplace_back("numbers at every width", [] {
        std::vector<Value> items;
        for (std::int64_t v :
             {std::int64_t{0}, std::int64_t{1}, std::int64_t{255}, std::int64_t{256}, std::int64_t{65535},
              std::int64_t{65536}, std::int64_t{100000}, std::int64_t{4294967295LL},
              std::int64_t{4294967296LL}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
              std::numeric_limits<std::int64_t>::max(), std::int64_t{3}}) {
            items.push_back(Value::integer(v));
        }
        items.push_back(Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max()));
        items.push_back(Value::unsignedInteger(std::uint64_t{1} << 63));
        items.push_back(Value::real(0.5, true));
        items.push_back(Value::real(0.5, false));
        // Negative zero equals zero under == though its bits differ, and NaN does not equal
        // itself. Merging leaves by number instead of by bits would go wrong on both.
        items.push_back(Value::real(-0.0));
        items.push_back(Value::real(std::numeric_limits<double>::quiet_NaN()));
        items.push_back(Value::real(std::numeric_limits<double>::infinity(), true));
        items.push_back(Value::real(1e300, true));  // beyond a float
        items.push_back(Value::boolean(true));
        items.push_back(Value::boolean(false));
        items.push_back(Value::integer(1));  // equal bits to true, not the same leaf
        items.push_back(Value::date(100000));
        items.push_back(Value::date(100000));
        items.push_back(Value::real(100000));
        return listOf(std::move(items));
    });
    docs.emplace_back("strings equal to the archive's own keys and names", [] {
        std::vector<Value> items;
        for (const char* s : {"$null", "$version", "$objects", "$archiver", "$top", "root", "NSKeyedArchiver",
                              "NS.keys", "NS.objects", "$class", "$classname", "$classes", "NSMutableArray",
                              "NSObject", "NS.time", "{{0, 0}, {0, 0}}"}) {
            items.push_back(Value::string(s));
            items.push_back(Value::string(s, true));
            // The same bytes go in as a string, a mutable string and data, so a lookup by bytes
            // alone would join values of different kinds. The length from strlen leaves out the
            // terminating zero.
            items.push_back(Value::data(Bytes(s, s + std::strlen(s))));
        }
        // The zero rectangle sits beside a string that spells out its text form, and the map's
        // keys repeat names the archive uses itself.
        return mapOf({{"$null", listOf(std::move(items))}, {"NS.keys", Value::rect({})}});
    });
    // Covers empty, non-ASCII and malformed text, and text that already holds the replacement
    // character. The twenty zero bytes would be lost to code that stops at a terminator. Lengths
    // of 300 and 70000 do not fit in one and two bytes.
    docs.emplace_back("text of every kind", [] {
        return listOf({Value::string(""), Value::string("", true), Value::string("caf\xC3\xA9"),
                       Value::string("\xF0\x9F\x98\x80 emoji"), Value::string("bad \xFF\xFE utf-8"),
                       Value::string("bad \xEF\xBF\xBD already"), Value::string(std::string(20, '\0')),
                       Value::string(std::string(300, 'a')), Value::string(std::string(70000, 'b')),
                       Value::string("\xE4\xB8\xAD\xE6\x96\x87" + std::string(40, 'z'))});
    });
    // The same buffer appears more than once, next to another buffer with equal contents and to
    // mutable uses of the first. The final string has the same sixteen bytes as the data before
    // it, and must still stay a string.
    docs.emplace_back("data shared and equal", [] {
        auto shared = std::make_shared<const Bytes>(Bytes(1000, 7));
        return listOf({Value::data(shared), Value::data(shared), Value::data(Bytes(1000, 7)),
                       Value::data(shared, true), Value::data(shared, true), Value::data(Bytes{}),
                       Value::data(Bytes(15, 1)), Value::data(Bytes(16, 1)),
                       Value::string(std::string(16, '\1'))});
    });
    // One record is reached as a map, a strong reference and a weak one, and one list under two
    // keys, so each must be numbered once and referred to afterwards. Empty values stand both in a
    // list and in a map.
    docs.emplace_back("links, gaps and sharing", [] {
        auto target = Record::make(true);
        target->set("x", Value::integer(1));
        auto list = ValueList::make({Value::map(target), Value::strongReference(target), Value(),
                                     Value::weakReference(target), Value::map(target)},
                                    false);
        return mapOf(
            {{"list", Value::list(list)},
             {"again", Value::list(list)},
             {"link", Value::strongReference(target)},
             {"none", Value()},
             {"frozen", mapOf({{"a", Value::string("b")}}, false)},
             {"rects", listOf({Value::rect({1.5, 2, 300, 400.25}), Value::rect({1.5, 2, 300, 400.25}),
                               Value::rect({0.1, -0.0, 1e21, 1.0 / 3})})}});
    });
    docs.emplace_back("archived objects of every field form", [] {
        // Used twice, inside the inline list of the rich object and again at the end of the outer
        // list, so the second use must find the first.
        auto colour = archivedObjectFromColor(Color{0.25, 0.5, 0.75, 0.5});
        auto shared = object({"NSFont", "NSObject"}, {{"NSName", Value::string("Helvetica"), false},
                                                      {"NSSize", Value::real(12, false), true},
                                                      {"NSfFlags", Value::integer(16), true}});
        auto inner = Record::make(true);
        inner->set("k", Value::string("v"));
        // Puts each kind of value in a field marked true, and the same shared object in two fields
        // marked false. NSDup occurs twice with the values 1 and 2, because fields are a list in
        // which names can repeat.
        auto rich =
            object({"NSAttributedThing", "NSObject"},
                   {{"NSInlineList", listOf({Value::integer(5), Value::object(colour), Value()}), true},
                    {"NSInlineMap", Value::map(inner), true},
                    {"NSInlineDate", Value::date(12.5), true},
                    {"NSInlineData", Value::data(Bytes{1, 2, 3}), true},
                    {"NSInlineString", Value::string("inline"), true},
                    {"NSInlineBool", Value::boolean(true), true},
                    {"NSRef", Value::object(shared), false},
                    {"NSRefAgain", Value::object(shared), false},
                    {"NSRect", Value::rect({1, 2, 3, 4}), true},
                    {"NSNothing", Value(), true},
                    {"NSDup", Value::integer(1), true},
                    {"NSDup", Value::integer(2), true}},
                   {"NSHintA", "NSHintB"});
        auto classless = object({}, {{"a", Value::integer(1), true}});
        // A class name the encoder also writes for its own kinds, with another chain: the first
        // chain given for a name is the one kept.
        auto fakeDate = object({"NSDate", "NSFakeBase", "NSObject"}, {});
        // The order matters: fakeDate must come before the real date, so that its chain is the
        // first one given for NSDate.
        return listOf({Value::object(fakeDate), Value::object(rich), Value::object(classless), Value::date(5),
                       Value::object(colour)});
    });
    docs.emplace_back("a record that holds itself", [] {
        auto r = Record::make(true);
        // The record now owns itself. An encoder that did not recognise a record it had already
        // met would descend without end, and the record would not be freed by dropping outside
        // pointers.
        r->set("self", Value::map(r));
        // Encoded while the loop exists, then broken so that nothing leaks.
        Value v = Value::map(r);
        // Handed out with the loop intact; the test that runs the document removes the self key
        // afterwards.
        return v;
    });
    // Object counts around the reference widths' limits (255/256 and 65535/65536 objects).
    for (int n : {60,  62,  64,  111, 112,   113,   114,   115,   116,   120,   124,   127,  128,
                  250, 253, 255, 256, 21840, 21845, 32752, 32756, 32760, 32763, 32768, 65536}) {
        // The count is captured by value because the function runs long after this loop has ended.
        docs.emplace_back("list of " + std::to_string(n) + " numbers", [n] {
            std::vector<Value> items;
            // Each number is different, from 1000 up to 66535 for the longest list, so none can be
            // merged and the object count grows with n.
            for (int i = 0; i < n; ++i) items.push_back(Value::integer(1000 + i));
            return listOf(std::move(items));
        });
    }
    docs.emplace_back("large document", [] { return fixtures::largeArchiveFixture(); });
    return docs;
}

TEST(KeyedArchiveWriter, OddDocumentsMatchTheReference) {
    for (const auto& [what, make] : oddDocuments()) {
        // Kept in a variable and not passed straight on, since the loop has to be broken after the
        // comparison.
        const Value root = make();
        expectSameBytes(root, what);
        // Break a loop the document made.
        if (auto r = root.asMap()) r->remove("self");
    }
}

// Random graphs: every value kind, sharing of records, lists, objects and data, nesting.
class RandomGraph {
  public:
    // The seed fixes the whole graph, so a failing number can be run again with the same build.
    // Another standard library may draw other values from the same seed.
    explicit RandomGraph(unsigned seed) : rng_(seed) {}
    // Shared members make loops: emptied so that nothing leaks.
    ~RandomGraph() {
        // The records, lists and objects may own one another in circles, so their contents are
        // dropped while these vectors still hold them. A value from make must therefore not be
        // used after its graph is gone.
        for (auto& r : records_) *r = Record();
        for (auto& l : lists_) l->items.clear();
        for (auto& o : objects_) o->fields.clear();
    }

    // Depth 0 restricts the choice to a map or a list, so the root is always a container.
    Value make() { return container(0); }

  private:
    // Gives an index from 0 to n - 1. n must be at least 1, as 0 would wrap to the largest size;
    // callers check that a vector is not empty before choosing from it.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    std::string text() {
        static const char* parts[] = {"a",       "note",  "caf\xC3\xA9", "\xF0\x9F\x8C\x8D",
                                      "NS.keys", "$null", "x y",         ""};
        std::string s;
        // Joins up to three parts. The number is drawn once at the start, and the 8 has to match
        // the number of parts above.
        for (std::size_t i = 0, n = pick(4); i < n; ++i) s += parts[pick(8)];
        return s;
    }

    // The ranges are small on purpose of repetition: equal numbers, dates and rectangles turn up
    // often in one graph and test how equal leaves are shared.
    Value leaf() {
        switch (pick(11)) {
            case 0:
                return Value::boolean(pick(2));
            case 1:
                return Value::integer(static_cast<std::int64_t>(pick(600)) - 100);
            case 2:
                return Value::real(static_cast<double>(pick(50)) / 4, pick(2));
            case 3:
                return Value::date(static_cast<double>(pick(20)));
            case 4:
                return Value::string(text(), pick(3) == 0);
            case 5: {
                // Once some data exists, half of these picks reuse a buffer. New ones hold up to
                // 39 bytes of 0, 1 or 2, so separate buffers with equal contents occur as well.
                if (!datas_.empty() && pick(2)) return Value::data(datas_[pick(datas_.size())], pick(4) == 0);
                auto d = std::make_shared<const Bytes>(Bytes(pick(40), static_cast<std::uint8_t>(pick(3))));
                datas_.push_back(d);
                return Value::data(d, pick(4) == 0);
            }
            case 6:
                return Value::rect({static_cast<double>(pick(3)), 0.5, 10, static_cast<double>(pick(4))});
            case 7:
                return Value();
            case 8:
                // May point at a record that is still being filled, even one that encloses this
                // value. Before the first record exists, an integer too large for a signed 64-bit
                // number is given instead.
                if (!records_.empty()) return Value::weakReference(records_[pick(records_.size())]);
                return Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max() - pick(2));
            case 9:
                return Value::object(archivedObjectFromColor(Color{pick(3) / 2.0, 0, 1, 1}));
            default:
                // Gives 0, 70000 or 140000; the last two need more than 16 bits.
                return Value::integer(static_cast<std::int64_t>(pick(3)) * 70000);
        }
    }

    Value container(int depth) {
        // Stops the nesting: beyond depth 4 there are just leaves.
        if (depth > 4) return leaf();
        // Below the root, half of the six choices are containers. As value asks for a container
        // one time in three, about one value in six becomes one, which keeps the graphs small.
        switch (pick(depth == 0 ? 2 : 6)) {
            case 0: {
                if (!records_.empty() && pick(4) == 0) return Value::map(records_[pick(records_.size())]);
                auto r = Record::make(pick(3) != 0);
                // Registered before its entries are made, so an entry further down can pick this
                // same record and close a loop.
                records_.push_back(r);
                for (std::size_t i = 0, n = pick(7); i < n; ++i)
                    r->set(text() + std::to_string(pick(5)), value(depth));
                return Value::map(r);
            }
            case 1: {
                if (!lists_.empty() && pick(4) == 0) return Value::list(lists_[pick(lists_.size())]);
                auto l = ValueList::make({}, pick(3) != 0);
                // As with records, listed before it is filled so that the list can come to contain
                // itself.
                lists_.push_back(l);
                for (std::size_t i = 0, n = pick(8); i < n; ++i) l->items.push_back(value(depth));
                return Value::list(l);
            }
            case 2: {
                if (!objects_.empty() && pick(3) == 0) return Value::object(objects_[pick(objects_.size())]);
                auto o = std::make_shared<ArchivedObject>();
                o->classes = {pick(2) ? "NSThing" : "NSOther", "NSObject"};
                if (pick(5) == 0) o->classHints = {"NSHint"};
                // Up to four fields named f0 to f3, so names can repeat within one object.
                for (std::size_t i = 0, n = pick(5); i < n; ++i)
                    o->fields.push_back({"f" + std::to_string(pick(4)), value(depth), pick(2) == 0});
                // Registered after its fields are made, so none of them can pick it. A loop
                // through an object has to pass through a record or a list.
                objects_.push_back(o);
                return Value::object(o);
            }
            default:
                return leaf();
        }
    }

    Value value(int depth) { return pick(3) == 0 ? container(depth + 1) : leaf(); }

    std::mt19937 rng_;
    std::vector<RecordPtr> records_;
    std::vector<ListPtr> lists_;
    std::vector<ObjectPtr> objects_;
    std::vector<std::shared_ptr<const Bytes>> datas_;
};

TEST(KeyedArchiveWriter, RandomGraphsMatchTheReference) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomGraph graph(seed);
        // The root is a temporary that lives until the comparison returns, which is before the
        // graph empties its records.
        expectSameBytes(graph.make(), "random graph " + std::to_string(seed));
        // One bad seed is enough to look into, so the remaining graphs are not run after a
        // failure.
        if (::testing::Test::HasFailure()) break;
    }
}

// What macOS wrote, decoded, comes out of both encoders the same.
TEST(KeyedArchiveWriter, MacArchivesMatchTheReference) {
    const fs::path dir = fs::path(QUILLET_SAMPLES_DIR) / "archives";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "samples not present";
    int decoded = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Value root;
        std::string error;
        // Files that do not decode are passed over without failing, which is why the count is
        // checked at the end.
        if (!decodeKeyedArchive(bytes, root, error)) continue;
        ++decoded;
        expectSameBytes(root, e.path().filename().string());
    }
    // Without this the test would pass even if hardly any sample had decoded and been compared.
    EXPECT_GT(decoded, 10);
}

// The output's failures stop the writing and are reported.
TEST(KeyedArchiveWriter, OutputFailuresStopTheWriting) {
    class FailingOutput : public RecordingOutput {
      public:
        explicit FailingOutput(int failAt) : failAt_(failAt) {}
        // The call is counted before the comparison, so calls number from 1. The refused piece is
        // neither recorded nor cleared, and later calls would be accepted again.
        bool append(Bytes& piece) override { return ++calls_ != failAt_ && RecordingOutput::append(piece); }

      private:
        int failAt_;
        int calls_ = 0;
    };
    const Value doc = fixtures::largeArchiveFixture(200);
    // Refuses the first piece, the second, and one well into the writing.
    for (int failAt : {1, 2, 5}) {
        FailingOutput output(failAt);
        EXPECT_EQ(writeKeyedArchive(doc, output, 1024), -1) << failAt;
        // With the fifth call refused, four pieces are held. A writer that carried on would have
        // its later pieces accepted and push the count higher.
        EXPECT_EQ(output.pieces, failAt - 1) << "nothing is given after the failure";
    }
    // Calls count up from 1, so -1 matches none of them and the whole document is written.
    FailingOutput output(-1);
    EXPECT_GT(writeKeyedArchive(doc, output, 1024), 0);
    // More than five pieces show that the refusal at the fifth call above came before the end of
    // the document.
    EXPECT_GT(output.pieces, 5);
}

}  // namespace
}  // namespace quillet
