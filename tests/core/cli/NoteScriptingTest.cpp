// What a script does with quillet-cli: list notes, then act on what it listed by address; add
// notes from files and standard input, find them, print, change and remove them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/CliTestSupport.h"

using quillet::testing::CliRun;
using quillet::testing::readTextFile;
namespace fs = std::filesystem;

namespace {

// The document does not exist when a test starts: the first successful add or import creates it,
// and tests of refused input check that it is still absent.
class NoteScripting : public quillet::testing::CliFixture {
  protected:
    // Already quoted for the shell, so it can only go into a command line; checks on the file
    // itself use dir / "doc.quilx".
    std::string doc() const { return path("doc.quilx"); }
    // The tab-separated fields of each line.
    static std::vector<std::vector<std::string>> rows(const std::string& out) {
        // An empty field between tabs is kept, but one at the end of a line is lost: "a\t\tb"
        // gives three fields, "a\t" just one. Empty output gives no rows.
        std::vector<std::vector<std::string>> result;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
            result.push_back(fields);
        }
        return result;
    }
    CliRun ok(const std::string& args) {
        CliRun run = cli(args);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed run
        // is therefore still returned, and a test that indexes into its rows should check their
        // number first.
        EXPECT_EQ(run.status, 0) << args << ": " << run.err;
        return run;
    }
};

TEST_F(NoteScripting, AddReadsFilesAndStandardInputAndPrintsTheAddress) {
    write("plan.md", "---\ntitle: Plan\n---\n# Goals\n\nShip **it**\n");
    write("plain.md", "# Heading\n");
    write("memo", "no extension\n");
    const auto first = rows(ok("add " + doc() + " " + path("plan.md")).out);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 7u);
    EXPECT_EQ(first[0][0], "0");
    EXPECT_EQ(first[0][2], "Plan");  // from the front matter
    // Columns 1 and 4 are the id and the creation date; they must agree to the letter.
    EXPECT_EQ(first[0][1], first[0][4]) << "the id is the creation date";

    // The format given wins over the .md extension: the "#" and the final newline survive, and
    // with no front matter read, the file's name becomes the title.
    ok("add " + doc() + " --format txt " + path("plain.md"));  // Markdown read as text
    write("piped", "piped *text*\n");
    write("rtf", "{\\rtf1 {\\b bold} rest}");
    // cli() hands its arguments to a shell, so "<" really redirects. With no file named, add reads
    // standard input, as it does for "-" below.
    ok("add " + doc() + " --title Piped --category Inbox <" + path("piped"));
    ok("add " + doc() + " " + path("memo") + " --category Inbox");
    ok("add " + doc() + " - <" + path("rtf"));

    const auto dump = nlohmann::json::parse(ok("dump " + doc()).out);
    ASSERT_EQ(dump["notes"].size(), 5u);
    const auto& n = dump["notes"];
    EXPECT_EQ(n[0]["text"], "Goals\n\nShip it");
    EXPECT_EQ(n[1]["name"], "plain.md");
    EXPECT_EQ(n[1]["text"], "# Heading\n") << dump.dump(1);
    EXPECT_EQ(n[2]["name"], "Piped");
    EXPECT_EQ(n[2]["category"], "Inbox");
    EXPECT_EQ(n[2]["text"], "piped *text*\n");
    EXPECT_EQ(n[3]["name"], "memo");
    EXPECT_EQ(n[4]["text"], "bold rest");  // RTF known by its signature
    for (std::size_t i = 0; i < n.size(); ++i) EXPECT_EQ(n[i]["index"], i);

    const CliRun missing = cli("add " + doc() + " " + path("nope.txt"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos);
    // A format that does not exist is a mistake in the command line, hence 2, where the missing
    // file above gives 1.
    EXPECT_EQ(cli("add " + doc() + " --format doc " + path("memo")).status, 2);
}

// add and import read a file or standard input the one way: one limit, one reason, and a
// refused input writes nothing.
TEST_F(NoteScripting, AddAndImportRefuseAnInputTheSameWay) {
    const std::string tooLarge = "the file is larger than 64 MB, the most an import reads";
    for (const char* name : {"big.md", "big"}) {
        write(name, "");
        // 64 * 1024 * 1024 is 67108864, so each file is a single byte over the limit.
        fs::resize_file(dir / name, 64u * 1024 * 1024 + 1);  // sparse: nothing is written to disk
    }
    struct Case {
        std::string input, command, said;
    } cases[] = {
        {path("big.md"), "add", (dir / "big.md").string() + ": not added (" + tooLarge + ")"},
        {path("big"), "add", (dir / "big").string() + ": not added (" + tooLarge + ")"},
        {path("big.md"), "import", (dir / "big.md").string() + ": not imported (" + tooLarge + ")"},
        {"- <" + path("big"), "add", "standard input: not added (standard input holds more than 64 MB)"},
        {"- <" + path("big"), "import",
         "standard input: not imported (standard input holds more than 64 MB)"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.command + " " + doc() + " " + c.input);
        EXPECT_EQ(run.status, 1) << c.command << " " << c.input;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.command << " " << c.input << ": " << run.err;
        // Looked at after each case, so that the next one also starts without a document and a
        // file left by one command is blamed on that command.
        EXPECT_FALSE(fs::exists(dir / "doc.quilx")) << c.command << " " << c.input;
    }
}

