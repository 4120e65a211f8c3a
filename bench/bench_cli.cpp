// Whole quillet-cli processes, start to exit: `check` of the 10,000-note document and `text` of
// the ~1 MB RTF file (the same inputs bench_document and bench_text work on in memory), so that
// what a process pays beyond its work (loading, page faults, start-up of libraries, teardown)
// shows next to those figures; `version` and `text` of a small file time the start-up alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/support/ScratchFolder.h"

extern char** environ;

namespace {

using namespace quillet;
namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path dir = bench::scratchFolder("quillet-bench-cli");
    return dir;
}

template <class Container>
fs::path written(const std::string& name, const Container& bytes) {
    fs::path p = scratch() / name;
    if (!fs::exists(p)) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return p;
}

// Runs quillet-cli with the arguments, output discarded; its wall time in seconds, or -1 when
// it could not be run or failed. No file: the command alone.
double runCli(const std::string& command, const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string cli = QUILLET_CLI_PATH, cmd = command, path = file.string();
    char* argv[] = {cli.data(), cmd.data(), path.empty() ? nullptr : path.data(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

void runEach(benchmark::State& state, const std::string& command, const fs::path& file) {
    for (auto _ : state) {
        const double t = runCli(command, file);
        if (t < 0) {
            state.SkipWithError("quillet-cli failed");
            return;
        }
        state.SetIterationTime(t);
    }
}

void BM_CliCheck_10000Notes(benchmark::State& state) {
    runEach(state, "check", written("notes.quilx", bench::sampleBytes()));
}
BENCHMARK(BM_CliCheck_10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliText_1MB_Rtf(benchmark::State& state) {
    runEach(state, "text", written("big.rtf", bench::bigDocument()));
}
BENCHMARK(BM_CliText_1MB_Rtf)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs quillet-cli with any arguments; wall time in seconds (-1 on failure) and its peak
// resident memory in bytes.
double runCliArgs(std::vector<std::string> args, long long* peakBytes) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string cli = QUILLET_CLI_PATH;
    std::vector<char*> argv{cli.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peakBytes) *peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// A 20 MB note as word processors write it: short runs, each formatted differently.
fs::path formattedNoteDocument() {
    fs::path doc = scratch() / "formatted.quilx";
    if (fs::exists(doc)) return doc;
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\n\\pard ";
    for (int i = 0; rtf.size() < (20u << 20); ++i) {
        rtf += "{\\b bold} {\\i it} {\\cf1\\f1 red} plain ";
        if (i % 10 == 9) rtf += "\\par\n";
    }
    rtf += "}";
    fs::path file = written("formatted.rtf", rtf);
    if (runCliArgs({"import", doc.string(), file.string()}, nullptr) < 0) return {};
    return doc;
}

// Export of the 20 MB formatted note as RTF; the process's peak memory is the figure that
// counts (target: at most 300 MB).
void BM_CliExportRtf_20MB_FormattedNote(benchmark::State& state) {
    fs::path doc = formattedNoteDocument();
    if (doc.empty()) {
        state.SkipWithError("cannot import the note");
        return;
    }
    long long peak = 0;
    for (auto _ : state) {
        const double t = runCliArgs({"export", doc.string(), "--note", "0", "--format", "rtf", "-o",
                                     (scratch() / "out.rtf").string()},
                                    &peak);
        if (t < 0) {
            state.SkipWithError("quillet-cli failed");
            return;
        }
        state.SetIterationTime(t);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    std::cerr << "export peak memory: " << peak / (1 << 20) << " MB\n";
}
BENCHMARK(BM_CliExportRtf_20MB_FormattedNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// `upgrade` of 50,000 notes (60 MB), the process start to exit, with its peak memory against the
// file's size; "plistlib_ms" is Python's plistlib reading and writing the same file in the same
// run (timed inside Python), the reference the upgrade is held to ("vs_plistlib").
void BM_CliUpgrade_50000Notes(benchmark::State& state) {
    const fs::path in = written("upgrade-50k.quilx", [] {
        bench::Services services;
        DocumentSession doc(services.context());
        bench::fill(doc, 50000, 960);
        return doc.document().dataOfType();
    }());
    const double fileBytes = static_cast<double>(fs::file_size(in));
    long long peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const fs::path out = scratch() / "upgraded.quilx";
        fs::remove(out);
        const double t = runCliArgs({"upgrade", in.string(), out.string()}, &peak);
        if (t < 0) {
            state.SkipWithError("quillet-cli failed");
            return;
        }
        times.push_back(t * 1e3);
        state.SetIterationTime(t);
    }
    const fs::path script = scratch() / "plistlib-roundtrip.py";
    std::ofstream(script) << "import plistlib,sys,time\n"
                             "t=time.perf_counter()\n"
                             "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                             "plistlib.dump(d,open(sys.argv[2],'wb'),fmt=plistlib.FMT_BINARY)\n"
                             "print((time.perf_counter()-t)*1000)\n";
    const std::string command = "python3 '" + script.string() + "' '" + in.string() + "' '" +
                                (scratch() / "plistlib.out").string() + "'";
    double plistlib = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &plistlib) != 1) plistlib = -1;
        ::pclose(pipe);
    }
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? 0 : times[times.size() / 2];
    state.counters["fileMB"] = fileBytes / 1e6;
    state.counters["peak_per_file"] = static_cast<double>(peak) / fileBytes;
    if (plistlib > 0) {
        state.counters["plistlib_ms"] = plistlib;
        state.counters["vs_plistlib"] = median / plistlib;
    }
}
BENCHMARK(BM_CliUpgrade_50000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up: what every command pays before its work (the target is 3 ms for both).
void BM_CliVersion(benchmark::State& state) {
    runEach(state, "version", fs::path());
}
BENCHMARK(BM_CliVersion)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliText_SmallRtf(benchmark::State& state) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 A short "
        "note with {\\b bold} and {\\i italic} words.\\par}";
    runEach(state, "text", written("small.rtf", rtf));
}
BENCHMARK(BM_CliText_SmallRtf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
