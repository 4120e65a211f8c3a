// Tables cost little: reading and writing a ~1 MB RTF document whose paragraphs sit in table
// cells (rows of three, as the macOS text system writes them) against the same paragraphs
// without the tables. The target is at most twice the time of the text without tables.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/BenchInputs.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

namespace {

using namespace quillet;

// Six benchmarks run over two RTF strings that documents() builds together on first use and keeps
// for the whole program. read() times parsing, write() times serialising text that was parsed
// beforehand, and the plain-text pair calls rtfPlainText directly. Both strings hold the same
// words but need not be the same size, so compare the times of a pair and not the byte rates.
constexpr int kColumns = 3;

const std::string& rowDefinition() {
    static const std::string def = [] {
        std::string d =
            "\\itap1\\trowd \\taflags1 \\trgaph108\\trleft-108 \\trbrdrt\\brdrnil \\trbrdrl\\brdrnil "
            "\\trbrdrr\\brdrnil \n";
        // \cellx gives a cell's right edge, measured from the same origin for the whole row, so
        // the values must rise: 3000, 6000, 9000 for the three columns.
        for (int c = 1; c <= kColumns; ++c) {
            d += "\\clvertalc \\clshdrawnil \\clwWidth2880\\clftsWidth3 \\clbrdrt\\brdrs\\brdrw20\\brdrcf2 "
                 "\\clbrdrl\\brdrs\\brdrw20\\brdrcf2 \\clbrdrb\\brdrs\\brdrw20\\brdrcf2 "
                 "\\clbrdrr\\brdrs\\brdrw20\\brdrcf2 \\clpadl100 \\clpadr100 \\gaph\\cellx" +
                 std::to_string(c * 3000) + "\n";
        }
        return d;
    }();
    return def;
}

// The same paragraphs twice: in cells, and as plain paragraphs with the same words.
struct Pair {
    std::string tables, flat;
};

const Pair& documents() {
    static const Pair pair = [] {
        std::mt19937 rng(42);
        Pair p{bench::header(), bench::header()};
        // Only the size of the table version ends the loop; the flat one receives the same
        // paragraphs and ends at whatever size they give.
        for (int i = 0; p.tables.size() < 1'000'000; ++i) {
            std::string text = bench::paragraph(rng, i);
            text.resize(text.size() - 2);  // its "\\\n"
            // The row definition comes before a row's first cell and \row after its last: i = 3
            // opens a row, i = 4 adds a middle cell, i = 5 closes it.
            const int column = i % kColumns;
            if (column == 0) p.tables += rowDefinition();
            p.tables += "\\pard\\intbl\\itap1\\pardeftab720\\sa120\\partightenfactor0\n\n\\f0\\fs24 \\cf0 " +
                        text + (column == kColumns - 1 ? "\\cell \\row\n\n" : "\\cell \n");
            p.flat += bench::paragraphStyle(1) + text + "\\\n";
        }
        p.tables += "}";
        p.flat += "}";
        return p;
    }();
    return pair;
}

// Borrows the string's bytes without copying, so the string must outlive the view; the documents
// are static and do.
ByteView view(const std::string& s) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Each iteration's result is also destroyed inside the loop, so freeing the text is part of the
// measured time.
void read(benchmark::State& state, const std::string& rtf) {
    for (auto _ : state) {
        AttributedText t = readRtf(view(rtf));
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

// Parsing happens once before the loop, where the timer is not yet running, so the figure is for
// writeRtf and freeing its output.
void write(benchmark::State& state, const std::string& rtf) {
    const AttributedText t = readRtf(view(rtf));
    for (auto _ : state) {
        Bytes out = writeRtf(t);
        benchmark::DoNotOptimize(out);
    }
}

void BM_Read_1MB_Tables(benchmark::State& state) {
    read(state, documents().tables);
}
void BM_Read_SameText_NoTables(benchmark::State& state) {
    read(state, documents().flat);
}
void BM_Write_1MB_Tables(benchmark::State& state) {
    write(state, documents().tables);
}
void BM_Write_SameText_NoTables(benchmark::State& state) {
    write(state, documents().flat);
}
void BM_PlainText_1MB_Tables(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rtfPlainText(view(documents().tables)));
}
void BM_PlainText_SameText_NoTables(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rtfPlainText(view(documents().flat)));
}

BENCHMARK(BM_Read_1MB_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_SameText_NoTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_1MB_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_SameText_NoTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_1MB_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_SameText_NoTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
