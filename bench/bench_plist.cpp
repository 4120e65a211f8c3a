// Binary property lists and keyed archives on a document-sized archive: 10,000 notes with ~1 KB
// bodies, dates and titles, 40 categories. Our bplist parse runs beside libplist's in one run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/format/BinaryPlist.h"
#include "core/format/KeyedArchive.h"
#include "core/value/Value.h"

#ifdef QUILLET_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace {

using namespace quillet;

// Builds one document value from a fixed seed, encodes it once as a keyed archive, and times
// parsing, writing, decoding and encoding on that same data. document() and archiveBytes() hold
// the shared value and bytes, built on first use and only read afterwards. Each benchmark fetches
// them before its loop, so building them is not timed. All of them report throughput against the
// archive's size, which makes their figures comparable.
RecordPtr colorDict(double r, double g, double b) {
    auto c = Record::make(false);
    c->set("r", Value::real(r));
    c->set("g", Value::real(g));
    c->set("b", Value::real(b));
    c->set("a", Value::integer(1));
    return c;
}

Value makeDocument() {
    // A fixed seed gives the same document, and so the same work, in every run. The unsigned
    // arithmetic wraps modulo 2^32, which is well defined.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    auto categories = ValueList::make();
    for (int i = 0; i < 40; ++i) {
        auto c = Record::make();
        c->set("cat_category", Value::string("Category " + std::to_string(i)));
        // Red rises as blue falls, so the categories differ in colour: i = 10 gives 0.25, 0.5,
        // 0.75.
        c->set("cat_backColor", Value::map(colorDict(i / 40.0, 0.5, 1 - i / 40.0)));
        c->set("cat_textColor", Value::map(colorDict(1, 1, 1)));
        // 10,000 notes spread evenly over 40 categories is 250 each. Change it together with
        // either loop count.
        c->set("cat_howManyUsingThis", Value::integer(250));
        c->set("cat_uniqueID", Value::integer(i + 1));
        categories->items.push_back(Value::map(c));
    }
    auto notes = ValueList::make();
    for (int i = 0; i < 10000; ++i) {
        auto n = Record::make();
        // The accented letter is UTF-8 and makes every name non-ASCII, which a binary property
        // list stores as UTF-16. The "s" is no hex digit, so it ends the escape.
        n->set("name", Value::string("Note number " + std::to_string(i) + " about caf\xC3\xA9s"));
        // Bodies are 900 to 1149 bytes long.
        Bytes body(900 + next() % 250);
        // Takes the top byte, since the low bits of a generator modulo a power of two repeat after
        // short periods.
        for (auto& b : body) b = static_cast<std::uint8_t>(next() >> 24);
        n->set("dataBody", Value::data(std::move(body)));
        n->set("creationDate", Value::date(600000000.0 + i * 61.5));
        n->set("modificationDate", Value::date(700000000.0 + i * 17.25));
        n->set("isEditable", Value::boolean(i % 7 != 0));
        n->set("usageCount", Value::integer(0));
        // Category ids start at 1, as above: note 0 gets 1, note 39 gets 40, note 40 gets 1 again.
        n->set("cat_uniqueID", Value::integer(i % 40 + 1));
        notes->items.push_back(Value::map(n));
    }
    auto layout = Record::make();
    layout->set("windowFrame", Value::rect({100, 200, 1200, 800}));
    layout->set("splitLeftFrame", Value::rect({0, 0, 400, 800}));
    layout->set("splitRightFrame", Value::rect({401, 0, 799, 800}));
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    root->set("contentArray", Value::list(notes));
    root->set("categoryArray", Value::list(categories));
    root->set("OSXPlatformDictionary", Value::map(layout));
    return Value::map(root);
}

const Value& document() {
    static const Value doc = makeDocument();
    return doc;
}

const Bytes& archiveBytes() {
    static const Bytes bytes = encodeKeyedArchive(document());
    return bytes;
}

// Call after the timed loop, when the iteration count is final. The writers are measured by the
// same archive size as the readers.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archiveBytes().size()));
}

void BM_BplistParse_Quillet(benchmark::State& state) {
    const Bytes& bytes = archiveBytes();
    for (auto _ : state) {
        plist::Plist p;
        std::string error;
        if (!plist::readBinaryPlist(bytes, p, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(p.size());
    }
    setBytes(state);
}
BENCHMARK(BM_BplistParse_Quillet)->Unit(benchmark::kMillisecond);

#ifdef QUILLET_HAVE_LIBPLIST
void BM_BplistParse_Libplist(benchmark::State& state) {
    const Bytes& bytes = archiveBytes();
    for (auto _ : state) {
        // Reset each time, so a parse that yields nothing is seen as null and not as the previous
        // tree.
        plist_t p = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       &p);
        if (!p) state.SkipWithError("libplist could not parse");
        benchmark::DoNotOptimize(p);
        // Freeing is inside the timed loop, just as the Plist in the benchmark above is destroyed
        // within its iteration.
        plist_free(p);
    }
    setBytes(state);
}
BENCHMARK(BM_BplistParse_Libplist)->Unit(benchmark::kMillisecond);
#endif

void BM_BplistWrite_Quillet(benchmark::State& state) {
    plist::Plist p;
    std::string error;
    // Parsed once before the loop, so only the writing is timed.
    plist::readBinaryPlist(archiveBytes(), p, error);
    for (auto _ : state) benchmark::DoNotOptimize(plist::writeBinaryPlist(p));
    setBytes(state);
}
BENCHMARK(BM_BplistWrite_Quillet)->Unit(benchmark::kMillisecond);

void BM_ArchiveDecode(benchmark::State& state) {
    const Bytes& bytes = archiveBytes();
    for (auto _ : state) {
        Value root;
        std::string error;
        if (!decodeKeyedArchive(bytes, root, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(root);
    }
    setBytes(state);
}
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond);

void BM_ArchiveEncode(benchmark::State& state) {
    const Value& doc = document();
    for (auto _ : state) benchmark::DoNotOptimize(encodeKeyedArchive(doc));
    setBytes(state);
}
BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
