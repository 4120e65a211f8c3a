// Typing in a note that is one large table (200 rows of 4 cells) and in one that is a 5,000-item
// list, in the document window: what each keystroke costs until the editor has repainted,
// the window's own work after each event (menu validation, the edit reaching the note) included.
// Keys come at a typist's pace, so the note's body is written while typing, as it is for a user.
// Also what the body's capture itself costs after one key, in parts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/GuiBench.h"
#include "bench/support/LongNote.h"
#include "core/model/DocumentSession.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "gui/app/DocumentManager.h"
#include "gui/text/TextBridge.h"
#include "gui/window/MainWindow.h"
#include "gui/window/NoteEditorWidget.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

constexpr int kKeystrokes = 300;

AttributedText tableNote(int rows, int columns) {
    AttributedText text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            ParagraphAttributes p;
            TableCell cell;
            cell.table = 1;
            cell.row = r;
            cell.column = c;
            cell.left = cell.top = cell.right = cell.bottom = CellBorder{0.5, std::nullopt};
            cell.padding = Edges{2, 2, 2, 2};
            p.cells = {cell};
            text.append(fromUtf8("row " + std::to_string(r) + " cell " + std::to_string(c) + "\n"),
                        defaultCharAttributes());
            text.endParagraphs(p);
        }
    }
    text.append(u"after the table", defaultCharAttributes());
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

AttributedText listNote(int items) {
    AttributedText text;
    ParagraphAttributes p;
    p.headIndent = 36;
    p.tabStops = {{11, TabStop::Kind::Left}, {36, TabStop::Kind::Left}};
    p.listItem = ListItem{1, 0, "{decimal}."};
    for (int i = 1; i <= items; ++i) {
        text.append(fromUtf8("\t" + std::to_string(i) + ".\titem number " + std::to_string(i) + "\n"),
                    defaultCharAttributes());
        text.endParagraphs(p);
    }
    text.append(u"after the list", defaultCharAttributes());
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

// Types in the middle of the note shown in a document window: letters, and with `returns` a
// Return now and then (a new cell paragraph, a new numbered item that renumbers those after it).
void typeInto(benchmark::State& state, const AttributedText& text, bool returns) {
    DocumentManager documents;
    MainWindow* w = documents.makeUntitledDocument();
    w->resize(1100, 800);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    w->document().noteCommands().addNewNote();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    w->editor().setNoteViewText(text);
    QTextEdit* edit = w->noteView();
    QTextCursor c(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
    edit->setFocus();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int k = 0; k < kKeystrokes; ++k) {
            const bool enter = returns && k % 25 == 24;
            const Qt::Key key = enter ? Qt::Key_Return : bench::letterKey(k);
            const QString typed = enter ? QStringLiteral("\r") : bench::letterText(k);
            const bench::Keystroke t = bench::typeKey(edit, key, typed, edit->viewport());
            latencies.push_back(t.painted);
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && latencies.back() > 16)
                fprintf(stderr, "key %d: %.1f ms (key %.1f, queue %.1f, paint %.1f)\n", k, latencies.back(),
                        t.keyed, t.queued - t.keyed, t.painted - t.queued);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // What waited meanwhile (the body written after a pause) counts for the next key.
        }
    }
    bench::reportLatencies(state, latencies, "key_");
    // What the editor still holds goes into the note first: the window closes without asking.
    w->editor().commitPendingEdit();
    w->document().document().updateChangeCount(ChangeType::Cleared);
    w->close();
    QApplication::processEvents();
}

void BM_TypingInA200RowTable(benchmark::State& state) {
    typeInto(state, tableNote(200, 4), state.range(0) != 0);
}
BENCHMARK(BM_TypingInA200RowTable)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TypingInA5000ItemList(benchmark::State& state) {
    typeInto(state, listNote(5000), state.range(0) != 0);
}
BENCHMARK(BM_TypingInA5000ItemList)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// What writing the body into the note costs on the GUI thread after one key (the pause's commit,
// and the one before every journal write): the whole commit, and its two halves measured apart,
// reading the editor's document into attributed text and writing that as RTFD.
// Argument 0: the 5,000-item list note; 1: the 900,000-character note with pictures.
void BM_CommitAfterOneKey(benchmark::State& state) {
    DocumentManager documents;
    MainWindow* w = documents.makeUntitledDocument();
    w->resize(1100, 800);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    w->document().noteCommands().addNewNote();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    w->editor().setNoteViewText(state.range(0) ? bench::longNoteWithPictures() : listNote(5000));
    QTextEdit* edit = w->noteView();
    QTextCursor c(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    edit->setFocus();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    std::vector<double> commits, reads, writes;
    std::size_t bodySize = 0;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::typeKey(edit, bench::letterKey(k), bench::letterText(k), edit->viewport());
        ++k;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const bool committed = w->editor().commitPendingEdit();
        commits.push_back(msSince(clock));
        state.PauseTiming();
        if (!committed) {
            state.SkipWithError("the key left no edit to commit");
            break;
        }
        clock.restart();
        const AttributedText text = attributedTextFromDocument(*edit->document());
        reads.push_back(msSince(clock));
        clock.restart();
        const Bytes body = writeFlattenedRtfd(text);
        writes.push_back(msSince(clock));
        bodySize = body.size();
        state.ResumeTiming();
    }
    state.counters["commit_median_ms"] = median(commits);
    state.counters["commit_max_ms"] = commits.empty() ? 0 : *std::max_element(commits.begin(), commits.end());
    state.counters["read_median_ms"] = median(reads);
    state.counters["write_median_ms"] = median(writes);
    state.counters["body_bytes"] = static_cast<double>(bodySize);
    w->document().document().updateChangeCount(ChangeType::Cleared);
    w->close();
    QApplication::processEvents();
}
BENCHMARK(BM_CommitAfterOneKey)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillet::bench::runWidgetBenchmarks(argc, argv);
}