TEST_F(NoteScripting, WhatListShowsCanBeActedOnByIndexOrId) {
    write("a.txt", "alpha");
    write("b.txt", "bravo");
    // Zulu is stored at index 0 and Alpha at 1. Sorting by title turns them round, which tells a
    // stored index from a row number: the first row listed has to say 1.
    ok("add " + doc() + " --title Zulu " + path("a.txt"));
    ok("add " + doc() + " --title Alpha " + path("b.txt"));
    // In the table's order, by title: the addresses stay the stored ones.
    const auto listed = rows(ok("list " + doc() + " --sort name:asc").out);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0][0], "1");
    EXPECT_EQ(listed[0][2], "Alpha");
    const std::string alphaId = listed[0][1], zuluId = listed[1][1];
    // Ids are creation dates, and these two notes are made one right after the other; they must
    // differ all the same, or an id could not pick out one note.
    EXPECT_NE(alphaId, zuluId);

    // The index and the id have to lead to the same note in each command. The text is compared
    // whole, so no newline may be added to it.
    for (const std::string& address : {std::string("1"), alphaId}) {
        EXPECT_EQ(ok("cat " + doc() + " --note " + address).out, "bravo");
        EXPECT_EQ(ok("export " + doc() + " --note " + address + " --format txt -o -").out, "bravo");
    }
    EXPECT_NE(ok("cat " + doc() + " --note 0 --format html").out.find("<title>Zulu</title>"),
              std::string::npos);

    // Changing and moving notes leaves the ids as they were.
    const auto set =
        rows(ok("set " + doc() + " --note " + zuluId + " --title Yankee --category Work --lock").out);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0][1], zuluId);
    EXPECT_EQ(set[0][2], "Yankee");
    EXPECT_EQ(set[0][3], "Work");
    EXPECT_EQ(set[0][6], "locked");
    // The lock set by the previous command was saved with the document, so it holds in this new
    // process too.
    const CliRun lockedTitle = cli("set " + doc() + " --note " + zuluId + " --title Xray");
    EXPECT_EQ(lockedTitle.status, 1);
    EXPECT_NE(lockedTitle.err.find("locked"), std::string::npos) << lockedTitle.err;
    // Unlocking in the same command is enough to let the title change, even though --title is
    // written before --unlock.
    EXPECT_EQ(rows(ok("set " + doc() + " --note " + zuluId + " --title Xray --unlock").out)[0][2], "Xray");

    const auto removed = rows(ok("rm " + doc() + " --note 0").out);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0][2], "Xray");
    const auto left = rows(ok("list " + doc()).out);
    ASSERT_EQ(left.size(), 1u);
    // Removing note 0 moves Alpha from index 1 to 0 while its id stays. A script that removes
    // several notes one command at a time should therefore hold on to ids.
    EXPECT_EQ(left[0][0], "0");
    EXPECT_EQ(left[0][1], alphaId);

    // An address that names no note changes nothing and says which.
    const std::string before = readTextFile(dir / "doc.quilx");
    // An index past the end, a date no note has, and the id of the note just removed. Each comes
    // after a valid address, so the byte comparison below also shows that the valid one was not
    // removed before the bad one was noticed.
    for (const std::string& bad : {std::string("5"), std::string("2024-01-01T00:00:00.000Z"), zuluId}) {
        const CliRun run = cli("rm " + doc() + " --note " + alphaId + " --note " + bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--note " + bad), std::string::npos) << run.err;
    }
    EXPECT_EQ(readTextFile(dir / "doc.quilx"), before);
    const auto dump = nlohmann::json::parse(ok("dump " + doc()).out);
    // Work is still there although the one note put in it is gone.
    EXPECT_EQ(dump["categories"].size(), 2u);
}

