// A document's life cycle with 10,000 notes: what the main thread spends on a save (the snapshot of
// the records; encoding and writing run on the worker), the parts apart (snapshot, encoding), a
// whole save from the snapshot to the file written and read back (encode, write, flush, read back
// and decode, keep the replaced version), and the edit journal's write. At 50,000 notes: what Save
// holds the main thread for, with the whole save beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/model/DocumentLifecycle.h"
#include "core/platform/Alert.h"
#include "core/platform/FileWatcher.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/Workspace.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/Records.h"

using namespace quillet;

namespace {

constexpr int kNotes = 10'000;
constexpr std::size_t kBodyBytes = 600;  // a short styled paragraph as RTFD

struct Services {
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    HeadlessPanelPresenter panels;
    HeadlessFileWatcher watcher;
    DocumentLifecycle::Services lifecycle(EditJournal* journal = nullptr) {
        return {queue, Clock::current(), watcher, alerts, panels, journal};
    }
};

// A folder of its own, gone with it.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        char pattern[] = "/tmp/quillet-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TemporaryFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// The worker's result, taken as the event loop would.
void settle(Services& s, DocumentLifecycle& lifecycle) {
    while (lifecycle.busy()) {
        s.queue.waitForTask(10);
        s.queue.drain();
    }
}

std::unique_ptr<DocumentSession> makeDocument(Services& s, int count = kNotes) {
    auto doc = std::make_unique<DocumentSession>(DocumentContext{s.queue, s.alerts, s.workspace, {}});
    for (int c = 1; c <= 12; ++c) {
        auto cat = Record::make();
        cat->set(key::cat_category, Value::string("Category " + std::to_string(c)));
        cat->set(key::cat_uniqueID, Value::integer(c));
        doc->document().categories.push_back(cat);
    }
    for (int i = 0; i < count; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string("Note number " + std::to_string(i)));
        note->set(key::cat_uniqueID, Value::integer(1 + i % 12));
        note->set(key::creationDate, Value::date(700000000.0 + i));
        note->set(key::modificationDate, Value::date(700000500.0 + i));
        note->set(key::isEditable, Value::boolean(true));
        note->set(key::dataBody, Value::data(Bytes(kBodyBytes, static_cast<std::uint8_t>('a' + i % 26))));
        doc->document().notes.push_back(note);
    }
    doc->document().restoreFromSaveOperationContentCategoryArray(doc->document().notes,
                                                                 doc->document().categories);
    return doc;
}

void BM_EncodeDocument(benchmark::State& state) {
    Services s;
    auto doc = makeDocument(s);
    for (auto _ : state) benchmark::DoNotOptimize(doc->document().dataOfType());
}
BENCHMARK(BM_EncodeDocument)->Unit(benchmark::kMillisecond);

void BM_SaveSnapshot(benchmark::State& state) {
    Services s;
    auto doc = makeDocument(s);
    for (auto _ : state) benchmark::DoNotOptimize(doc->document().saveSnapshot());
}
BENCHMARK(BM_SaveSnapshot)->Unit(benchmark::kMillisecond);

// The generated document saved once in a temporary folder, with its backups beside it.
struct SavedDocument {
    Services services;
    TemporaryFolder dir;
    DocumentBackups backups{dir.file("backups")};
    std::unique_ptr<DocumentSession> doc;
    bool ok = false;

    explicit SavedDocument(int notes = kNotes) : doc(makeDocument(services, notes)) {
        doc->document().setBackups(&backups);
        ok = static_cast<bool>(doc->document().saveToFile(dir.file("Notes.quilx")));
    }
};

// Manual time: only the main thread's part of each save counts.
void BM_BackgroundSaveMainThread(benchmark::State& state) {
    SavedDocument saved;
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    DocumentLifecycle lifecycle(*doc, saved.services.lifecycle());
    int i = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        lifecycle.saveInBackground();
        state.SetIterationTime(static_cast<double>(lifecycle.lastSnapshotNanoseconds()) / 1e9);
        settle(saved.services, lifecycle);
        if (doc->document().isDocumentEdited()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_BackgroundSaveMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// From Save to the file written, read back and its result taken.
void BM_AutosaveInPlace(benchmark::State& state) {
    SavedDocument saved;
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    DocumentLifecycle lifecycle(*doc, saved.services.lifecycle());
    int i = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        lifecycle.save();
        settle(saved.services, lifecycle);
        if (doc->document().isDocumentEdited()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_AutosaveInPlace)->Unit(benchmark::kMillisecond)->Iterations(10);

// Manual time: the main thread's hold of Save; "total_ms" is the whole save, the worker's part
// included.
void BM_SaveOnWorkerMainThread(benchmark::State& state) {
    SavedDocument saved(static_cast<int>(state.range(0)));
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    DocumentLifecycle lifecycle(*doc, saved.services.lifecycle());
    int i = 0;
    double total = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        const auto began = std::chrono::steady_clock::now();
        lifecycle.save();
        settle(saved.services, lifecycle);
        if (doc->document().isDocumentEdited()) state.SkipWithError("save failed");
        state.SetIterationTime(static_cast<double>(lifecycle.lastSnapshotNanoseconds()) / 1e9);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
    state.counters["total_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SaveOnWorkerMainThread)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_JournalWrite(benchmark::State& state) {
    Services s;
    TemporaryFolder dir;
    EditJournal journal(dir.file("journal"));
    auto doc = makeDocument(s);
    DocumentLifecycle lifecycle(*doc, s.lifecycle(&journal));
    for (auto _ : state) {
        doc->markEdited();
        if (!lifecycle.writeJournalNow()) state.SkipWithError("journal failed");
    }
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first journal write of a 20,000-note document the window read from its file: after one
// note is typed (from the edit to the journal on disk, the worker included), and of a recovered
// one, written as its window opens (the file's notes read once on that write).
void BM_FirstJournalWriteOfALargeFile(benchmark::State& state) {
    const bool recovered = state.range(0) == 1;
    Services s;
    TemporaryFolder dir;
    const std::string path = dir.file("Large.quilx");
    if (!makeDocument(s, 20'000)->document().saveToFile(path)) state.SkipWithError("save failed");
    EditJournal journal(dir.file("journal"));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<DocumentSession>(DocumentContext{s.queue, s.alerts, s.workspace, {}});
        if (!doc->document().readFromFile(path).ok()) state.SkipWithError("read failed");
        doc->document().notes.front()->set(key::name, Value::string("Typed " + std::to_string(++i)));
        std::unique_ptr<DocumentLifecycle> lifecycle;
        if (recovered) {
            // As a recovery leaves it: edited, belonging to the unchanged file.
            doc->markEdited();
            state.ResumeTiming();
            lifecycle = std::make_unique<DocumentLifecycle>(*doc, s.lifecycle(&journal));
            settle(s, *lifecycle);
        } else {
            lifecycle = std::make_unique<DocumentLifecycle>(*doc, s.lifecycle(&journal));
            state.ResumeTiming();
            doc->markEdited();
            lifecycle->journalInBackground();
            settle(s, *lifecycle);
        }
        state.PauseTiming();
        if (lifecycle->journalName().empty()) state.SkipWithError("journal failed");
        std::error_code ec;
        state.counters["journal_bytes"] = static_cast<double>(
            std::filesystem::file_size(journal.folder() + "/" + lifecycle->journalName() + ".journal", ec));
        lifecycle->discardJournal();
        doc->document().updateChangeCount(ChangeType::Cleared);
        lifecycle.reset();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstJournalWriteOfALargeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
