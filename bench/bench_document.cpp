// Reading and writing a large document: 10,000 notes with bodies of about 1 KB, 40 categories.

#include <benchmark/benchmark.h>

#include "bench/BenchInputs.h"

namespace {

using namespace quillet;

using bench::sampleBytes;
using bench::Services;

// The sample is built before the loop and stays out of the timing. Each pass reads into a new
// session, so making and destroying that session is part of the figure.
void BM_ReadFromData(benchmark::State& state) {
    const Bytes& bytes = sampleBytes();
    Services services;
    for (auto _ : state) {
        DocumentSession doc(services.context());
        bool ok = doc.document().readFromData(bytes).ok();
        benchmark::DoNotOptimize(ok);
        if (!ok || doc.document().notes.size() != 10000) state.SkipWithError("read failed");
    }
    // Lets the library report a rate: input size times passes over the measured time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadFromData)->Unit(benchmark::kMillisecond);

// Encodes a document that was itself read from the sample, loaded once before timing starts; if
// that fails, nothing is measured.
void BM_DataOfType(benchmark::State& state) {
    Services services;
    DocumentSession doc(services.context());
    if (!doc.document().readFromData(sampleBytes()).ok()) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        Bytes out = doc.document().dataOfType();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DataOfType)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
