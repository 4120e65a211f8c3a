// export-all: every note of a document of 10,000 and 50,000 notes written as a folder of
// Markdown files, against a plain writer that writes the same files (same names, same bytes,
// made beforehand) with open, write and close and nothing else, and the same writer making the
// files as durable as the export does (what the disk itself costs). The target: at most twice the plain
// writer, and time growing in step with the notes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/support/ScratchFolder.h"
#include "core/model/NoteFolderExport.h"

namespace {

using namespace quillet;
namespace fs = std::filesystem;

fs::path benchFolder() {
    static const fs::path dir = bench::scratchFolder("quillet-bench-export");
    return dir;
}

struct Corpus {
    bench::Services services;
    std::unique_ptr<DocumentSession> doc;
    // What an export writes: folders, then files with their bytes, relative to the folder.
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> files;
};

Corpus& corpus(int notes) {
    static std::map<int, std::unique_ptr<Corpus>> made;
    auto& c = made[notes];
    if (c) return *c;
    c = std::make_unique<Corpus>();
    c->doc = std::make_unique<DocumentSession>(c->services.context());
    bench::fill(*c->doc, notes);
    const fs::path reference = benchFolder() / ("reference-" + std::to_string(notes));
    exportNotesToFolder(c->doc->document().notes, reference, FolderExportFormat::Markdown);
    for (const auto& e : fs::recursive_directory_iterator(reference)) {
        const std::string rel = fs::relative(e.path(), reference).string();
        if (e.is_directory()) {
            c->folders.push_back(rel);
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            c->files.emplace_back(rel, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    fs::remove_all(reference);
    return *c;
}

void removeOutput(benchmark::State& state, const fs::path& out) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
}

void BM_ExportAll(benchmark::State& state) {
    Corpus& c = corpus(static_cast<int>(state.range(0)));
    const fs::path out = benchFolder() / "out";
    for (auto _ : state) {
        const FolderExportResult r =
            exportNotesToFolder(c.doc->document().notes, out, FolderExportFormat::Markdown);
        if (r.written != c.doc->document().notes.size()) state.SkipWithError("notes were not written");
        removeOutput(state, out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same files with nothing but mkdir, open, write and close; when `durable`, also made as
// durable as the export makes them: each file's writing started as it is written, each folder
// flushed at the end.
enum class Flush { None, EachFileStartedFoldersAtTheEnd, FileSystemAtTheEnd };

void plainWriter(benchmark::State& state, Flush flush) {
    const bool durable = flush == Flush::EachFileStartedFoldersAtTheEnd;
    Corpus& c = corpus(static_cast<int>(state.range(0)));
    const fs::path out = benchFolder() / "out";
    for (auto _ : state) {
        ::mkdir(out.c_str(), 0777);
        for (const auto& f : c.folders) ::mkdir((out / f).c_str(), 0777);
        for (const auto& [name, bytes] : c.files) {
            const int fd = ::open((out / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                state.SkipWithError("cannot write");
            if (durable) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            ::close(fd);
        }
        if (durable) {
            for (const auto& f : c.folders) {
                const int dirFd = ::open((out / f).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::fsync(dirFd);
                ::close(dirFd);
            }
            const int dirFd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(dirFd);
            ::close(dirFd);
        }
        if (flush == Flush::FileSystemAtTheEnd) {
            const int dirFd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::syncfs(dirFd);
            ::close(dirFd);
        }
        removeOutput(state, out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainWriter(benchmark::State& state) {
    plainWriter(state, Flush::None);
}
// Durable as the export is.
void BM_PlainWriterDurable(benchmark::State& state) {
    plainWriter(state, Flush::EachFileStartedFoldersAtTheEnd);
}
// Durable the other way: one syncfs, which also waits for every other program's unwritten data.
void BM_PlainWriterSyncfs(benchmark::State& state) {
    plainWriter(state, Flush::FileSystemAtTheEnd);
}

BENCHMARK(BM_ExportAll)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWriter)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWriterDurable)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWriterSyncfs)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
