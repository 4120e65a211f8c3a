/*
 * Runs the command-line import on files in a scratch directory and reads the result back through
 * the dump and check commands. The tests fix the exit status: 0 for success, even when a body
 * cannot be read, 1 for a missing file or a bad document, 2 for a call that names no input file.
 * An import that fails must leave the document file as it was.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/core/CliTestSupport.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using quillet::testing::CliRun;
using quillet::testing::readTextFile;

class ImportCli : public quillet::testing::CliFixture {
  protected:
    // Uses EXPECT because ASSERT returns without a value, which a method with a result does not
    // allow. Output that is not JSON makes parse throw.
    nlohmann::json dump(const std::string& name) {
        CliRun run = cli("dump " + path(name));
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }
};

TEST_F(ImportCli, CreatesTheDocumentThenAppendsToIt) {
    write("Minutes.rtf", "{\\rtf1\\ansi {\\b Minutes} of the meeting}");
    write("todo.txt", "caf\xC3\xA9\n");
    CliRun run = cli("import " + path("doc.quilx") + " " + path("Minutes.rtf") + " " + path("todo.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;

    nlohmann::json j = dump("doc.quilx");
    ASSERT_EQ(j["notes"].size(), 2u);
    EXPECT_EQ(j["notes"][0]["name"], "Minutes.rtf");
    EXPECT_EQ(j["notes"][0]["text"], "Minutes of the meeting");
    EXPECT_EQ(j["notes"][0]["category"], "Generic");
    EXPECT_EQ(j["notes"][0]["isEditable"], true);
    EXPECT_EQ(j["notes"][1]["name"], "todo.txt");
    EXPECT_EQ(j["notes"][1]["text"], "caf\xC3\xA9\n");
    ASSERT_EQ(j["categories"].size(), 1u);
    EXPECT_EQ(j["categories"][0]["name"], "Generic");
    EXPECT_EQ(j["categories"][0]["count"], 2);
    EXPECT_EQ(cli("check " + path("doc.quilx")).status, 0);

    // An existing document keeps what it holds; the new note follows, in the last category.
    write("broken.rtfd", "rtfd\0\0\0\0\3\0\0\0garbage"s);
    const fs::path package = fs::path(QUILLET_FIXTURES_DIR) / "text" / "note.rtfd";
    run = cli("import " + path("doc.quilx") + " '" + package.string() + "' " + path("broken.rtfd"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("broken.rtfd"), std::string::npos) << run.err;  // told, still added
    j = dump("doc.quilx");
    ASSERT_EQ(j["notes"].size(), 4u);
    EXPECT_EQ(j["notes"][0]["name"], "Minutes.rtf");
    EXPECT_EQ(j["notes"][2]["name"], "note.rtfd");
    // These three bytes are U+FFFC in UTF-8, the character that stands for an attachment in the
    // text.
    EXPECT_NE(j["notes"][2]["text"].get<std::string>().find("\xEF\xBF\xBC"), std::string::npos);
    EXPECT_EQ(j["notes"][3]["name"], "broken.rtfd");
    EXPECT_EQ(j["notes"][3]["bodyBytes"], 0);
    // Two notes from the first import and two from this one, with the unreadable file counted too.
    EXPECT_EQ(j["categories"][0]["count"], 4);
}

TEST_F(ImportCli, NothingIsWrittenWhenAFileIsMissingOrTheDocumentIsBad) {
    write("a.txt", "a");
    // The good file comes first, so writing the document file by file would leave one behind here.
    CliRun run = cli("import " + path("doc.quilx") + " " + path("a.txt") + " " + path("missing.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "doc.quilx"));

    ASSERT_EQ(cli("import " + path("doc.quilx") + " " + path("a.txt")).status, 0);
    const std::string before = readTextFile(dir / "doc.quilx");
    // The same failure on an existing document, whose bytes must not change at all.
    run = cli("import " + path("doc.quilx") + " " + path("missing.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readTextFile(dir / "doc.quilx"), before);

    write("not-a-document.quilx", "hello");
    // A file that is not a document is refused and not replaced by a new one.
    run = cli("import " + path("not-a-document.quilx") + " " + path("a.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readTextFile(dir / "not-a-document.quilx"), "hello");

    EXPECT_EQ(cli("import " + path("doc.quilx")).status, 2);
}

}  // namespace
