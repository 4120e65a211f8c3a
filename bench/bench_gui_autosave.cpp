// Autosave of a 10,000-note document: what the main thread spends on the timed save (the snapshot
// of the records; encoding and writing run on another thread), the parts apart (snapshot,
// encoding), the whole save on the main thread as closing and quitting do it (encode, write,
// flush, read back and decode, keep the replaced version), and the edit journal's write.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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

// Stand-alone services for one document, including the panels that AutosaveController takes
// besides the alerts.
struct Services {
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    HeadlessPanelPresenter panels;
};

// The session is built on the members of `s`, so callers declare `s` first and it is destroyed
// last.
std::unique_ptr<DocumentSession> makeDocument(Services& s) {
    auto doc = std::make_unique<DocumentSession>(DocumentContext{s.queue, s.alerts, s.workspace, {}});
    for (int c = 1; c <= 12; ++c) {
        auto cat = Record::make();
        cat->set(key::cat_category, Value::string("Category " + std::to_string(c)));
        cat->set(key::cat_uniqueID, Value::integer(c));
        doc->document().categories.push_back(cat);
    }
    for (int i = 0; i < kNotes; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string("Note number " + std::to_string(i)));
        // Matches the category ids 1 to 12 given above: note 11 gets 12 and note 12 starts again
        // at 1.
        note->set(key::cat_uniqueID, Value::integer(1 + i % 12));
        note->set(key::creationDate, Value::date(700000000.0 + i));
        note->set(key::modificationDate, Value::date(700000500.0 + i));
        note->set(key::isEditable, Value::boolean(true));
        // The body is a single letter repeated 600 times, chosen by index: note 0 is all 'a', note
        // 27 all 'b'. It is stored as plain data and is not RTF.
        note->set(key::dataBody, Value::data(Bytes(kBodyBytes, static_cast<std::uint8_t>('a' + i % 26))));
        doc->document().notes.push_back(note);
    }
    doc->document().restoreFromSaveOperationContentCategoryArray(doc->document().notes,
                                                                 doc->document().categories);
    return doc;
}

// Building the document is left out of the timing; freeing each encoded result is included.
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
    // The order of the members matters. `backups` takes its path from `dir` and `doc` is built on
    // `services`, so those come first. Destruction runs the other way: the session goes before the
    // backups it points to, and the temporary folder is removed after both.
    Services services;
    QTemporaryDir dir;
    DocumentBackups backups{(dir.path() + "/backups").toStdString()};
    std::unique_ptr<DocumentSession> doc = makeDocument(services);
    bool ok = false;

    SavedDocument() {
        // Set before the first save, so that the backups are already in place when the file is
        // written.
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
        // A new title on every pass, "Edited 1", "Edited 2" and so on, gives each save a real
        // change to write.
        doc->document().notes.front()->set(key::name, Value::string("Edited " + std::to_string(++i)));
        doc->markEdited();
        autosave.saveInBackground();
        // Read before the wait below, so the background thread's work is not counted. The value is
        // converted to seconds: 1,500,000 ns is reported as 0.0015.
        state.SetIterationTime(static_cast<double>(autosave.lastSaveNanoseconds()) / 1e9);
        // The job must finish before the next pass changes the note, and before the edited flag
        // can tell whether this save succeeded.
        autosave.waitForBackgroundJob();
        if (doc->document().isDocumentEdited()) state.SkipWithError("save failed");
    }
}
// The count is fixed because the library would otherwise choose it from the reported time alone,
// and every pass also costs a full background save.
BENCHMARK(BM_BackgroundSaveMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Here the whole of saveNow() is timed, together with the small edit before it, since no manual
// time is set.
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

void BM_JournalWrite(benchmark::State& state) {
    Services s;
    QTemporaryDir dir;
    // Lies in the temporary folder and is declared before the controller that holds a pointer to
    // it, so it is destroyed later.
    EditJournal journal((dir.path() + "/journal").toStdString());
    auto doc = makeDocument(s);
    AutosaveController autosave(*doc, &journal, s.alerts, s.panels);
    for (auto _ : state) {
        // The document is marked edited before each write, though no field changes, so the passes
        // work on the same records.
        doc->markEdited();
        if (!autosave.writeJournalNow()) state.SkipWithError("journal failed");
    }
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The application object comes first and lives until main returns, so it exists while the
    // benchmarks run. It takes its own options out of argc and argv, then Initialize takes the
    // library's; whatever is left is rejected.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
