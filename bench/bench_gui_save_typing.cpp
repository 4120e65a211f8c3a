// Typing while a 200,000-note document is saved: Save takes its snapshot and hands the writing to
// the worker, and the keys typed in the note's text meanwhile are handled at once. Each figure is a
// keystroke from the key press reaching the editor to the editor repainted, events in between
// handled (the worker's result among them when it comes); one iteration is one save, typed through
// at about 30 keys a second. "max_ms" is the slowest keystroke, "snapshot_ms" what Save held the main
// thread for, "save_ms" the whole save. The same keystrokes without a save for reference.
//
//   bench_gui_save_typing [benchmark options]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/support/GuiBench.h"
#include "gui/app/DocumentManager.h"
#include "gui/window/MainWindow.h"

namespace {

using namespace quillet;
using namespace quillet::gui;

constexpr int kNotes = 200000;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

const QString& largeDocument() {
    static const QString path = [] {
        const QString file = scratch().filePath(QStringLiteral("notes-200000.quilx"));
        bench::Services services;
        DocumentSession doc(services.context());
        bench::fill(doc, kNotes, 960);
        std::string error;
        if (!doc.document().writeToFile(file.toStdString(), error)) return QString();
        return file;
    }();
    return path;
}

// The window on the large document, painted, the first note's text focused.
struct TypingWindow {
    HeadlessAlertPresenter alerts;
    DocumentManager documents;
    MainWindow* window = nullptr;

    TypingWindow() {
        documents.setAlertPresenter(&alerts);
        window = documents.openFile(largeDocument());
        if (!window) return;
        bool painted = false;
        QObject::connect(window, &MainWindow::firstPaint, window, [&painted] { painted = true; });
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        window->noteTable()->selectRow(0);
        QCoreApplication::processEvents();
        window->noteView()->setFocus();
        window->noteView()->moveCursor(QTextCursor::End);
    }
    ~TypingWindow() {
        if (!window) return;
        window->lifecycle().waitUntilIdle();
        window->document().document().updateChangeCount(ChangeType::Cleared);
    }

    // One key typed into the note's text, until the editor has been repainted (ms).
    double keystroke() {
        QWidget* text = window->noteView()->viewport();
        return bench::typeKey(text, Qt::Key_A, QStringLiteral("a"), text).painted;
    }
    // The pause between two keys, events handled meanwhile.
    static void pause() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 33) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

void report(benchmark::State& state, const std::vector<double>& keys) {
    state.counters["keystrokes"] = static_cast<double>(keys.size());
    bench::reportLatencies(state, keys, "");
}

// Manual time: the mean keystroke while the save is written.
void BM_KeystrokeDuringSave200k(benchmark::State& state) {
    TypingWindow typing;
    if (!typing.window) {
        state.SkipWithError("open failed");
        return;
    }
    DocumentLifecycle& lifecycle = typing.window->lifecycle();
    std::vector<double> all;
    double snapshots = 0, saves = 0;
    for (auto _ : state) {
        typing.keystroke();  // an edit to save
        QElapsedTimer whole;
        whole.start();
        typing.window->save();
        snapshots += static_cast<double>(lifecycle.lastSnapshotNanoseconds()) / 1e6;
        std::vector<double> keys;
        while (lifecycle.busy()) {
            TypingWindow::pause();
            if (!lifecycle.busy()) break;
            keys.push_back(typing.keystroke());
        }
        saves += static_cast<double>(whole.nsecsElapsed()) / 1e6;
        if (keys.empty()) {
            state.SkipWithError("the save ended before a key was typed");
            break;
        }
        double sum = 0;
        for (double k : keys) sum += k;
        state.SetIterationTime(sum / static_cast<double>(keys.size()) / 1e3);
        all.insert(all.end(), keys.begin(), keys.end());
    }
    report(state, all);
    state.counters["snapshot_ms"] = snapshots / static_cast<double>(state.iterations());
    state.counters["save_ms"] = saves / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeystrokeDuringSave200k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same keystrokes with no save running.
void BM_Keystroke200k(benchmark::State& state) {
    TypingWindow typing;
    if (!typing.window) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<double> all;
    for (auto _ : state) {
        TypingWindow::pause();
        const double k = typing.keystroke();
        all.push_back(k);
        state.SetIterationTime(k / 1e3);
    }
    report(state, all);
}
BENCHMARK(BM_Keystroke200k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    return quillet::bench::runWidgetBenchmarks(argc, argv);
}
