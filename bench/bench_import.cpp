// Import speed: a CherryTree document of 10,000 nodes (.ctd) and a folder of 10,000 Markdown
// files, each read and put into a document as one import (the target: under 2 s each).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ScratchFolder.h"
#include "core/model/DocumentSession.h"
#include "core/model/NoteImport.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"

namespace {

using namespace quillet;
namespace fs = std::filesystem;

// The CherryTree writer does not read kNodes: its two loops of 100 give the 10,000, so the count
// expected here and those loops must change together. kFiles below does drive the loop that writes
// the Markdown files.
constexpr int kNodes = 10000;
constexpr int kFiles = 10000;
constexpr const char* kPng64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// The static keeps one folder for the whole run, so main() removes the same folder that the two
// input builders wrote into.
fs::path benchFolder() {
    static const fs::path dir = bench::scratchFolder("quillet-bench-import");
    return dir;
}

// 100 top nodes of 99 children each, a few styled runs each, a picture in every tenth.
const fs::path& cherryTreeDocument() {
    // Written on the first call and reused after it. The benchmark calls this for importInto()'s
    // argument, before the timed loop starts, so making the file is not measured.
    static const fs::path path = [] {
        fs::path p = benchFolder() / "big.ctd";
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cherrytree>\n";
        int id = 0;
        for (int top = 0; top < 100; ++top) {
            for (int child = 0; child < 100; ++child) {
                ++id;
                out << "<node name=\"Node " << id << "\" unique_id=\"" << id
                    << "\" prog_lang=\"custom-colors\" tags=\"\" readonly=\"0\" ts_creation=\"1690000000\" "
                       "ts_lastsave=\"1690000100\">"
                    << "<rich_text scale=\"h2\">Heading " << id << "</rich_text>"
                    << "<rich_text>\nSome ordinary text of a note, with </rich_text>"
                    << "<rich_text weight=\"heavy\">bold</rich_text><rich_text> and </rich_text>"
                    << "<rich_text style=\"italic\">italic</rich_text>"
                    << "<rich_text> words &amp; a link: </rich_text>"
                    << "<rich_text link=\"webs https://example.org\">example</rich_text>"
                    << "<rich_text>\nA second paragraph that goes on for a while to look like a real note.\n"
                       "</rich_text>";
                // Ids 10, 20 and so on up to 10,000 get a picture, 1,000 in all. The top nodes
                // have ids 1, 101, 201 and so on, so the pictures fall in children.
                if (id % 10 == 0)
                    out << "<encoded_png char_offset=\"5\" justification=\"left\">" << kPng64
                        << "</encoded_png>";
                // Child 0 is the top node and stays open here, so the next 99 nodes are written
                // inside it. For top 0, node 1 holds nodes 2 to 100, and the tag after the inner
                // loop closes node 1.
                if (child == 0) continue;  // its children follow inside it
                out << "</node>\n";
            }
            out << "</node>\n";
        }
        out << "</cherrytree>\n";
        return p;
    }();
    return path;
}

// 100 folders (categories) of 100 Markdown files each.
const fs::path& markdownFolder() {
    static const fs::path path = [] {
        fs::path root = benchFolder() / "markdown";
        for (int f = 0; f < kFiles; ++f) {
            fs::path dir = root / ("Folder " + std::to_string(f / 100));
            // An ofstream does not create folders, so the folder has to exist before its first
            // note is opened. File 200 makes "Folder 2", and files 201 to 299 find it there.
            if (f % 100 == 0) fs::create_directories(dir);
            std::ofstream out(dir / ("note " + std::to_string(f) + ".md"), std::ios::binary);
            out << "---\ntitle: Note " << f << "\ntags: [bench]\n---\n# Heading " << f
                << "\n\nSome **bold** and *italic* text with `code` and a [link](https://example.org).\n\n"
                   "- first item\n- second item\n  1. nested\n\n> a quote\n\n```\ncode block\n```\n";
        }
        return root;
    }();
    return path;
}

// Shared body of both benchmarks. Each pass builds a new document, since the check compares its
// whole note count with `expected`: a document kept between passes would hold 20,000 notes after
// the second.
void importInto(benchmark::State& state, const fs::path& path, std::size_t expected) {
    for (auto _ : state) {
        HeadlessMainQueue queue;
        HeadlessAlertPresenter alerts;
        HeadlessWorkspace workspace;
        DocumentSession doc(DocumentContext{queue, alerts, workspace, nullptr});
        doc.addCategoryIfCategoryIsEmpty();
        ImportResult result = readImport(std::vector<fs::path>{path});
        const std::size_t added = addImportedNotes(doc, std::move(result.notes));
        // Drained within the timed loop, so that work left on the queue counts towards the import
        // and is done before the notes are counted.
        queue.drain();
        // An import that dropped notes would look faster than it is, so a wrong count or a single
        // reported failure turns the result into an error instead of a time.
        if (added != expected || doc.document().notes.size() != expected || !result.failures.empty()) {
            state.SkipWithError("the import did not bring every note");
            return;
        }
        benchmark::DoNotOptimize(doc.document().notes.data());
    }
    state.counters["notes"] = static_cast<double>(expected);
}

void BM_ImportCherryTree10000Nodes(benchmark::State& state) {
    importInto(state, cherryTreeDocument(), kNodes);
    state.counters["MB"] = static_cast<double>(fs::file_size(cherryTreeDocument())) / 1e6;
}
BENCHMARK(BM_ImportCherryTree10000Nodes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportMarkdownFolder10000Files(benchmark::State& state) {
    importInto(state, markdownFolder(), kFiles);
}
BENCHMARK(BM_ImportMarkdownFolder10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs because the inputs are kept on disk and shared between passes.
    fs::remove_all(benchFolder());
    return 0;
}
