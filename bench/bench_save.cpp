// Saving 50,000 notes (about 1.2 KB of file a note): the whole save (encode, write, fsync, read
// back and check), its parts, and the references measured in the same run: the same bytes written
// with one write and fsync (what `dd conv=fsync` does), decoding the same bytes, and Python's
// plistlib reading and writing the same document (run as a subprocess; skipped without python3).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "core/format/KeyedArchive.h"

namespace {

using namespace quillet;

using bench::Services;

// Times a full save next to its parts and to a bare write with fsync, then the same document's
// round trip through Python. Both benchmarks share one Fixture, which holds the filled session,
// its encoded bytes and a scratch folder. The first call of fixture() builds it, before any timed
// loop, and its destructor removes the folder at program exit. Times are gathered in milliseconds
// and passed to the benchmark library in seconds.
constexpr int kNotes = 50000;

// Member order matters: the session is constructed from services, and doc refers into the session,
// so they must be declared in this order. Destruction runs the other way and ends the session
// before its services.
struct Fixture {
    Services services;
    DocumentSession session{services.context()};
    Document& doc = session.document();
    Bytes bytes;
    std::filesystem::path folder;
    Fixture() {
        bench::fill(session, kNotes, 960);
        bytes = doc.dataOfType();
        folder =
            std::filesystem::temp_directory_path() / ("quillet-bench-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~Fixture() {
        // The error_code form does not throw on a file system error, which in a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Takes a copy, so sorting leaves the caller's order alone. Seven values give index 3, the middle
// one; four give index 2, the upper of the two middle ones; none gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double timeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double heapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

// The figures of every step are medians over the iterations, reported side by side.
void BM_Save50k(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = (f.folder / "notes.quilx").string();
    const std::string raw = (f.folder / "raw.bin").string();
    std::vector<double> save, encode, snapshot, archive, decode, write;
    for (auto _ : state) {
        save.push_back(timeMs([&] {
            if (!f.doc.saveToFile(path).ok()) state.SkipWithError("save failed");
        }));
        encode.push_back(timeMs([&] { benchmark::DoNotOptimize(f.doc.dataOfType().size()); }));
        Value taken;
        snapshot.push_back(timeMs([&] { taken = f.doc.saveSnapshot(); }));
        archive.push_back(
            timeMs([&] { benchmark::DoNotOptimize(Document::encodeSaveSnapshot(taken).size()); }));
        decode.push_back(timeMs([&] {
            Value root;
            std::string error;
            if (!decodeKeyedArchive(f.bytes, root, error)) state.SkipWithError("decode failed");
        }));
        write.push_back(timeMs([&] {
            const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool ok =
                fd >= 0 &&
                ::write(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size()) &&
                ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
            if (!ok) state.SkipWithError("write failed");
        }));
        state.SetIterationTime(save.back() / 1e3);
    }
    state.counters["fileMB"] = static_cast<double>(f.bytes.size()) / 1e6;
    state.counters["save_ms"] = median(save);
    state.counters["encode_ms"] = median(encode);
    state.counters["snapshot_ms"] = median(snapshot);
    state.counters["archive_ms"] = median(archive);
    state.counters["decode_ms"] = median(decode);
    state.counters["write_fsync_ms"] = median(write);
    state.counters["save_per_write_fsync"] = median(save) / median(write);
}
BENCHMARK(BM_Save50k)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The save of 10,000 to 1,000,000 notes of about 500 bytes of RTF each (a million make a 0.7 GB
// file), against the same bytes written with one write and fsync (what `dd conv=fsync` does), in
// the same run: medians of three of each. Run one size a process (--benchmark_filter=
// BM_SaveAtScale/N) for its peak: peak_per_file is the process's peak resident size over the
// file's size, taken after the saves (the document itself included), save_peak_per_file what the
// saves added to it.
void BM_SaveAtScale(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Services services;
    DocumentSession session{services.context()};
    bench::fill(session, notes, 500);
    Document& doc = session.document();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillet-bench-scale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "notes.quilx").string();
    const std::string raw = (folder / "raw.bin").string();
    std::vector<double> save, write;
    double fileBytes = 0;
    struct rusage filled {};
    ::getrusage(RUSAGE_SELF, &filled);
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            save.push_back(timeMs([&] {
                if (!doc.saveToFile(path).ok()) state.SkipWithError("save failed");
            }));
        }
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        fileBytes = static_cast<double>(std::filesystem::file_size(path));
        state.counters["peak_per_file"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / fileBytes;
        // What the saves added to the peak of the filled document.
        state.counters["save_peak_per_file"] =
            static_cast<double>(usage.ru_maxrss - filled.ru_maxrss) * 1024.0 / fileBytes;
        {
            const Bytes bytes = doc.dataOfType();
            for (int round = 0; round < 3; ++round) {
                write.push_back(timeMs([&] {
                    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    const bool ok =
                        fd >= 0 &&
                        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                        ::fsync(fd) == 0;
                    if (fd >= 0) ::close(fd);
                    if (!ok) state.SkipWithError("write failed");
                }));
            }
        }
        state.SetIterationTime(median(save) / 1e3);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.counters["fileMB"] = fileBytes / 1e6;
    state.counters["save_ms"] = median(save);
    state.counters["write_fsync_ms"] = median(write);
    state.counters["save_per_write_fsync"] = median(save) / median(write);
}
BENCHMARK(BM_SaveAtScale)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// plistlib reading and writing the same file, timed inside Python (no interpreter start-up).
void BM_Save50kPlistlib(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = (f.folder / "plistlib.quilx").string();
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) {
            state.SkipWithError("cannot write the document");
            if (out) std::fclose(out);
            return;
        }
        std::fclose(out);
    }
    // The script repeats the round trip as often as the benchmark will iterate and prints one time
    // in milliseconds for each, separated by spaces.
    const std::string script =
        "import plistlib,time,sys\n"
        "p=sys.argv[1]\n"
        "ts=[]\n"
        "for i in range(" +
        std::to_string(state.max_iterations) +
        "):\n"
        "  t=time.perf_counter()\n"
        "  d=plistlib.load(open(p,'rb'))\n"
        "  plistlib.dump(d,open(p+'.out','wb'),fmt=plistlib.FMT_BINARY)\n"
        "  ts.append((time.perf_counter()-t)*1000)\n"
        "print(' '.join('%.3f'%x for x in ts))\n";
    const std::string scriptPath = (f.folder / "roundtrip.py").string();
    if (std::FILE* s = std::fopen(scriptPath.c_str(), "w")) {
        std::fputs(script.c_str(), s);
        std::fclose(s);
    }
    // The quotes keep a temporary path with spaces in one argument.
    const std::string command = "python3 '" + scriptPath + "' '" + path + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<double> times;
    if (pipe) {
        double t = 0;
        while (std::fscanf(pipe, "%lf", &t) == 1) times.push_back(t);
        ::pclose(pipe);
    }
    // If python3 is missing or the script fails before printing, no number is read and the
    // benchmark is skipped.
    if (times.empty()) {
        state.SkipWithError("python3 plistlib did not run");
        return;
    }
    std::size_t i = 0;
    // Replays the times already measured. The index stops at the last one, so two times over three
    // iterations would give 0, 1, 1.
    for (auto _ : state) state.SetIterationTime(times[std::min(i++, times.size() - 1)] / 1e3);
    state.counters["plistlib_ms"] = median(times);
}
BENCHMARK(BM_Save50kPlistlib)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The hold of the main thread when Save is pressed: the snapshot of a document of N notes read
// from its file (bodies of about 500 bytes), one note edited between two snapshots; the median of
// the iterations, the slowest in "max_ms". "first_ms" is the first snapshot after the read (it
// also pays the allocator's tidying of what the reader freed), "changes" how far a snapshot moves
// the records' change count (what makes the search and order caches look at every note again),
// "heldBytes" what a held snapshot costs a note (the heap in use while one is held, less before).
void BM_SnapshotHold(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Services services;
    DocumentSession session{services.context()};
    {
        Services making;
        DocumentSession made{making.context()};
        bench::fill(made, notes, 500);
        const Bytes bytes = made.document().dataOfType();
        if (!session.document().readFromData(bytes).ok()) {
            state.SkipWithError("read failed");
            return;
        }
    }
    Document& doc = session.document();
    std::vector<double> times;
    double changes = 0, held = 0;
    {
        const double before = heapInUse();
        Value kept;
        state.counters["first_ms"] = timeMs([&] { kept = doc.saveSnapshot(); });
        held = (heapInUse() - before) / notes;
    }
    for (auto _ : state) {
        const std::uint64_t count = Record::changeCount();
        Value taken;
        times.push_back(timeMs([&] { taken = doc.saveSnapshot(); }));
        changes = static_cast<double>(Record::changeCount() - count);
        state.SetIterationTime(times.back() / 1e3);
        // A keystroke's edit between two saves.
        doc.notes[static_cast<std::size_t>(times.size()) % doc.notes.size()]->set(
            key::name, Value::string("edited " + std::to_string(times.size())));
    }
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["changes"] = changes;
    state.counters["heldBytes"] = held;
}
BENCHMARK(BM_SnapshotHold)
    ->Arg(200000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