TEST_F(NoteScripting, SearchFindsAsTheWindowDoesWithALineOfContext) {
    // Two lines match "olive" whatever the case; the context expected below is the first of them,
    // in its original capitals.
    write("a.txt", "Shopping\nBread, OLIVES and coffee\nolives again");
    write("b.txt", "nothing");
    write("c.txt", "caf\xC3\xA9");
    ok("add " + doc() + " --title Groceries " + path("a.txt"));
    ok("add " + doc() + " --title 'Olive trees' " + path("b.txt"));
    ok("add " + doc() + " --title Cafe " + path("c.txt"));

    const auto found = rows(ok("search " + doc() + " olive").out);
    ASSERT_EQ(found.size(), 2u);
    std::map<std::string, std::string> contextByIndex;
    for (const auto& r : found) {
        // A title match has an empty context at the end of its line, which rows() drops, so such a
        // row has three fields and the next line fills in the blank.
        ASSERT_EQ(r.size() >= 3, true);
        contextByIndex[r[0]] = r.size() > 3 ? r[3] : "";
    }
    EXPECT_EQ(contextByIndex["0"], "Bread, OLIVES and coffee");
    EXPECT_EQ(contextByIndex["1"], "");  // the title holds it
    EXPECT_TRUE(ok("search " + doc() + " cafe").out.find("\tCafe\t") != std::string::npos);
    EXPECT_EQ(rows(ok("search " + doc() + " cafe").out).size(), 1u) << "é is not e";

    const auto j = nlohmann::json::parse(ok("search " + doc() + " COFFEE --json").out);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["index"], 0);
    EXPECT_EQ(j[0]["name"], "Groceries");
    EXPECT_EQ(j[0]["context"], "Bread, OLIVES and coffee");
    // ok() also demands status 0: finding nothing is not a failure, and nothing is printed.
    EXPECT_EQ(ok("search " + doc() + " zebra").out, "");
}

TEST_F(NoteScripting, ControlCharactersOfTitlesAreEscaped) {
    write("a.txt", "x");
    // The shell's printf turns the octal escapes into bytes: \033 is ESC, \177 is DEL, \302\233 is
    // U+009B in UTF-8, and \t a tab. The double quotes keep the result one argument.
    ok("add " + doc() + " --title \"$(printf 'red\\033[31m\\177\\302\\233\\ttab')\" " + path("a.txt"));
    const std::string line = ok("list " + doc()).out;
    // The outer tabs are real column separators, while the title's own tab must appear as a
    // backslash and a "t"; left raw, it would split the title into two fields.
    EXPECT_NE(line.find("\tred\\u001b[31m\\u007f\\u009b\\ttab\t"), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

TEST_F(NoteScripting, AnImportThatAddsNothingFails) {
    write("a.xyz", "x");
    write("b.doc", "x");
    fs::create_directories(dir / "empty");
    const CliRun refused = cli("import " + doc() + " " + path("a.xyz") + " " + path("b.doc"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("a.xyz: not imported (not a kind of file Quillet imports)"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("b.doc: not imported"), std::string::npos) << refused.err;
    // The summary counts the refused files, in addition to the line with a reason for each.
    EXPECT_NE(refused.err.find("no note added: 2 files were refused"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir / "doc.quilx"));

    // Standard input is one more file, read as add reads it; one file that comes in is enough,
    // and an empty folder refuses nothing.
    write("piped", "from standard input");
    const CliRun piped = cli("import " + doc() + " " + path("a.xyz") + " - <" + path("piped"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(nlohmann::json::parse(ok("dump " + doc()).out)["notes"][0]["text"], "from standard input");
    // Standard input can be read through just once, so naming it twice is refused as a wrong
    // command line.
    EXPECT_EQ(cli("import " + doc() + " - - <" + path("piped")).status, 2);
    write("c.txt", "x");
    EXPECT_EQ(cli("import " + doc() + " " + path("a.xyz") + " " + path("c.txt")).status, 0);
    EXPECT_EQ(cli("import " + doc() + " " + path("empty")).status, 0);
}

TEST_F(NoteScripting, UnknownCommandsAreNamed) {
    const CliRun unknown = cli("frobnicate x");
    EXPECT_EQ(unknown.status, 2);
    // The whole of standard error is compared, so no usage text or second message may follow.
    EXPECT_EQ(unknown.err,
              "quillet-cli: 'frobnicate' is not a quillet-cli command. See 'quillet-cli --help'.\n");
    EXPECT_EQ(cli("-V").out, "quillet-cli 4.0\n");
    const CliRun badOption = cli("dump --frob");
    EXPECT_EQ(badOption.status, 2);
    // For a bad option just the start and the closing hint are fixed, the hint naming the
    // command's own help; the wording between them is left open.
    EXPECT_TRUE(badOption.err.starts_with("quillet-cli: ")) << badOption.err;
    EXPECT_NE(badOption.err.find("See 'quillet-cli dump --help'."), std::string::npos) << badOption.err;
}

}  // namespace
