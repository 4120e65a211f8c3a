// Spell checking a 100,000-word note (1,000 paragraphs of 100 words, one word in fifty
// misspelt): how long attaching the checker holds the editor up, how soon the first marks show,
// how long until every word has its answer, and what a keystroke costs while the dictionary is
// still busy (each keystroke: the answers waiting in the event queue, the key, a repaint).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/GuiBench.h"
#include "gui/editor/SpellChecker.h"

using namespace quillet::gui;

namespace {

constexpr int kParagraphs = 1000;
constexpr int kWordsPerParagraph = 100;
constexpr int kKeystrokes = 300;

// Words the dictionary knows: the installed English word list, else a small fixed list.
QStringList vocabulary() {
    QStringList words;
    QFile dic(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    if (dic.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first line of a hunspell .dic file holds the word count, so it is read and dropped.
        dic.readLine();
        while (!dic.atEnd() && words.size() < 8000) {
            // Affix flags follow a slash, so "walk/DGS" gives "walk".
            const QString w = QString::fromUtf8(dic.readLine()).section(u'/', 0, 0).trimmed();
            // The length test comes first, so front() is not called on an empty string. Names,
            // abbreviations and words with apostrophes drop out.
            if (w.size() >= 3 && w.size() <= 10 && w.front().isLower() &&
                std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
                words << w;
        }
    }
    // A missing or very short word list is replaced as a whole, not topped up.
    if (words.size() < 100)
        words = QStringLiteral(
                    "the of and to in is was that for it with as his on be at by had are but from or "
                    "have not they which one you were her all she there would their we him been has "
                    "when who will more no if out so said what up its about into than them can only")
                    .split(u' ');
    return words;
}

struct Note {
    QString text;
    int firstMisspelt = -1;  // document position inside the first misspelt word
};

Note makeNote() {
    const QStringList words = vocabulary();
    // The fixed seed gives the same note on every run with the same vocabulary, so timings can be
    // compared.
    QRandomGenerator random(42);
    Note note;
    QStringList paragraphs;
    for (int p = 0; p < kParagraphs; ++p) {
        QStringList line;
        for (int w = 0; w < kWordsPerParagraph; ++w) {
            QString word = words[random.bounded(static_cast<int>(words.size()))];
            // bounded(50) yields 0 to 49, hence one word in fifty; "house" becomes "qzhousexq".
            if (random.bounded(50) == 0) word = QStringLiteral("qz") + word + QStringLiteral("xq");
            line << word;
        }
        paragraphs << line.join(u' ');
    }
    // Each newline starts a new text block and takes one position in the document, so an index
    // into this string is also a document position.
    note.text = paragraphs.join(u'\n');
    // The added 1 puts the position between the "q" and the "z", inside the word and not on its
    // edge.
    note.firstMisspelt = static_cast<int>(note.text.indexOf(QStringLiteral("qz"))) + 1;
    return note;
}

const Note& note() {
    // Built on the first call and then shared by both benchmarks.
    static const Note n = makeNote();
    return n;
}

void BM_SpellCheckLongNote(benchmark::State& state) {
    double attachMs = 0, firstMs = 0, allMs = 0;
    for (auto _ : state) {
        QTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        edit.setPlainText(note().text);
        // Showing and filling the editor queues events; they are handled here so that their cost
        // stays out of the attach time.
        QApplication::processEvents();
        SpellChecker checker;
        QElapsedTimer clock;
        clock.start();
        checker.attach(&edit);
        attachMs = clock.nsecsElapsed() / 1e6;
        // Sleeps until an event arrives instead of spinning. The clock is not restarted between
        // stages, so the three figures are all measured from just before attach.
        while (!checker.isMarkedAt(note().firstMisspelt))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        firstMs = clock.nsecsElapsed() / 1e6;
        while (!checker.isIdle()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        allMs = clock.nsecsElapsed() / 1e6;
        // Manual time is given in seconds: 2500 ms is passed as 2.5.
        state.SetIterationTime(allMs / 1e3);
    }
    // The variables are overwritten by each iteration, so the counters show the last one.
    state.counters["attach_ms"] = attachMs;
    state.counters["first_marks_ms"] = firstMs;
    state.counters["all_checked_ms"] = allMs;
}

void BM_TypingWhileChecking(benchmark::State& state) {
    std::vector<double> latencies;
    for (auto _ : state) {
        QTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        edit.setPlainText(note().text);
        QApplication::processEvents();
        // Typing in the middle of the note, on screen.
        QTextCursor c(edit.document()->findBlockByNumber(kParagraphs / 2));
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        edit.setFocus();
        SpellChecker checker;
        if (state.range(0)) checker.attach(&edit);
        latencies.clear();
        int typedWhileBusy = 0;
        for (int k = 0; k < kKeystrokes; ++k) {
            const bool busy = state.range(0) && !checker.isIdle();
            const quillet::bench::Keystroke t =
                quillet::bench::typeKey(&edit, quillet::bench::letterKey(k), quillet::bench::letterText(k),
                                        edit.viewport(), quillet::bench::WaitingEvents::BeforeTheKey);
            latencies.push_back(t.painted);
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && latencies.back() > 16)
                fprintf(stderr, "key %d: %.1f ms (queue %.1f, key %.1f) busy=%d\n", k, latencies.back(),
                        t.queued, t.keyed - t.queued, busy ? 1 : 0);
            if (busy) ++typedWhileBusy;
            // A quick typist: a key every few milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        state.counters["typed_while_busy"] = typedWhileBusy;
    }
    quillet::bench::reportLatencies(state, latencies, "key_");
}

BENCHMARK(BM_SpellCheckLongNote)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Argument 0: the same typing with no checker, for comparison.
BENCHMARK(BM_TypingWhileChecking)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillet::bench::runWidgetBenchmarks(argc, argv);
}
