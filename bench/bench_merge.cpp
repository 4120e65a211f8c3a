// The three-way merge of two 50,000-note versions of a document (target: 200 ms or less). The
// base, mine and theirs are each read from the same file, as the window has them: mine is the open
// document with edits, theirs the file another machine wrote, the base what was read first. Each
// side edits, adds and deletes 200 notes, and 10 notes are edited differently on both sides.
// Also: the same merge without a base, and linking the result (what installing it costs).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchInputs.h"
#include "core/storage/DocumentMerge.h"

namespace {

using namespace quillet;

constexpr int kNotes = 50000;

struct Version {
    bench::Services services;
    DocumentSession session{services.context()};
    Document& doc = session.document();
    explicit Version(const Bytes& bytes) { doc.readFromData(bytes); }
    DocumentVersion content() const { return {doc.notes, doc.categories}; }
};

RecordPtr newNote(double created, const std::string& title, const RecordPtr& category) {
    auto note = Record::make();
    note->set(key::name, Value::string(title));
    note->set(key::creationDate, Value::date(created));
    note->set(key::modificationDate, Value::date(created));
    note->set(key::dataBody, Value::data(bench::body(static_cast<int>(created) % 1000)));
    note->set(key::categoryPtr, Value::strongReference(category));
    return note;
}

void edit(Document& doc, int offset, const std::string& who) {
    for (int i = 0; i < 200; ++i) {
        auto& note = doc.notes[static_cast<std::size_t>(offset + i * 211)];
        note->set(key::name, Value::string("Edited by " + who));
        note->set(key::modificationDate, Value::date(800000000.0 + i));
    }
    for (int i = 0; i < 10; ++i) {  // the same notes on both sides
        doc.notes[static_cast<std::size_t>(1 + i * 4001)]->set(key::dataBody,
                                                               Value::data(bench::body(i + 7)));
        doc.notes[static_cast<std::size_t>(1 + i * 4001)]->set(key::name, Value::string(who));
    }
    for (int i = 0; i < 200; ++i) doc.notes.erase(doc.notes.begin() + (offset + 50 + i * 199));
    for (int i = 0; i < 200; ++i) {
        doc.notes.push_back(newNote(900000000.0 + offset * 1000 + i, "New " + who, doc.categories[0]));
    }
}

struct Fixture {
    Bytes bytes = [] {
        bench::Services services;
        DocumentSession session{services.context()};
        bench::fill(session, kNotes, 1000);
        return session.document().dataOfType();
    }();
    Version base{bytes}, mine{bytes}, theirs{bytes};
    Fixture() {
        edit(mine.doc, 3, "mine");
        edit(theirs.doc, 100, "theirs");
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MergeTwo50000NoteVersions(benchmark::State& state) {
    auto& f = fixture();
    auto base = f.base.content(), mine = f.mine.content(), theirs = f.theirs.content();
    std::size_t notes = 0, conflicts = 0;
    for (auto _ : state) {
        MergeResult r = mergeDocuments(base, mine, theirs, Date{900000000.0});
        notes = r.notes.size();
        conflicts = r.conflicts.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["conflicts"] = static_cast<double>(conflicts);
}
BENCHMARK(BM_MergeTwo50000NoteVersions)->Unit(benchmark::kMillisecond);

void BM_MergeWithoutBase(benchmark::State& state) {
    auto& f = fixture();
    auto mine = f.mine.content(), theirs = f.theirs.content();
    for (auto _ : state) {
        MergeResult r = mergeDocumentsWithoutBase(mine, theirs, Date{900000000.0});
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MergeWithoutBase)->Unit(benchmark::kMillisecond);

void BM_LinkMergedContent(benchmark::State& state) {
    auto& f = fixture();
    auto base = f.base.content(), mine = f.mine.content(), theirs = f.theirs.content();
    for (auto _ : state) {
        state.PauseTiming();
        MergeResult r = mergeDocuments(base, mine, theirs, Date{900000000.0});
        state.ResumeTiming();
        linkMergedContent(r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LinkMergedContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
