// Whole quillet-cli processes, start to exit: `check` of the 10,000-note document and `text` of
// the ~1 MB RTF file (the same inputs bench_document and bench_text work on in memory), so that
// what a process pays beyond its work (loading, page faults, start-up of libraries, teardown)
// shows next to those figures.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchInputs.h"

extern char** environ;

namespace {

using namespace quillet;
namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quillet-bench-cli-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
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
// it could not be run or failed.
double runCli(const std::string& command, const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string cli = QUILLET_CLI_PATH, cmd = command, path = file.string();
    char* argv[] = {cli.data(), cmd.data(), path.data(), nullptr};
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
