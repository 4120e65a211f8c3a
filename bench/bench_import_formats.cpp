// Imports of other programs' exports and of files made to hurt an importer: an Evernote export
// of 5,000 and of 10,000 notes with pictures, and each hostile case at two sizes, so that the
// figures show the cost growing with the input, not with its square. Hostile inputs beyond the
// caps are refused; the ones just within them are read.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bench/support/ScratchFolder.h"
#include "core/model/DocumentSession.h"
#include "core/model/NoteImport.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/storage/CherryTreeDatabase.h"
#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/text/SafeXml.h"
#include "core/util/Md5.h"

namespace {

using namespace quillet;
namespace fs = std::filesystem;

// One folder for the run. The generated inputs stay in it under names that carry their size, and
// main() removes it at the end.
fs::path benchFolder() {
    static const fs::path dir = bench::scratchFolder("quillet-bench-formats");
    return dir;
}

// A 1x1 PNG, made different for each note (its last bytes) so that each has a hash of its own.
std::string pictureBase64(int i) {
    // The prefix has 94 characters and no padding. Four more digits and "==" make 100, a multiple
    // of four, as padded base64 needs.
    std::string b64 =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg";
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Writes i as four base64 digits, lowest six bits first: 5000 is 8 + 14 * 64 + 1 * 4096, which
    // gives "IOBA". The last digit stays 'A' for every i below 262,144, which matters because the
    // padding drops part of that digit's bits; the other three tell the notes apart.
    for (int k = 0; k < 4; ++k) b64 += kAlphabet[(i >> (6 * k)) & 63];
    return b64 + "==";
}

const fs::path& evernoteExport(int notes) {
    static std::map<int, fs::path> made;
    // An empty path marks a size not written yet. References into a std::map stay valid when other
    // keys are added, so the one returned for 5,000 notes still holds after the 10,000 export is
    // made.
    auto& path = made[notes];
    if (!path.empty()) return path;
    path = benchFolder() / ("export-" + std::to_string(notes) + ".enex");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export4.dtd\">\n"
           "<en-export export-date=\"20240101T000000Z\" application=\"Evernote\" version=\"10.68.2\">\n";
    for (int i = 0; i < notes; ++i) {
        const std::string b64 = pictureBase64(i);
        // The hash is taken over the decoded picture bytes, not over the base64 text, because an
        // en-media element names its resource by the MD5 of the resource's data. Hashing the text
        // would leave the note's reference matching no picture.
        const std::string hash = md5Hex(*importtext::decodeBase64(b64));
        out << "<note><title>Note " << i << "</title><created>20230501T100000Z</created>"
            << "<updated>20230502T100000Z</updated><tag>Folder " << i % 50 << "</tag><tag>bench</tag>"
            << "<content><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
               "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\"><en-note>"
               "<h2>Heading</h2><div>Some <b>bold</b> and <i>italic</i> text with a <a "
               "href=\"https://example.org\">link</a>.</div>"
               "<ul><li>first</li><li>second</li></ul><div><en-todo checked=\"true\"/>done</div>"
               "<table><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr></table>"
               "<div><en-media hash=\""
            << hash << "\" type=\"image/png\"/></div></en-note>]]></content>"
            << "<resource><data encoding=\"base64\">" << b64 << "</data><mime>image/png</mime>"
            << "<resource-attributes><file-name>picture.png</file-name></resource-attributes></resource></"
               "note>\n";
    }
    out << "</en-export>\n";
    return path;
}

void BM_ImportEvernoteExport(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    // Fetched before the loop, so writing the export and hashing its pictures stay out of the
    // measured time.
    const fs::path& path = evernoteExport(notes);
    for (auto _ : state) {
        HeadlessMainQueue queue;
        HeadlessAlertPresenter alerts;
        HeadlessWorkspace workspace;
        DocumentSession doc(DocumentContext{queue, alerts, workspace, nullptr});
        doc.addCategoryIfCategoryIsEmpty();
        ImportResult result = readImport(std::vector<fs::path>{path});
        std::size_t pictures = 0;
        // Counted before the notes are moved into addImportedNotes(), after which result.notes can
        // no longer be relied on.
        for (const auto& n : result.notes) pictures += n.text.attachments().size();
        const std::size_t added = addImportedNotes(doc, std::move(result.notes));
        queue.drain();
        // Each generated note carries one picture, so the total of attachments has to equal the
        // number of notes added. A fast import that lost pictures is thus reported as an error.
        if (added != static_cast<std::size_t>(notes) || pictures != added) {
            state.SkipWithError("the import did not bring every note with its picture");
            return;
        }
    }
    state.counters["notes"] = notes;
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(BM_ImportEvernoteExport)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- CherryTree databases ----------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Makes a database with CherryTree's two tables and lets `fill` add the rows. A file already there
// is returned as it is and `fill` does not run, so the name must carry whatever varies in the
// content. This also spares the rebuild when the library calls a benchmark function again to
// settle its iteration count.
fs::path cherryTree(const std::string& name, const std::function<void(sqlite3*)>& fill) {
    const fs::path p = benchFolder() / (name + ".ctb");
    if (fs::exists(p)) return p;
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    exec(db,
         "CREATE TABLE node (node_id INTEGER UNIQUE,name TEXT,txt TEXT,syntax TEXT,tags TEXT,is_ro INTEGER,"
         "is_richtxt INTEGER,has_codebox INTEGER,has_table INTEGER,has_image INTEGER,level INTEGER,"
         "ts_creation INTEGER,ts_lastsave INTEGER);"
         "CREATE TABLE children (node_id INTEGER UNIQUE,father_id INTEGER,sequence INTEGER, master_id "
         "INTEGER);");
    // One transaction around all the rows. Without it SQLite would commit each INSERT by itself,
    // which for a chain of 16,000 nodes means 32,000 separate commits.
    exec(db, "BEGIN");
    fill(db);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return p;
}

// A chain of nodes each the child of the one before: deeper than a document may nest, refused.
void BM_HostileDeepCherryTree(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const fs::path p = cherryTree("chain-" + std::to_string(depth), [depth](sqlite3* db) {
        // Node i has node i - 1 as its father, and node 1 has father 0, the top level. A depth of
        // 3 gives the pairs (1, 0), (2, 1) and (3, 2), so the depth equals the node count.
        for (int i = 1; i <= depth; ++i) {
            exec(db, "INSERT INTO node VALUES (" + std::to_string(i) +
                         ", 'a node with a name', 'x', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0)");
            exec(db, "INSERT INTO children VALUES (" + std::to_string(i) + ", " + std::to_string(i - 1) +
                         ", 1, 0)");
        }
    });
    for (auto _ : state) {
        std::string why;
        // Being refused is not enough: the reason must mention the nesting, or a file rejected for
        // some other fault would pass as this case. Rewording that message in the reader makes
        // this benchmark fail. The call stands left of the || so that `why` is filled before it is
        // searched.
        if (readCherryTreeDatabase(p, &why) || why.find("nested deeper") == std::string::npos) {
            state.SkipWithError("not refused");
            return;
        }
    }
    state.counters["depth"] = depth;
}
BENCHMARK(BM_HostileDeepCherryTree)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The deepest tree read, many times over: chains of 254 under the top, each a note.
void BM_DeepCherryTreeWithinTheCap(benchmark::State& state) {
    const int chains = static_cast<int>(state.range(0));
    // Taken from the reader's own limit, so the chains stay exactly at the cap if the cap is
    // changed.
    const int depth = static_cast<int>(kMaxCherryTreeDepth);
    const fs::path p = cherryTree("chains-" + std::to_string(chains), [=](sqlite3* db) {
        int id = 0;
        for (int c = 0; c < chains; ++c) {
            for (int i = 0; i < depth; ++i) {
                ++id;
                exec(db, "INSERT INTO node VALUES (" + std::to_string(id) +
                             ", 'a node with a longer name than most', 'x', 'plain-text', '', 0, 0, 0, 0, 0, "
                             "0, 0, 0)");
                // Ids run on across the chains, so the first node of each chain must be given
                // father 0 explicitly. With chains of 3, node 4 would otherwise become a child of
                // node 3 and the first two chains would join into one of 6, over the cap.
                exec(db, "INSERT INTO children VALUES (" + std::to_string(id) + ", " +
                             std::to_string(i == 0 ? 0 : id - 1) + ", 1, 0)");
            }
        }
    });
    for (auto _ : state) {
        auto r = readCherryTreeDatabase(p);
        // Every node of every chain has to come back as a note, so a reader that cut the chains
        // short would not count as having read them.
        if (!r || r->notes.size() != static_cast<std::size_t>(chains * depth)) {
            state.SkipWithError("not read");
            return;
        }
    }
    state.counters["nodes"] = chains * depth;
}
BENCHMARK(BM_DeepCherryTreeWithinTheCap)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// Views in place of CherryTree's tables, recursive ones: never queried, refused at once.
void BM_HostileRecursiveViews(benchmark::State& state) {
    const int views = static_cast<int>(state.range(0));
    // Built by hand and not through cherryTree(), which creates a real table called node; the view
    // below needs that name for itself.
    const fs::path p = benchFolder() / ("views-" + std::to_string(views) + ".ctb");
    if (!fs::exists(p)) {
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        exec(db, "CREATE TABLE children (node_id INTEGER UNIQUE,father_id INTEGER,sequence INTEGER)");
        // The recursion has no end condition, so reading this view would yield rows without limit,
        // each with a text of 100,000 characters. Creating it stores only the definition, which is
        // why the file is quick to make. A reader that did query it would hang here and not merely
        // be slow.
        exec(
            db,
            "CREATE VIEW node AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
            "SELECT x AS node_id, 'n' AS name, printf('%.*c', 100000, 'x') AS txt, '' AS syntax, '' AS tags, "
            "0 AS ts_creation, 0 AS ts_lastsave FROM r");
        // Each further view joins the endless one with itself. They make the schema longer, and
        // that is what grows between the two sizes.
        for (int v = 0; v < views; ++v)
            exec(db, "CREATE VIEW v" + std::to_string(v) + " AS SELECT * FROM node, node AS n2");
        sqlite3_close(db);
    }
    for (auto _ : state) {
        std::string why;
        if (readCherryTreeDatabase(p, &why)) {
            state.SkipWithError("not refused");
            return;
        }
    }
    state.counters["KB"] = static_cast<double>(fs::file_size(p)) / 1024;
}
BENCHMARK(BM_HostileRecursiveViews)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// --- Markdown tables -----------------------------------------------------------------------------

std::string table(int columns, int rows) {
    std::string row = "|", rule = "|";
    for (int i = 0; i < columns; ++i) {
        row += " a |";
        rule += "---|";
    }
    std::string md = row + "\n" + rule + "\n";
    for (int i = 0; i < rows; ++i) md += row + "\n";
    return md;
}

void BM_HostileWideMarkdownRow(benchmark::State& state) {
    // A single body row keeps the height fixed, so the difference between the two sizes comes from
    // the width alone.
    const std::string md = table(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        if (readMarkdown(md).refusal.empty()) {
            state.SkipWithError("not refused");
            return;
        }
    }
    state.counters["columns"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HostileWideMarkdownRow)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Broad tables a file may hold: 60 columns, in rows by the thousand.
void BM_BroadMarkdownTable(benchmark::State& state) {
    const std::string md = table(60, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The reverse of the wide-row check: an empty refusal means the table was accepted, so a
        // limit tightened below 60 columns by 4,000 rows shows up here as an error.
        if (!readMarkdown(md).refusal.empty()) {
            state.SkipWithError("refused");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["MB"] = static_cast<double>(md.size()) / 1e6;
}
BENCHMARK(BM_BroadMarkdownTable)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// --- Hostile inline Markdown ---------------------------------------------------------------------

// One paragraph of `unit` repeated to `bytes`: runs of emphasis openers ("*a **b ") and of
// unclosed link and picture brackets ("![[]()"), the inputs whose inline parsing grows with the
// square of the paragraph; and, beside them, a file of the same size in ordinary paragraphs.
std::string repeatedTo(std::string_view unit, std::size_t bytes) {
    // Whole copies only, so the result may run past `bytes` by less than one unit: 7 characters
    // repeated to 102,400 bytes give 14,629 copies, 102,403 bytes. The reserve leaves room for
    // that last copy. The unit must not be empty, or the loop would not end.
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes) s += unit;
    return s;
}

// Times readMarkdown() on `unit` repeated to the given number of KB. Nothing is checked for
// refusal; the length of the text read is reported as "chars" instead, so that the time can be
// judged against how much came out.
void hostileInline(benchmark::State& state, std::string_view unit) {
    const std::string md = repeatedTo(unit, static_cast<std::size_t>(state.range(0)) * 1024);
    std::size_t length = 0;
    for (auto _ : state) length = readMarkdown(md).note.text.length();
    state.counters["KB"] = static_cast<double>(state.range(0));
    state.counters["chars"] = static_cast<double>(length);
}
void BM_HostileEmphasisOpeners(benchmark::State& state) {
    hostileInline(state, "*a **b ");
}
void BM_HostileUnclosedBrackets(benchmark::State& state) {
    hostileInline(state, "![[]()");
}
// The baseline for the two cases above. Its unit ends with a blank line, so the text splits into
// many short paragraphs, while theirs stay one long paragraph.
void BM_OrdinaryParagraphs(benchmark::State& state) {
    hostileInline(state, "Some *emphasis*, a [link](https://example.com) and **strong** text.\n\n");
}
// From 100 to 1024 KB the input grows 10.24 times. Linear cost would grow by about the same
// factor, quadratic cost by about 105. Each size is timed in a single pass.
BENCHMARK(BM_HostileEmphasisOpeners)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostileUnclosedBrackets)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryParagraphs)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- XML attributes ------------------------------------------------------------------------------

std::string element(std::size_t attributes, std::size_t elements) {
    std::string e = "<a";
    for (std::size_t i = 0; i < attributes; ++i) e += " x" + std::to_string(i) + "='1'";
    e += "/>";
    std::string doc = "<cherrytree>";
    for (std::size_t i = 0; i < elements; ++i) doc += e;
    return doc + "</cherrytree>";
}

void BM_HostileXmlAttributes(benchmark::State& state) {
    const std::string doc = element(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        std::string why;
        // The document is well formed, which leaves its number of attributes as the thing to
        // refuse.
        if (parseXml(doc, &why)) {
            state.SkipWithError("not refused");
            return;
        }
    }
    state.counters["attributes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HostileXmlAttributes)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Elements with as many attributes as are read.
void BM_XmlAttributesWithinTheCap(benchmark::State& state) {
    // Exactly the limit on each element, so this also checks that the cap itself is still
    // accepted. Only the number of elements grows, from 100 to 200.
    const std::string doc = element(kMaxXmlAttributes, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!parseXml(doc)) {
            state.SkipWithError("refused");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(state.range(0));
    state.counters["MB"] = static_cast<double>(doc.size()) / 1e6;
}
BENCHMARK(BM_XmlAttributesWithinTheCap)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to wait until the runs are over: the remembered export paths and the databases found by
    // name are used again between calls.
    fs::remove_all(benchFolder());
    return 0;
}
