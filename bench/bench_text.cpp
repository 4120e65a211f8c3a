// Plain-text extraction speed: a ~1 MB TextEdit-style RTF document and 10,000 typical note
// bodies (flattened RTFD), each measured against `unrtf --text` run on the same input in the
// same run (wall time of the subprocess).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/support/ScratchFolder.h"
#include "core/text/Body.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

// Times the library's text extraction in this process and unrtf as a child process, then prints
// how many times faster the library is. Each side of a comparison leaves its mean in a global, and
// main() reads these once all benchmarks have run, so a ratio appears only if both of its sides
// did. The generated inputs are built once and shared, while files for unrtf go to a scratch
// folder that main() deletes at the end.
extern char** environ;

namespace {

using namespace quillet;
using bench::bigDocument;
using bench::header;
using bench::paragraph;
using bench::paragraphStyle;
namespace fs = std::filesystem;

// A full path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
constexpr const char* kUnrtf = "/usr/bin/unrtf";

// Typical notes: a few paragraphs, some with an image attachment.
const std::vector<Bytes>& noteBodies() {
    // The fixed seed makes the same 10,000 bodies in each run, so figures from different runs can
    // be compared.
    static const std::vector<Bytes> bodies = [] {
        std::mt19937 rng(7);
        std::vector<Bytes> out;
        out.reserve(10000);
        for (int n = 0; n < 10000; ++n) {
            std::string rtf = header();
            int paras = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < paras; ++i) {
                rtf += paragraphStyle(i);
                std::string p = paragraph(rng, n + i);
                // Keeps at most 200 to 799 characters, so that bodies vary in length. The cut can
                // drop the paragraph's own ending, which is why a line break is added afterwards.
                rtf += p.substr(0, 200 + rng() % 600) + "\\\n";
            }
            RtfdContents c;
            // Every fifth note (0, 5, 10 and so on, 2,000 in all) carries an attachment. The name
            // inside the graphic group and the name in c.files must stay the same, since that ties
            // the two together.
            if (n % 5 == 0) {
                rtf +=
                    "{{\\NeXTGraphic image.png \\width2000 \\height1000 \\appleattachmentpadding0 "
                    "\\appleembedtype0 "
                    "\\appleaqc\n}\xac}";
                c.files.push_back({"image.png", std::make_shared<const Bytes>(Bytes(3000, 0x42))});
            }
            rtf += "}";
            c.rtf = std::make_shared<const Bytes>(rtf.begin(), rtf.end());
            out.push_back(writeFlattenedRtfd(c, 1700000000));
        }
        return out;
    }();
    return bodies;
}

