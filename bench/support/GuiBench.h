#pragma once

// What the benchmarks that drive widgets share: one typed key timed as the person typing feels
// it, the figures of many such keys, and the program's main on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace quillet::bench {

// Milliseconds from the start of a keystroke to the end of each of its phases.
struct Keystroke {
    double keyed = 0;    // the press and release handled by the widget
    double queued = 0;   // the events waiting in the loop handled (timers due, idle validation)
    double painted = 0;  // the widget repainted: the whole keystroke
};

// Whether the loop's waiting events are handled after the key (what the key itself caused) or
// before it (what piled up between two keys, which holds up the key as it would on a desktop).
enum class WaitingEvents { AfterTheKey, BeforeTheKey };

// Types one key into `target` and repaints `repainted`, timing each phase.
inline Keystroke typeKey(QWidget* target, Qt::Key key, const QString& text, QWidget* repainted,
                         WaitingEvents waiting = WaitingEvents::AfterTheKey) {
    const auto sinceStart = [](const QElapsedTimer& clock) {
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    Keystroke k;
    QElapsedTimer clock;
    clock.start();
    if (waiting == WaitingEvents::BeforeTheKey) {
        QApplication::processEvents();
        k.queued = sinceStart(clock);
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    k.keyed = sinceStart(clock);
    if (waiting == WaitingEvents::AfterTheKey) {
        QApplication::processEvents();
        k.queued = sinceStart(clock);
    }
    repainted->repaint();
    k.painted = sinceStart(clock);
    return k;
}

// The n-th letter of the alphabet, over and over: a key and the text it types.
inline Qt::Key letterKey(int n) {
    return static_cast<Qt::Key>(Qt::Key_A + n % 26);
}
inline QString letterText(int n) {
    return QString(QChar(u'a' + n % 26));
}

// <prefix>mean_ms, <prefix>p99_ms and <prefix>max_ms of the keystrokes (milliseconds).
inline void reportLatencies(benchmark::State& state, std::vector<double> ms, const std::string& prefix) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    state.counters[prefix + "mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters[prefix + "p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters[prefix + "max_ms"] = ms.back();
}

// main() of a benchmark that needs a QApplication: the offscreen platform unless one is named.
inline int runWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quillet::bench
