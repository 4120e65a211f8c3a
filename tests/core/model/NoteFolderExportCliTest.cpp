// quillet-cli export --format md and export-all: files named from titles, categories as folders,
// pictures beside the Markdown, the notes' dates as file times, an index for HTML; and what goes
// out as Markdown comes back in as the same text.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/core/CliTestSupport.h"

namespace fs = std::filesystem;

namespace {

using quillet::testing::CliRun;
using quillet::testing::readTextFile;

// Runs quillet-cli from the outside: each test has makeDocument write a small folder of notes and
// import it as doc.quilx, exports that document, and checks the files, the exit status and the
// error output. The expected names all derive from that one input, so changing a title, folder or
// file name there moves the expectations of the tests. The JSON that dump returns lets a document
// be compared with the one made by importing its export again.
class FolderExportCli : public quillet::testing::CliFixture {
  protected:
    // EXPECT is used because gtest's ASSERT macros can only leave a void function. After a failed
    // run the parse still happens, and throws if the output is not JSON.
    nlohmann::json dump(const std::string& name) {
        CliRun run = cli("dump " + path(name));
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }
    // A document from a folder of Markdown: two categories, a picture, awkward titles.
    void makeDocument() {
        fs::create_directories(dir / "in/Work/img");
        fs::create_directories(dir / "in/Home");
        write("in/Work/img/p.png", "\x89PNG\r\n\x1A\n\x01\x02");
        // Each of ':', '/' and '?' turns into '_' in a file name, so "Plan: a/b?" is expected on
        // disk as "Plan_ a_b_".
        write("in/Work/plan.md",
              "---\ntitle: \"Plan: a/b?\"\n---\n# Goals\n\n**Ship** *it* with [docs](https://x.org)\n\n"
              "- one\n- two\n\n![p](img/p.png)\n");
        // The same title in the same category forces the exporter to number one of the two.
        write("in/Work/same.md", "---\ntitle: \"Plan: a/b?\"\n---\nsecond of that name\n");
        write("in/Home/list.md", "1. eggs\n2. milk\n");
        // Brings dates of its own in Unix seconds; the last-save one, 1600000000, must come out as
        // the file time of Dated.md.
        write("in/Home/tree.ctd",
              "<?xml version=\"1.0\"?><cherrytree><node name=\"Dated\" prog_lang=\"custom-colors\" "
              "ts_creation=\"1500000000\" ts_lastsave=\"1600000000\"><rich_text>old</rich_text>"
              "</node></cherrytree>");
        CliRun run = cli("import " + path("doc.quilx") + " " + path("in"));
        ASSERT_EQ(run.status, 0) << run.err;
    }
};

TEST_F(FolderExportCli, ExportAllWritesOneFileANoteInCategoryFoldersWithPicturesBeside) {
    makeDocument();
    CliRun run = cli("export-all " + path("doc.quilx") + " --format md -o " + path("out"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out/Work/Plan_ a_b_.md"));
    // plan.md comes before same.md, so it keeps the plain name and the second note takes " 2".
    EXPECT_TRUE(fs::exists(dir / "out/Work/Plan_ a_b_ 2.md"));
    EXPECT_TRUE(fs::exists(dir / "out/Work/Plan_ a_b_ files/p.png"));
    EXPECT_TRUE(fs::exists(dir / "out/Home/list.md"));
    EXPECT_EQ(readTextFile(dir / "out/Work/Plan_ a_b_ files/p.png"), "\x89PNG\r\n\x1A\n\x01\x02");
    const std::string md = readTextFile(dir / "out/Work/Plan_ a_b_.md");
    EXPECT_NE(md.find("# Goals"), std::string::npos) << md;
    EXPECT_NE(md.find("**Ship** *it*"), std::string::npos) << md;
    // The link must name the renamed picture folder with its spaces as %20, since a bare space
    // would end a Markdown link target.
    EXPECT_NE(md.find("(Plan_%20a_b_%20files/p.png)"), std::string::npos) << md;

    // The files carry the notes' modification dates.
    nlohmann::json j = dump("doc.quilx");
    // The file clock may count from another epoch than 1970; to_sys converts it so that the
    // seconds compare with the Unix time in the input.
    const auto mtime = std::chrono::file_clock::to_sys(fs::last_write_time(dir / "out/Home/Dated.md"));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(mtime.time_since_epoch()).count(), 1600000000);

    // Imported again, the same notes with the same text.
    run = cli("import " + path("again.quilx") + " " + path("out"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    nlohmann::json k = dump("again.quilx");
    ASSERT_EQ(k["notes"].size(), j["notes"].size());
    // Keyed by title and text together, because two notes share a title, and independent of note
    // order. Equal keys would merge, which is why the note counts are compared first.
    std::map<std::string, std::string> before, after;
    for (const auto& n : j["notes"])
        before[n["name"].get<std::string>() + n["text"].get<std::string>()] = n["category"];
    for (const auto& n : k["notes"])
        after[n["name"].get<std::string>() + n["text"].get<std::string>()] = n["category"];
    EXPECT_EQ(after, before);
}

TEST_F(FolderExportCli, HtmlGetsAnIndexByCategoryAndOneNoteGoesOutAsMarkdown) {
    makeDocument();
    CliRun run = cli("export-all " + path("doc.quilx") + " --format html -o " + path("html"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string index = readTextFile(dir / "html/index.html");
    EXPECT_NE(index.find("<h2>Work</h2>"), std::string::npos) << index;
    // The address uses the name on disk, percent-encoded, while the link text keeps the real
    // title.
    EXPECT_NE(index.find("href=\"Work/Plan_%20a_b_.html\">Plan: a/b?</a>"), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"Home/list.html\""), std::string::npos) << index;
    // HTML pages carry their pictures inside as data URIs, unlike Markdown, which puts them in a
    // folder beside.
    EXPECT_NE(readTextFile(dir / "html/Work/Plan_ a_b_.html").find("data:image/png;base64"),
              std::string::npos);

    run = cli("export " + path("doc.quilx") + " --note 0 --format md -o " + path("one.md"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string one = readTextFile(dir / "one.md");
    EXPECT_NE(one.find("title: \"list\""), std::string::npos) << one;
    EXPECT_NE(one.find("eggs"), std::string::npos) << one;
}

// Nothing the user had is replaced or written into: a folder that holds anything is refused,
// and with --force each name it holds makes the new file or folder take the next number.
TEST_F(FolderExportCli, ExportAllNeverReplacesWhatWasThere) {
    makeDocument();
    fs::create_directories(dir / "out/Work");
    write("out/Work/list.md", "mine");
    write("out/Home", "a file where a category folder would go");
    // The time is kept as well as the text, to catch a file rewritten with the same content.
    const auto before = fs::last_write_time(dir / "out/Work/list.md");

    CliRun refused = cli("export-all " + path("doc.quilx") + " --format md -o " + path("out"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the folder is not empty; nothing was written"), std::string::npos)
        << refused.err;
    // Still just Work and Home: the refusal comes before anything is created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);

    CliRun forced = cli("export-all " + path("doc.quilx") + " --format md -o " + path("out") + " --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readTextFile(dir / "out/Work/list.md"), "mine");
    EXPECT_EQ(fs::last_write_time(dir / "out/Work/list.md"), before);
    EXPECT_EQ(readTextFile(dir / "out/Home"), "a file where a category folder would go");
    // The number goes to the category folder; inside the new "Work 2" the names start afresh, so
    // the note itself has none.
    EXPECT_TRUE(fs::exists(dir / "out/Work 2/Plan_ a_b_.md"));
    EXPECT_TRUE(fs::exists(dir / "out/Work 2/Plan_ a_b_ files/p.png"));
    EXPECT_TRUE(fs::exists(dir / "out/Home 2/list.md"));
    EXPECT_NE(readTextFile(dir / "out/Home 2/list.md").find("eggs"), std::string::npos);

    // Again: every name is taken now, so everything gets the next number, nothing is replaced.
    const std::string first = readTextFile(dir / "out/Work 2/Plan_ a_b_.md");
    // Work and "Work 2" exist by now, giving "Work 3", while index.html is still free.
    forced = cli("export-all " + path("doc.quilx") + " --format html -o " + path("out") + " --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readTextFile(dir / "out/Work 2/Plan_ a_b_.md"), first);
    EXPECT_TRUE(fs::exists(dir / "out/Work 3/Plan_ a_b_.html"));
    EXPECT_TRUE(fs::exists(dir / "out/index.html"));
    // This third run meets "Work 3" and index.html, so it makes "Work 4" and "index 2.html", and
    // the index must link to the numbered folder.
    forced = cli("export-all " + path("doc.quilx") + " --format html -o " + path("out") + " --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    const std::string index = readTextFile(dir / "out/index 2.html");
    EXPECT_NE(index.find("href=\"Work%204/Plan_%20a_b_.html\""), std::string::npos) << index;
}

}  // namespace