// scratchFolder() empties the folder it returns, so the static matters: a second call to it would
// delete the input files already written.
fs::path scratch() {
    static const fs::path dir = bench::scratchFolder("quillet-bench-text");
    return dir;
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before unrtf is started on it.
void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// Runs `unrtf --text file` with output discarded; returns its wall time in seconds.
double runUnrtf(const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = file.string();
    char* argv[] = {const_cast<char*>("unrtf"), const_cast<char*>("--text"), path.data(), nullptr};
    // The clock starts after the redirections are set up and stops once waitpid has seen the child
    // exit, so it covers process start, conversion and exit. A negative result means the process
    // could not be started.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, kUnrtf, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Mean seconds for one document or one note body. Zero means that the benchmark was filtered out
// or skipped, and main() relies on that. The framework may call a benchmark several times while it
// settles on an iteration count; each call overwrites the value, so the last one stands.
double gOursBig = 0, gUnrtfBig = 0, gOursNote = 0, gUnrtfNote = 0;

void BM_PlainText_1MB_Rtf(benchmark::State& state) {
    const std::string& doc = bigDocument();
    ByteView v(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto text = rtfPlainText(v);
        benchmark::DoNotOptimize(text.data());
        // The time is added up here as well as by the framework, because main() needs the mean
        // after the benchmark's state is gone.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gOursBig = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PlainText_1MB_Rtf)->Unit(benchmark::kMillisecond);

// Builds the full attributed text from the same document, to set beside the plain-text figure
// above; it takes no part in the printed ratios.
void BM_FullReader_1MB_Rtf(benchmark::State& state) {
    const std::string& doc = bigDocument();
    ByteView v(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
    for (auto _ : state) {
        auto text = readRtf(v);
        benchmark::DoNotOptimize(text.length());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_FullReader_1MB_Rtf)->Unit(benchmark::kMillisecond);

void BM_Unrtf_1MB_Rtf(benchmark::State& state) {
    // Skipping before the loop leaves gUnrtfBig at zero, so the comparison line is left out and
    // the other benchmarks still run.
    if (::access(kUnrtf, X_OK) != 0) {
        state.SkipWithError("unrtf is not installed");
        return;
    }
    fs::path file = scratch() / "big.rtf";
    writeFile(file, bigDocument());
    double total = 0;
    for (auto _ : state) {
        double t = runUnrtf(file);
        if (t < 0) {
            state.SkipWithError("cannot run unrtf");
            return;
        }
        state.SetIterationTime(t);
        total += t;
    }
    gUnrtfBig = total / static_cast<double>(state.iterations());
}
// Manual time reports the child's wall time as measured by runUnrtf; this process's own CPU time
// would miss the work done in the child.
BENCHMARK(BM_Unrtf_1MB_Rtf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainText_10000_NoteBodies(benchmark::State& state) {
    const auto& bodies = noteBodies();
    std::size_t chars = 0;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& b : bodies) {
            auto text = plainTextOfBody(ByteView(b.data(), b.size()));
            chars += text.size();
            benchmark::DoNotOptimize(text.data());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(chars);
    // Divided twice, first by iterations and then by bodies: 0.5 s over 10 iterations is 50 ms a
    // pass, or 5 us a note.
    gOursNote = total / static_cast<double>(state.iterations()) / static_cast<double>(bodies.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bodies.size()));
}
BENCHMARK(BM_PlainText_10000_NoteBodies)->Unit(benchmark::kMillisecond);

// unrtf cannot read flattened RTFD: it gets each body's TXT.rtf as a file. Starting 10,000
// processes per iteration would take minutes, so each iteration runs it on 200 of the notes and
// the time is scaled to the 10,000.
void BM_Unrtf_10000_NoteBodies(benchmark::State& state) {
    if (::access(kUnrtf, X_OK) != 0) {
        state.SkipWithError("unrtf is not installed");
        return;
    }
    const auto& bodies = noteBodies();
    constexpr std::size_t kSample = 200;
    std::vector<fs::path> files;
    // The stride is 10,000 / 200 = 50, so the sample takes bodies 0, 50, 100 up to 9,950.
    // Extracting and writing the files happens before the loop and is not timed.
    for (std::size_t i = 0; i < kSample; ++i) {
        auto rtf = flattenedRtfdText(ByteView(bodies[i * (bodies.size() / kSample)].data(),
                                              bodies[i * (bodies.size() / kSample)].size()));
        fs::path p = scratch() / ("note" + std::to_string(i) + ".rtf");
        writeFile(p, std::string(rtf->begin(), rtf->end()));
        files.push_back(p);
    }
    double total = 0;
    for (auto _ : state) {
        double t = 0;
        for (const auto& f : files) t += runUnrtf(f);
        // If the 200 runs take 0.4 s, the factor of 50 reports 20 s for all the notes; dividing by
        // the number of bodies below brings that back to 2 ms a note.
        double scaled = t * static_cast<double>(bodies.size()) / kSample;
        state.SetIterationTime(scaled);
        total += scaled;
    }
    gUnrtfNote = total / static_cast<double>(state.iterations()) / static_cast<double>(bodies.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bodies.size()));
}
BENCHMARK(BM_Unrtf_10000_NoteBodies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the clean-up and the comparison must follow
// the benchmarks. Initialize has to come first: it removes the flags it knows, and what is left is
// reported as unrecognized.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    // Both values must be set, which also avoids dividing by zero. With 0.004 s against 0.2 s it
    // prints 4.00 ms, 200.0 ms and 50x.
    if (gOursBig > 0 && gUnrtfBig > 0) {
        std::printf("1 MB RTF: %.2f ms, unrtf --text %.1f ms: %.0fx faster\n", gOursBig * 1e3,
                    gUnrtfBig * 1e3, gUnrtfBig / gOursBig);
    }
    if (gOursNote > 0 && gUnrtfNote > 0) {
        std::printf("note body: %.2f us, unrtf --text %.0f us: %.0fx faster\n", gOursNote * 1e6,
                    gUnrtfNote * 1e6, gUnrtfNote / gOursNote);
    }
    return 0;
}
