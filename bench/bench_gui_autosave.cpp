// Autosave of a 10,000-note document: what the main thread spends on the timed save (the snapshot
// of the records; encoding and writing run on another thread), the parts apart (snapshot,
// encoding), the whole save on the main thread as closing and quitting do it (encode, write,
// flush, read back and decode, keep the replaced version), and the edit journal's write. At 50,000
// notes: what Save, closing and quitting hold the main thread for (the snapshot; the rest runs on
// the worker while the window waits), with the whole save beside it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/Workspace.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/Records.h"
#include "gui/shell/AutosaveController.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

constexpr int kNotes = 10'000;
constexpr std::size_t kBodyBytes = 600;  // a short styled paragraph as RTFD

struct Services {
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    HeadlessPanelPresenter panels;
};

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
    QTemporaryDir dir;
    DocumentBackups backups{(dir.path() + "/backups").toStdString()};
    std::unique_ptr<DocumentSession> doc;
    bool ok = false;

    explicit SavedDocument(int notes = kNotes) : doc(makeDocument(services, notes)) {
        doc->document().setBackups(&backups);
        ok = static_cast<bool>(doc->document().saveToFile((dir.path() + "/Notes.quilx").toStdString()));
    }
};

// Manual time: only the main thread's part of each save counts.
void BM_BackgroundSaveMainThread(benchmark::State& state) {
    SavedDocument saved;
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    AutosaveController autosave(*doc, nullptr, saved.services.alerts, saved.services.panels);
    int i = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        autosave.saveInBackground();
        state.SetIterationTime(static_cast<double>(autosave.lastSaveNanoseconds()) / 1e9);
        autosave.waitForBackgroundJob();
        if (doc->document().isDocumentEdited()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_BackgroundSaveMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_AutosaveInPlace(benchmark::State& state) {
    SavedDocument saved;
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    AutosaveController autosave(*doc, nullptr, saved.services.alerts, saved.services.panels);
    int i = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        if (!autosave.saveNow()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_AutosaveInPlace)->Unit(benchmark::kMillisecond)->Iterations(10);

// Manual time: the main thread's hold of a save the window waits for (Save, closing, quitting);
// "total_ms" is the whole save, the worker's part included.
void BM_SaveOnWorkerMainThread(benchmark::State& state) {
    SavedDocument saved(static_cast<int>(state.range(0)));
    if (!saved.ok) state.SkipWithError("first save failed");
    auto& doc = saved.doc;
    AutosaveController autosave(*doc, nullptr, saved.services.alerts, saved.services.panels);
    int i = 0;
    double total = 0;
    for (auto _ : state) {
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        if (!autosave.saveNow()) state.SkipWithError("save failed");
        state.SetIterationTime(static_cast<double>(autosave.lastSaveNanoseconds()) / 1e9);
        total += static_cast<double>(autosave.lastSaveTotalNanoseconds()) / 1e6;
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
    QTemporaryDir dir;
    EditJournal journal((dir.path() + "/journal").toStdString());
    auto doc = makeDocument(s);
    AutosaveController autosave(*doc, &journal, s.alerts, s.panels);
    for (auto _ : state) {
        doc->markEdited();
        if (!autosave.writeJournalNow()) state.SkipWithError("journal failed");
    }
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first journal write of a 20,000-note document the window read from its file: after one
// note is typed (from the edit to the journal on disk, the worker included), and of a recovered
// one, written as its window opens (the file's notes read once on that write).
void BM_FirstJournalWriteOfALargeFile(benchmark::State& state) {
    const bool recovered = state.range(0) == 1;
    Services s;
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/Large.quilx").toStdString();
    if (!makeDocument(s, 20'000)->document().saveToFile(path)) state.SkipWithError("save failed");
    EditJournal journal((dir.path() + "/journal").toStdString());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<DocumentSession>(DocumentContext{s.queue, s.alerts, s.workspace, {}});
        if (!doc->document().readFromFile(path).ok()) state.SkipWithError("read failed");
        doc->document().notes.front()->set(key::name, Value::string("Typed " + std::to_string(++i)));
        std::unique_ptr<AutosaveController> autosave;
        if (recovered) {
            // As a recovery leaves it: edited, belonging to the unchanged file.
            doc->markEdited();
            state.ResumeTiming();
            autosave = std::make_unique<AutosaveController>(*doc, &journal, s.alerts, s.panels);
        } else {
            autosave = std::make_unique<AutosaveController>(*doc, &journal, s.alerts, s.panels);
            state.ResumeTiming();
            doc->markEdited();
            autosave->journalInBackground();
            autosave->waitForBackgroundJob();
        }
        state.PauseTiming();
        if (autosave->journalName().empty()) state.SkipWithError("journal failed");
        state.counters["journal_bytes"] = static_cast<double>(
            QFileInfo(QString::fromStdString(journal.folder() + "/" + autosave->journalName() + ".journal"))
                .size());
        autosave->discardJournal();
        doc->document().updateChangeCount(ChangeType::Cleared);
        autosave.reset();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstJournalWriteOfALargeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
