// The document window on the offscreen platform: opening a large document to a painted window, a
// keystroke in the search field with 50,000 notes until the table has been repainted, selecting a
// note with a 1 MB body with pictures until the editor shows it, and the peak memory with 50,000
// notes open.
//
//   bench_gui_window [benchmark options]
//   bench_gui_window --write-document=PATH [--notes=N]   writes a generated document and exits
//                                                         (scripts/bench-startup times the app on it)
//   BENCH_DOCUMENTS=DIR   keeps the generated documents in DIR for the next run (delete it after)
//   BENCH_PERF_CTL=FIFO   profiles only the timed part (BM_AtScale: the opening, or the first
//                         keystroke with BENCH_PERF_FIRST_KEY, or the steady ones with BENCH_PERF_KEYS)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/support/LongNote.h"
#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "gui/app/DocumentManager.h"
#include "gui/editor/SpellChecker.h"
#include "gui/text/TextBridge.h"
#include "gui/window/MainWindow.h"
#include "gui/window/NoteEditorWidget.h"

namespace {

using namespace quillet;
using namespace quillet::gui;

using bench::Services;

// About 960 bytes of RTF per note (or `bodySize`): 10,000 notes make a 12 MB file.
void fill(DocumentSession& doc, int notes, std::size_t bodySize = 960) {
    bench::fill(doc, notes, bodySize);
}

bool writeDocument(const std::string& path, int notes, std::size_t* size = nullptr,
                   std::size_t bodySize = 960) {
    Services services;
    DocumentSession doc(services.context());
    fill(doc, notes, bodySize);
    std::string error;
    const bool ok = doc.document().writeToFile(path, error);
    if (ok && size) *size = doc.document().dataOfType().size();
    return ok;
}

// The folder the generated documents live in for the whole run.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

const QString& documentWith(int notes, int bodySize = 960) {
    static std::map<std::pair<int, int>, QString> made;
    auto it = made.find({notes, bodySize});
    if (it != made.end()) return it->second;
    // BENCH_DOCUMENTS names a folder where the documents are kept from run to run (the same
    // generated notes: made once).
    const QString kept = qEnvironmentVariable("BENCH_DOCUMENTS");
    const QString name = QString("notes-%1-%2.quilx").arg(notes).arg(bodySize);
    const QString path = kept.isEmpty() ? scratch().filePath(name) : QDir(kept).filePath(name);
    if (!kept.isEmpty() && QFileInfo::exists(path))
        return made.emplace(std::make_pair(notes, bodySize), path).first->second;
    // Made by a process of its own, so that building it counts in no peak measured here.
    QProcess::execute(QCoreApplication::applicationFilePath(),
                      {QString("--write-document=%1").arg(path), QString("--notes=%1").arg(notes),
                       QString("--body=%1").arg(bodySize)});
    return made.emplace(std::make_pair(notes, bodySize), path).first->second;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Opens and waits for the first paint.
MainWindow* openPainted(DocumentManager& documents, const QString& path) {
    MainWindow* w = documents.openFile(path);
    if (!w) return nullptr;
    bool painted = false;
    QObject::connect(w, &MainWindow::firstPaint, w, [&painted] { painted = true; });
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    return w;
}

MainWindow* openOrSkip(benchmark::State& state, DocumentManager& documents, const QString& path) {
    MainWindow* w = openPainted(documents, path);
    if (!w) state.SkipWithError("open failed");
    return w;
}

void closeAll(DocumentManager& documents) {
    for (MainWindow* w : documents.windows()) {
        w->document().document().updateChangeCount(ChangeType::Cleared);
        w->close();
    }
    settle();
}

// With BENCH_PERF_CTL naming the control fifo of `perf record --control=fifo:PATH -D -1`, only
// the timed part of a benchmark is profiled.
void perfControl(const char* command) {
    static std::FILE* fifo = [] {
        const QByteArray path = qgetenv("BENCH_PERF_CTL");
        return path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
    }();
    if (!fifo) return;
    std::fprintf(fifo, "%s\n", command);
    std::fflush(fifo);
}

void BM_OpenToPaintedWindow(benchmark::State& state) {
    const QString& path = documentWith(10000);
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    for (auto _ : state) {
        MainWindow* w = openPainted(documents, path);
        if (!w || w->document().document().notes.size() != 10000) state.SkipWithError("open failed");
        state.PauseTiming();
        closeAll(documents);
        state.ResumeTiming();
    }
    state.counters["fileMB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_OpenToPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The CPU time of the whole process so far (every thread), in milliseconds.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The resident bytes of the process now, from /proc.
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// 200,000 notes to a painted window, once (run it alone: the peak is the whole process's).
// The time is to the first paint; "peakAtPaintMB" the process's peak then, "peakMB" once the
// search texts are made too, and "perNoteBeyondFile" what the open document holds per note at
// that peak beyond the file's own bytes (less the process before the open, less the file);
// "residentMB" what stays resident then.
void BM_OpenToPaintedWindow200k(benchmark::State& state) {
    constexpr int kNotes = 200000;
    const QString& path = documentWith(kNotes);
    const double fileBytes = static_cast<double>(QFileInfo(path).size());
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    const double before = residentBytes();
    auto peakNow = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) * 1024.0;
    };
    double peakAtPaint = 0;
    for (auto _ : state) {
        MainWindow* w = openPainted(documents, path);
        if (!w || w->document().document().notes.size() != kNotes) {
            state.SkipWithError("open failed");
            continue;
        }
        state.PauseTiming();
        peakAtPaint = peakNow();
        // Then the search texts made ahead, as after a while of idling.
        NoteSearchCache& cache = w->document().noteFilter.searchCache();
        QElapsedTimer idle;
        idle.start();
        while (cache.bodiesPrepared() < kNotes && idle.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        cache.waitUntilPrepared();
        state.ResumeTiming();
    }
    const double peak = peakNow();
    state.counters["residentMB"] = residentBytes() / 1e6;
    state.counters["fileMB"] = fileBytes / 1e6;
    state.counters["peakAtPaintMB"] = peakAtPaint / 1e6;
    state.counters["peakMB"] = peak / 1e6;
    state.counters["perNoteBeyondFile"] = (peak - before - fileBytes) / kNotes;
    state.counters["fileBytesPerNote"] = fileBytes / kNotes;
    closeAll(documents);
}
BENCHMARK(BM_OpenToPaintedWindow200k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchKeystroke50k(benchmark::State& state) {
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openPainted(documents, documentWith(50000));
    if (!w) {
        state.SkipWithError("open failed");
        return;
    }
    // Typing a query that narrows the list step by step; going back to the start is not timed.
    const QString query = QStringLiteral("number 4217");
    int typed = 0;
    QLineEdit* field = w->searchField();
    QWidget* viewport = w->noteTable()->viewport();
    for (auto _ : state) {
        if (typed == query.size()) {
            state.PauseTiming();
            field->clear();
            settle();
            typed = 0;
            state.ResumeTiming();
        }
        ++typed;
        field->setText(query.left(typed));
        viewport->repaint();
    }
    state.counters["rowsLeft"] = static_cast<double>(w->document().noteList.arrangedObjects().size());
    closeAll(documents);
}
BENCHMARK(BM_SearchKeystroke50k)->Unit(benchmark::kMillisecond)->Iterations(330);

// Typing in the search field of a window of `notes` notes, in stored order or ordered by title
// ("byTitle"), once the search texts
// are made (the steady state): each keystroke until the table has been repainted. The query
// "17 holds" is typed and then taken back a letter at a time to the empty field: the list narrows
// to notes scattered over the whole table (every note whose number holds 17, then those ending in
// 17) and widens again. "median_ms" and "max_ms" per keystroke; "memchrMs" is one memchr pass on
// one core over the folded texts the search holds, measured in the same run: the memory-scan
// limit a keystroke is held to.
void BM_SearchKeystrokeSteady(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openOrSkip(state, documents, documentWith(notes));
    if (!w) return;
    DocumentSession& doc = w->document();
    if (state.range(1)) doc.noteSortOrder.sortByTitleAscending();
    NoteSearchCache& cache = doc.noteFilter.searchCache();
    cache.waitUntilPrepared();
    QLineEdit* field = w->searchField();
    field->setText(QStringLiteral("q"));  // takes in the prepared texts
    field->clear();
    settle();
    const QString query = QStringLiteral("17 holds");
    QStringList steps;
    for (int k = 1; k <= query.size(); ++k) steps << query.left(k);
    for (int k = query.size() - 1; k >= 0; --k) steps << query.left(k);
    std::size_t next = 0;
    QWidget* viewport = w->noteTable()->viewport();
    std::vector<double> times;
    for (auto _ : state) {
        const QString& text = steps[static_cast<qsizetype>(next++ % static_cast<std::size_t>(steps.size()))];
        perfControl("enable");
        QElapsedTimer clock;
        clock.start();
        field->setText(text);
        const double keyed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        viewport->repaint();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        perfControl("disable");
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "%-10s %8.2f ms (key %.2f) %zu rows\n", qPrintable(text), times.back(),
                         keyed, doc.noteList.arrangedObjects().size());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
    // The floor: the folded title and body of every note laid end to end, one memchr pass.
    {
        std::string joined;
        const auto plain = NoteSearchCache::defaultPlainText();
        for (const auto& n : doc.document().notes) {
            joined += foldForSearch(std::string_view(n->stringForKey("name").value_or("")));
            if (auto body = n->get("dataBody").asData())
                joined += foldForSearch(std::u16string_view(plain(*body)));
        }
        double best = 1e9;
        std::size_t found = 0;
        for (int pass = 0; pass < 5; ++pass) {
            QElapsedTimer t;
            t.start();
            found += std::memchr(joined.data(), '\x01', joined.size()) != nullptr;
            best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        benchmark::DoNotOptimize(found);
        state.counters["memchrMs"] = best;
    }
    closeAll(documents);
}
BENCHMARK(BM_SearchKeystrokeSteady)
    ->ArgNames({"notes", "byTitle"})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Args({500000, 0})
    ->Args({500000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(96);

// The first search keystroke after opening: the window painted, 0.4 s of the event loop (the
// search texts are being made meanwhile), then one keystroke until the table has been repainted.
// The letter typed is in no note, so every title and every body is to be searched. Notes whose
// texts are not made yet are answered as they are: "unansweredAtKey" of them were left at the
// keystroke, and "completeMs" is when every note was answered (the event loop running).
void BM_FirstSearchKeystrokeAfterOpening(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const QString& path = documentWith(notes);
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    for (auto _ : state) {
        state.PauseTiming();
        MainWindow* w = openPainted(documents, path);
        if (!w) {
            state.SkipWithError("open failed");
            return;
        }
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.counters["preparedAtKey"] =
            static_cast<double>(w->document().noteFilter.searchCache().bodiesPrepared());
        state.ResumeTiming();
        perfControl("enable");
        QElapsedTimer clock;
        clock.start();
        w->searchField()->setText(QStringLiteral("q"));
        w->noteTable()->viewport()->repaint();
        perfControl("disable");
        state.PauseTiming();
        NoteSearchCache& cache = w->document().noteFilter.searchCache();
        state.counters["unansweredAtKey"] = static_cast<double>(cache.unanswered());
        while (cache.unanswered() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["completeMs"] = static_cast<double>(clock.elapsed());
        state.counters["rowsShown"] = static_cast<double>(w->document().noteList.arrangedObjects().size());
        cache.waitUntilPrepared();
        closeAll(documents);
        state.ResumeTiming();
    }
}
// How long after the first paint the search texts of every note are made, the window's event
// loop running ("titlesMs": the pieces on the main thread; the time: every body too).
void BM_SearchTextsReadyAfterOpening(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const QString& path = documentWith(notes);
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    for (auto _ : state) {
        state.PauseTiming();
        MainWindow* w = openPainted(documents, path);
        if (!w) {
            state.SkipWithError("open failed");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        NoteSearchCache& cache = w->document().noteFilter.searchCache();
        while (cache.size() < static_cast<std::size_t>(notes))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["titlesMs"] = static_cast<double>(clock.elapsed());
        while (cache.preparing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        closeAll(documents);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchTextsReadyAfterOpening)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_FirstSearchKeystrokeAfterOpening)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A note renamed in a window of 50,000 notes ordered by title, and the list arranged again: the
// note moves to its new row, until the table has been repainted. "unchanged_ms": the same
// arrangement with nothing renamed, measured in the same run.
void BM_RenameNote50k(benchmark::State& state) {
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openOrSkip(state, documents, documentWith(50000));
    if (!w) return;
    DocumentSession& doc = w->document();
    doc.noteSortOrder.sortByTitleAscending();
    settle();
    const RecordPtr note = doc.document().notes[25000];
    const std::string original = note->stringForKey("name").value_or("");
    QWidget* viewport = w->noteTable()->viewport();
    std::size_t i = 0;
    for (auto _ : state) {
        perfControl("enable");
        note->set("name", Value::string(++i % 2 ? "Aardvark " + original : original));
        doc.noteList.rearrangeObjects();
        viewport->repaint();
        perfControl("disable");
    }
    QElapsedTimer t;
    t.start();
    constexpr int kAgain = 50;
    for (int k = 0; k < kAgain; ++k) {
        doc.noteList.rearrangeObjects();
        viewport->repaint();
    }
    state.counters["unchanged_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6 / kAgain;
    note->set("name", Value::string(original));
    closeAll(documents);
}
BENCHMARK(BM_RenameNote50k)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same keystrokes on the document alone (filter and arrangement, no window): what the
// window adds is the difference.
void BM_SearchKeystroke50kWithoutWindow(benchmark::State& state) {
    Services services;
    DocumentSession doc(services.context());
    if (!doc.document().readFromFile(documentWith(50000).toStdString()).ok()) {
        state.SkipWithError("read failed");
        return;
    }
    doc.noteFilter.searchFieldChanged("");
    const std::string query = "number 4217";
    std::size_t typed = 0;
    for (auto _ : state) {
        if (typed == query.size()) {
            state.PauseTiming();
            doc.noteFilter.searchFieldChanged("");
            typed = 0;
            state.ResumeTiming();
        }
        ++typed;
        doc.noteFilter.searchFieldChanged(query.substr(0, typed));
    }
}
BENCHMARK(BM_SearchKeystroke50kWithoutWindow)->Unit(benchmark::kMillisecond)->Iterations(330);

// A body of about 1 MB: long text with a picture every few paragraphs.
Bytes largeBody(int variant) {
    return writeFlattenedRtfd(bench::longNoteWithPictures(variant));
}

// `largeNotes` notes of 1 MB each, selected in turn: more of them than the editor keeps
// documents of, every selection builds its document (cold); two of them, every selection after
// the first finds it kept (warm).
// 20 notes, the first `largeNotes` of them with 1 MB bodies; written once per run. Empty (and
// the benchmark skipped) when it cannot be written.
QString largeNotesDocument(benchmark::State& state, int largeNotes, std::size_t* bodySize = nullptr) {
    static std::map<int, std::pair<QString, std::size_t>> made;
    auto it = made.find(largeNotes);
    if (it == made.end()) {
        const QString path = scratch().filePath(QString("large-%1.quilx").arg(largeNotes));
        Services services;
        DocumentSession doc(services.context());
        fill(doc, 20);
        std::size_t size = 0;
        for (int i = 0; i < largeNotes; ++i) {
            Bytes big = largeBody(i);
            size = big.size();
            doc.document().notes[static_cast<std::size_t>(i)]->set("dataBody", Value::data(std::move(big)));
        }
        std::string error;
        if (!doc.document().writeToFile(path.toStdString(), error)) {
            state.SkipWithError(error.c_str());
            return {};
        }
        it = made.emplace(largeNotes, std::make_pair(path, size)).first;
    }
    if (bodySize) *bodySize = it->second.second;
    return it->second.first;
}

void selectLargeNotes(benchmark::State& state, int largeNotes) {
    std::size_t bodySize = 0;
    const QString path = largeNotesDocument(state, largeNotes, &bodySize);
    if (path.isEmpty()) return;
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openOrSkip(state, documents, path);
    if (!w) return;
    std::vector<int> largeRows;
    const DocumentSession& doc = w->document();
    const auto& rows = doc.noteList.arrangedObjects();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < largeNotes; ++i) {
            if (rows[r] == doc.document().notes[static_cast<std::size_t>(i)])
                largeRows.push_back(static_cast<int>(r));
        }
    }
    QTableView* table = w->noteTable();
    QWidget* editor = w->noteView()->viewport();
    std::size_t next = 0;
    for (auto _ : state) {
        table->selectRow(largeRows[next++ % largeRows.size()]);
        editor->repaint();
    }
    state.counters["bodyMB"] = static_cast<double>(bodySize) / 1e6;
    closeAll(documents);
}

void BM_SelectLargeNoteCold(benchmark::State& state) {
    selectLargeNotes(state, 6);
}
BENCHMARK(BM_SelectLargeNoteCold)->Unit(benchmark::kMillisecond)->Iterations(24);

void BM_SelectLargeNoteWarm(benchmark::State& state) {
    selectLargeNotes(state, 2);
}

// Where a cold selection goes: reading the body (core), building the text document (bridge),
// laying out and painting the visible part (Qt).
void BM_LargeNoteSteps(benchmark::State& state) {
    const Bytes body = largeBody(0);
    QTextEdit view;
    view.resize(600, 700);
    view.show();
    settle();
    double parse = 0, fill = 0, paint = 0;
    std::unique_ptr<QTextDocument> shown;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const std::optional<AttributedText> text = attributedTextFromBody(ByteView(body.data(), body.size()));
        parse += static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.restart();
        auto doc = std::make_unique<QTextDocument>();
        doc->setUndoRedoEnabled(false);
        gui::fillDocument(*doc, text.value_or(AttributedText()));
        fill += static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.restart();
        view.setDocument(doc.get());
        view.viewport()->repaint();
        paint += static_cast<double>(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        shown = std::move(doc);
        state.ResumeTiming();
    }
    view.setDocument(nullptr);
    const double n = static_cast<double>(state.iterations());
    state.counters["readBodyMs"] = parse / n;
    state.counters["fillDocumentMs"] = fill / n;
    state.counters["layoutPaintMs"] = paint / n;
}
BENCHMARK(BM_LargeNoteSteps)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectLargeNoteWarm)->Unit(benchmark::kMillisecond)->Iterations(24);

// A search keystroke that filters out a shown 900,000-character note with pictures, until the
// list and the editor have been repainted; argument 1 with spelling on, 0 the same keystroke with
// it off, measured in the same run for reference. Before each keystroke the note is shown again
// and spelling has had a moment to start marking it.
void BM_SearchKeystrokeLeavingLargeNote(benchmark::State& state) {
    const bool spelling = state.range(0) != 0;
    const QString path = largeNotesDocument(state, 1);
    if (path.isEmpty()) return;
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openOrSkip(state, documents, path);
    if (!w) return;
    auto* checker = w->findChild<gui::SpellChecker*>();
    if (!checker) {
        state.SkipWithError("no spell checker");
        return;
    }
    checker->setEnabled(spelling);
    const RecordPtr large = w->document().document().notes[0];
    QLineEdit* field = w->searchField();
    QTableView* table = w->noteTable();
    QWidget* editor = w->noteView()->viewport();
    const auto showLarge = [&] {
        field->setText(QStringLiteral("number "));
        settle();
        const auto& rows = w->document().noteList.arrangedObjects();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r] == large) table->selectRow(static_cast<int>(r));
        editor->repaint();
        QElapsedTimer marking;
        marking.start();
        while (marking.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    std::vector<double> times, keyMs, queueMs;
    for (auto _ : state) {
        state.PauseTiming();
        showLarge();
        state.ResumeTiming();
        perfControl("enable");
        QElapsedTimer clock;
        clock.start();
        field->setText(QStringLiteral("number 7"));
        const double keyed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        const double queued = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        table->viewport()->repaint();
        editor->repaint();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        perfControl("disable");
        keyMs.push_back(keyed);
        queueMs.push_back(queued - keyed);
    }
    std::sort(keyMs.begin(), keyMs.end());
    std::sort(queueMs.begin(), queueMs.end());
    state.counters["key_ms"] = keyMs[keyMs.size() / 2];
    state.counters["queue_ms"] = queueMs[queueMs.size() / 2];
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
    closeAll(documents);
}
BENCHMARK(BM_SearchKeystrokeLeavingLargeNote)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(15);

// One window at 10,000, 50,000, 200,000, 500,000 or 1,000,000 notes of about 500 bytes of RTF each (a
// million make a 0.7 GB file, within the 1 GB a document may have), measured once each: run one
// size a process (--benchmark_filter=BM_AtScale/N), as the peak is the process's.
//   openMs       open to the first painted window (the iteration's time)
//   readyMs      after the paint, until the search texts of every note are made
//   settledMs    after the paint, until the process is quiet (under a tenth of a core for 0.2 s)
//   firstKeyMs   a keystroke 0.4 s after the paint (a letter no note has), to the repainted table
//   keyMedianMs, keyMaxMs   typing "17 holds" and taking it back, once the texts are made
//   saveMs       the window's save (snapshot, encode, write, fsync, read back, check, rename)
//   writeFsyncMs the same bytes written with one write and fsync (dd conv=fsync), same run
//   perNoteBeyondFile   the process's peak before the save, less what it held before the open
//                and the file's size
void BM_AtScale(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const QString& path = documentWith(notes, 500);
    const double fileBytes = static_cast<double>(QFileInfo(path).size());
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    const double before = residentBytes();
    for (auto _ : state) {
        QElapsedTimer open;
        open.start();
        const bool profileOpen = !qEnvironmentVariableIsSet("BENCH_PERF_FIRST_KEY") &&
                                 !qEnvironmentVariableIsSet("BENCH_PERF_KEYS");
        if (profileOpen) perfControl("enable");
        MainWindow* w = openPainted(documents, path);
        if (profileOpen) perfControl("disable");
        if (!w || w->document().document().notes.size() != static_cast<std::size_t>(notes)) {
            state.SkipWithError("open failed");
            return;
        }
        state.PauseTiming();
        const double openMs = static_cast<double>(open.nsecsElapsed()) / 1e6;
        DocumentSession& doc = w->document();
        NoteSearchCache& cache = doc.noteFilter.searchCache();
        QElapsedTimer sincePaint;
        sincePaint.start();
        while (sincePaint.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QLineEdit* field = w->searchField();
        QWidget* viewport = w->noteTable()->viewport();
        QElapsedTimer key;
        if (qEnvironmentVariableIsSet("BENCH_PERF_FIRST_KEY")) perfControl("enable");
        key.start();
        field->setText(QStringLiteral("q"));
        viewport->repaint();
        if (qEnvironmentVariableIsSet("BENCH_PERF_FIRST_KEY")) perfControl("disable");
        state.counters["firstKeyMs"] = static_cast<double>(key.nsecsElapsed()) / 1e6;
        while (cache.unanswered() > 0 || cache.preparing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["readyMs"] = static_cast<double>(sincePaint.elapsed());
        // Then until the process is quiet: less than a tenth of a core over a fifth of a second,
        // the event loop waiting for events meanwhile (a loop that polls would count itself).
        {
            constexpr int kWindowMs = 200;
            double cpuBefore = processCpuMs();
            QElapsedTimer window;
            window.start();
            while (sincePaint.elapsed() < 60000) {
                QEventLoop wait;
                QTimer::singleShot(kWindowMs / 4, &wait, &QEventLoop::quit);
                wait.exec();
                if (window.elapsed() < kWindowMs) continue;
                const double cpu = processCpuMs();
                if (cpu - cpuBefore < 0.1 * static_cast<double>(window.elapsed())) break;
                cpuBefore = cpu;
                window.restart();
            }
            state.counters["settledMs"] = static_cast<double>(sincePaint.elapsed() - window.elapsed());
        }
        field->clear();
        settle();

        std::vector<double> keys;
        const QString query = QStringLiteral("17 holds");
        QStringList steps;
        for (int k = 1; k <= query.size(); ++k) steps << query.left(k);
        for (int k = query.size() - 1; k >= 0; --k) steps << query.left(k);
        for (int round = 0; round < 3; ++round) {
            for (const QString& text : steps) {
                if (qEnvironmentVariableIsSet("BENCH_PERF_KEYS")) perfControl("enable");
                key.restart();
                field->setText(text);
                viewport->repaint();
                if (qEnvironmentVariableIsSet("BENCH_PERF_KEYS")) perfControl("disable");
                keys.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
            }
        }
        std::sort(keys.begin(), keys.end());
        state.counters["keyMedianMs"] = keys[keys.size() / 2];
        state.counters["keyMaxMs"] = keys.back();

        // The peak of the open window, before the save's own copies.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
        const std::string saved = scratch().filePath(QString("saved-%1.quilx").arg(notes)).toStdString();
        key.restart();
        const bool ok = doc.document().saveToFile(saved, SaveOptions{}).ok();
        state.counters["saveMs"] = static_cast<double>(key.nsecsElapsed()) / 1e6;
        if (!ok) state.SkipWithError("save failed");
        {
            const Bytes bytes = doc.document().dataOfType();
            const std::string raw = saved + ".raw";
            key.restart();
            const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool written =
                fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
            state.counters["writeFsyncMs"] = static_cast<double>(key.nsecsElapsed()) / 1e6;
            if (!written) state.SkipWithError("write failed");
            std::remove(raw.c_str());
            std::remove(saved.c_str());
        }
        state.counters["openMs"] = openMs;
        state.counters["fileMB"] = fileBytes / 1e6;
        state.counters["peakMB"] = peak / 1e6;
        state.counters["perNoteBeyondFile"] = (peak - before - fileBytes) / notes;
        closeAll(documents);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AtScale)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A 900,000-character note with pictures that a search hid, shown again by clearing the search:
// the keystroke until the editor has painted its first screen. Then keys typed in the middle of
// it with spelling on, each until the editor has repainted, the queued work of the key included.
// Argument 1: the large note; 0: a small note of the same document, the reference in the same
// run.
void BM_ReshowAndTypeInNote(benchmark::State& state) {
    const QString path = largeNotesDocument(state, 1);
    if (path.isEmpty()) return;
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    MainWindow* w = openOrSkip(state, documents, path);
    if (!w) return;
    auto* checker = w->findChild<gui::SpellChecker*>();
    if (!checker) {
        state.SkipWithError("no spell checker");
        return;
    }
    checker->setEnabled(true);
    const RecordPtr note = w->document().document().notes[state.range(0) ? 0 : 1];
    QLineEdit* field = w->searchField();
    QTableView* table = w->noteTable();
    QTextEdit* view = w->noteView();
    QWidget* editor = view->viewport();
    const auto select = [&] {
        const auto& rows = w->document().noteList.arrangedObjects();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r] == note) table->selectRow(static_cast<int>(r));
    };
    const auto idle = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    std::vector<double> reshow, keys;
    for (auto _ : state) {
        state.PauseTiming();
        field->setText(QString());
        settle();
        select();
        editor->repaint();
        idle(300);
        field->setText(QStringLiteral("no such note"));
        settle();
        editor->repaint();
        idle(300);
        state.ResumeTiming();
        perfControl("enable");
        QElapsedTimer clock;
        clock.start();
        field->setText(QString());
        const double t1 = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        const double t2 = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const bool large = w->editor().shownNote() == w->document().document().notes[0];
        if (w->editor().shownNote() != note) select();
        const double t3 = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        table->viewport()->repaint();
        const double t4 = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        editor->repaint();
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(
                stderr, "reshow: clear %.1f queue %.1f select %.1f table %.1f editor %.1f (large shown %d)\n",
                t1, t2 - t1, t3 - t2, t4 - t3, static_cast<double>(clock.nsecsElapsed()) / 1e6 - t4,
                large ? 1 : 0);
        reshow.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        perfControl("disable");
        state.PauseTiming();
        if (w->editor().shownNote() != note) {
            state.SkipWithError("the note was not shown again");
            break;
        }
        // Typing at once, a key every 30 ms (the layout's and the spell checker's slices run in
        // between, as they would).
        view->setFocus();
        for (int k = 0; k < 20; ++k) {
            const QString letter(QChar(u'a' + k % 26));
            const auto key = static_cast<Qt::Key>(Qt::Key_A + k % 26);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
            perfControl("enable");
            QElapsedTimer keyClock;
            keyClock.start();
            QApplication::sendEvent(view, &press);
            QApplication::sendEvent(view, &release);
            const double keyed = static_cast<double>(keyClock.nsecsElapsed()) / 1e6;
            QCoreApplication::processEvents();
            const double queued = static_cast<double>(keyClock.nsecsElapsed()) / 1e6;
            editor->repaint();
            keys.push_back(static_cast<double>(keyClock.nsecsElapsed()) / 1e6);
            perfControl("disable");
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && keys.back() > 8)
                std::fprintf(stderr, "key %d: %.1f ms (key %.1f, queue %.1f, paint %.1f)\n", k, keys.back(),
                             keyed, queued - keyed, keys.back() - queued);
            idle(30);
        }
        w->editor().commitPendingEdit();
        state.ResumeTiming();
    }
    if (reshow.empty() || keys.empty()) return;
    std::sort(reshow.begin(), reshow.end());
    state.counters["reshow_median_ms"] = reshow[reshow.size() / 2];
    state.counters["reshow_max_ms"] = reshow.back();
    double sum = 0;
    for (double k : keys) sum += k;
    std::sort(keys.begin(), keys.end());
    state.counters["key_mean_ms"] = sum / static_cast<double>(keys.size());
    state.counters["key_max_ms"] = keys.back();
    state.counters["keys_over_16ms"] =
        static_cast<double>(std::count_if(keys.begin(), keys.end(), [](double k) { return k > 16; }));
    closeAll(documents);
}
BENCHMARK(BM_ReshowAndTypeInNote)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Last: the peak of the whole process, with 50,000 notes open in a window.
void BM_PeakMemory50k(benchmark::State& state) {
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    documents.setAlertPresenter(&alerts);
    for (auto _ : state) {
        MainWindow* w = openPainted(documents, documentWith(50000));
        if (!w) state.SkipWithError("open failed");
        w->searchField()->setText("number 1");
        w->noteTable()->viewport()->repaint();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    closeAll(documents);
}
BENCHMARK(BM_PeakMemory50k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same document and search without a window, for comparison: run each of the two peak
// benchmarks alone (--benchmark_filter), as the peak is the whole process's.
void BM_PeakMemory50kWithoutWindow(benchmark::State& state) {
    const QString& path = documentWith(50000);
    for (auto _ : state) {
        Services services;
        DocumentSession doc(services.context());
        if (!doc.document().readFromFile(path.toStdString()).ok()) state.SkipWithError("read failed");
        doc.noteFilter.searchFieldChanged("number 1");
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["maxRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_PeakMemory50kWithoutWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string writeTo;
    int notes = 10000, bodySize = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-document=", 17) == 0) writeTo = argv[i] + 17;
        if (std::strncmp(argv[i], "--notes=", 8) == 0) notes = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--body=", 7) == 0) bodySize = std::atoi(argv[i] + 7);
    }
    if (!writeTo.empty()) {
        std::size_t size = 0;
        if (!writeDocument(writeTo, notes, &size, static_cast<std::size_t>(bodySize))) return 1;
        std::printf("%s: %d notes, %.1f MB\n", writeTo.c_str(), notes, static_cast<double>(size) / 1e6);
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
