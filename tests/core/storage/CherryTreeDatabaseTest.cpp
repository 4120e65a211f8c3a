// CherryTree's documents as CherryTree writes them (its own test document, in both its SQLite and
// its XML form, from CherryTree's repository: tests/fixtures/cherrytree/README), and databases
// built to hurt a reader: deep trees, views in place of tables, values the schema makes up.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/storage/CherryTreeDatabase.h"
#include "core/text/ImportedNote.h"
#include "core/text/NotesApps.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

fs::path fixture(std::string_view name) {
    return fs::path(QUILLET_FIXTURES_DIR) / "cherrytree" / name;
}

// A file that cannot be opened reads as an empty string, without an error of its own.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> titlesOf(const NotesReadResult& r) {
    std::vector<std::string> out;
    for (const auto& n : r.notes) out.push_back(n.title);
    return out;
}

// Gives the first note of that title, as a reference into the result, so the result must outlive
// it. On a miss the test is marked failed and an empty static note is returned, which lets the
// calling line go on without a dangling reference.
const ImportedNote& titled(const NotesReadResult& r, std::string_view title) {
    for (const auto& n : r.notes) {
        if (n.title == title) return n;
    }
    ADD_FAILURE() << "no note " << title;
    static const ImportedNote none;
    return none;
}

TEST(CherryTreeFiles, TheDatabaseAndTheXmlOfCherryTreesOwnTestDocumentReadAlike) {
    const fs::path ctb = fixture("test_document.ctb");
    // Taken before the reader opens the database, for the comparison of the bytes at the end of
    // the test.
    const std::string before = readFile(ctb);
    std::string why;
    auto db = readCherryTreeDatabase(ctb, &why);
    ASSERT_TRUE(db) << why;
    auto xml = readCherryTreeXml(readFile(fixture("test_document.ctd")), &why);
    ASSERT_TRUE(xml) << why;

    // The node CherryTree shares in a second place (it names node "e") is read once.
    const std::vector<std::string> expected = {
        "\xD0\xB9\xD1\x86\xD1\x83\xD0\xBA\xD0\xB5\xD0\xBD\xD0\xB3\xD1\x88\xD1\x89\xD0\xB7",  // йцукенгшщз
        "b",
        "b / c",
        "b / sh",
        "b / sh / html",
        "b / sh / xml",
        "b / py",
        "d",
        "e"};
    // A title is the path from the top of the tree, joined with " / ", and a parent comes before
    // its children. Both readers must agree on the order, as the loop below pairs notes by index.
    EXPECT_EQ(titlesOf(*db), expected);
    EXPECT_EQ(titlesOf(*xml), expected);
    // front() is safe to write here although the list should be empty: the streamed message is
    // evaluated only when the expectation fails.
    EXPECT_TRUE(db->warnings.empty()) << db->warnings.front();
    EXPECT_TRUE(xml->warnings.empty()) << xml->warnings.front();
    // The title checks above do not stop the test, so the smaller count keeps the index in range
    // when one reader returns fewer notes.
    for (std::size_t i = 0; i < std::min(db->notes.size(), xml->notes.size()); ++i) {
        const ImportedNote& a = db->notes[i];
        const ImportedNote& b = xml->notes[i];
        EXPECT_EQ(a.text.plainUtf8(), b.text.plainUtf8()) << a.title;
        EXPECT_EQ(a.text.characterRuns(), b.text.characterRuns()) << a.title;
        EXPECT_EQ(a.text.attachments(), b.text.attachments()) << a.title;
        EXPECT_EQ(a.tags, b.tags) << a.title;
        EXPECT_EQ(a.created.has_value(), b.created.has_value()) << a.title;
        if (a.created && b.created) {
            EXPECT_DOUBLE_EQ(a.created->seconds, b.created->seconds) << a.title;
        }
    }

    EXPECT_EQ(titled(*db, expected[0]).tags, std::vector<std::string>{expected[0]});
    EXPECT_EQ(titled(*db, "d").tags, std::vector<std::string>{"ciao"});
    ASSERT_TRUE(titled(*db, "b").created);
    // CherryTree stores seconds since 1970 and the note's date counts from 2001. 978307200 is the
    // distance between the two, so 1564932982 becomes 586625782.
    EXPECT_DOUBLE_EQ(titled(*db, "b").created->seconds, 1564932982.0 - 978307200.0);
    const AttributedText& code = titled(*db, "b / c").text;
    EXPECT_TRUE(code.plainUtf8().starts_with("int main(int argc")) << code.plainUtf8();
    EXPECT_TRUE(importtext::isMonospaced(code.characterAttributesAt(0)));

    const AttributedText& rich = titled(*db, "b").text;
    // Finds the first occurrence of a word in the UTF-16 text and gives the attributes of its
    // first character. A missing word fails the test and falls back to position 0, so that the
    // lookup is still made in range.
    auto at = [&](std::u16string_view s) -> const CharAttributes& {
        const std::size_t pos = rich.text().find(s);
        EXPECT_NE(pos, std::u16string::npos) << toUtf8(s);
        return rich.characterAttributesAt(pos == std::u16string::npos ? 0 : pos);
    };
    EXPECT_TRUE(at(u"bold").bold);
    EXPECT_TRUE(at(u"italic").italic);
    EXPECT_TRUE(at(u"strike").strikethrough);
    EXPECT_TRUE(at(u"fore").foreground);
    EXPECT_EQ(importtext::headingLevel(at(u"h1")), 1);

    // Node "e" holds one of each anchored object.
    const AttributedText& e = titled(*db, "e").text;
    const std::string plain = e.plainUtf8();
    EXPECT_NE(plain.find("codebox:\ndef test_function:\n    print \"hi there"), std::string::npos) << plain;
    // Tables come header first (CherryTree keeps the header row last).
    EXPECT_NE(e.plainText().find(
                  u"h1\th2\n\u0439\u0446\u0443\u043A\u0435\u043D\u0433\u0448\u0449\u0437\t2\n3\t4\n"),
              std::u16string::npos)
        << plain;
    EXPECT_NE(plain.find("$a^2+b^2=c^2$"), std::string::npos) << plain;  // the LaTeX box, as its source
    // Must stop the test on a wrong count, since the lines below index both attachments.
    ASSERT_EQ(e.attachments().size(), 2u);
    EXPECT_EQ(e.attachments()[0].attachment.data->size(), 2870u);  // the picture
    EXPECT_EQ(e.attachments()[1].attachment.fileName,
              "\xD0\xB9\xD1\x86\xD1\x83\xD0\xBA\xD0\xB5\xD0\xBD\xD0\xB3\xD1\x88\xD1\x89\xD0\xB7.txt");
    EXPECT_EQ(e.attachments()[1].attachment.data->size(), 21u);
    EXPECT_NE(plain.find("link to web ansa.it"), std::string::npos);

    // Read only: the file is as it was, and nothing was made beside it.
    EXPECT_EQ(readFile(ctb), before);
    // These are the names SQLite gives to its side files. Opening a database in the ordinary way
    // could leave one of them next to the user's document.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(ctb.string() + suffix)) << suffix;
}

// --- Hostile databases ----------------------------------------------------------------------------

class HostileCherryTree : public ::testing::Test {
  protected:
    // Leaves an open, empty database for the test to fill. Any file of the same name from a killed
    // run is removed first, or its tables would clash with the ones created here.
    void SetUp() override {
        path = fs::temp_directory_path() /
               ("quillet-ctb-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ctb");
        fs::remove(path);
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    }
    void TearDown() override {
        // read() has usually closed the connection and set it to null by now; this closes it for a
        // test that ended earlier.
        if (db) sqlite3_close(db);
        fs::remove(path);
    }
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on with
    // whatever tables it has by then.
    void exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    // CherryTree's tables, as the fixture above has them, with `node` and `children` left out.
    void otherTables() {
        exec(
            "CREATE TABLE codebox (node_id INTEGER,offset INTEGER,justification TEXT,txt TEXT,syntax TEXT,"
            "width INTEGER,height INTEGER,is_width_pix INTEGER,do_highl_bra INTEGER,do_show_linenum INTEGER);"
            "CREATE TABLE image (node_id INTEGER,offset INTEGER,justification TEXT,anchor TEXT,png BLOB,"
            "filename TEXT,link TEXT,time INTEGER);"
            "CREATE TABLE bookmark (node_id INTEGER UNIQUE,sequence INTEGER);");
    }
    // Apart from the other tables so that a test can put a view or a table of another shape under
    // the name node.
    void nodeTable() {
        exec(
            "CREATE TABLE node (node_id INTEGER UNIQUE,name TEXT,txt TEXT,syntax TEXT,tags TEXT,is_ro "
            "INTEGER,is_richtxt INTEGER,has_codebox INTEGER,has_table INTEGER,has_image INTEGER,level "
            "INTEGER,ts_creation INTEGER,ts_lastsave INTEGER);");
    }
    void childrenTable() {
        exec(
            "CREATE TABLE children (node_id INTEGER UNIQUE,father_id INTEGER,sequence INTEGER, master_id "
            "INTEGER);");
    }
    // A chain of `depth` nodes, each the child of the one before, named with `name`.
    void chain(int depth, const std::string& name) {
        // A single transaction for the whole chain, as SQLite would otherwise commit after each
        // INSERT and a deep chain would take long to build.
        exec("BEGIN");
        // Numbers run from 1, and each node's father is the number before it. A depth of 3 gives
        // the pairs (1, 0), (2, 1), (3, 2), where father 0 stands for the top of the tree.
        for (int i = 1; i <= depth; ++i) {
            exec("INSERT INTO node VALUES (" + std::to_string(i) + ", '" + name +
                 "', 'x', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0)");
            exec("INSERT INTO children VALUES (" + std::to_string(i) + ", " + std::to_string(i - 1) +
                 ", 1, 0)");
        }
        exec("COMMIT");
    }
    // Closes the test's own connection before the reader opens the file, and clears the pointer so
    // that TearDown does not close it twice. A test that wants to run more SQL has to open the
    // database again.
    std::optional<NotesReadResult> read(std::string& why) {
        sqlite3_close(db);
        db = nullptr;
        return readCherryTreeDatabase(path, &why);
    }

    fs::path path;
    sqlite3* db = nullptr;
};

TEST_F(HostileCherryTree, ADeepTreeReadsWithShortTitlesAndOneTooDeepIsRefused) {
    otherTables();
    nodeTable();
    childrenTable();
    // Each level would add 203 bytes to a full path title, the name and its separator, so titles
    // at the limit would grow with the depth unless they are cut.
    const std::string longName(200, 'n');
    chain(static_cast<int>(kMaxCherryTreeDepth), longName);
    std::string why;
    auto r = read(why);
    ASSERT_TRUE(r) << why;
    // The limit itself is allowed: a chain of exactly that depth loses no note.
    ASSERT_EQ(r->notes.size(), kMaxCherryTreeDepth);
    const std::string& deepest = r->notes.back().title;
    EXPECT_LE(deepest.size(), kMaxCherryTreeTitleBytes);
    // The three bytes are the UTF-8 form of the ellipsis. A long path is cut at its front, so the
    // note's own name at the end stays whole.
    EXPECT_TRUE(deepest.starts_with("\xE2\x80\xA6 / ")) << deepest.substr(0, 20);
    EXPECT_TRUE(deepest.ends_with(" / " + longName));

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Hangs one more node under the deepest one. The whole read is then refused, instead of
    // returning the tree without that node. Its number must differ from those of the chain,
    // because node_id is unique.
    exec(
        "INSERT INTO node VALUES (100000, 'one more', 'x', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0);"
        "INSERT INTO children VALUES (100000, " +
        std::to_string(kMaxCherryTreeDepth) + ", 1, 0)");
    EXPECT_FALSE(read(why));
    EXPECT_NE(why.find("nested deeper than"), std::string::npos) << why;
}

TEST_F(HostileCherryTree, ViewsAreNeverReadAndMadeUpValuesAreRefused) {
    // Recursive views in place of CherryTree's tables: a reader that queries them never ends.
    const std::string endless =
        " AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x AS node_id, "
        "x AS offset, 'left' AS justification, printf('%.*c', 1000, 'x') AS txt FROM r";
    otherTables();
    childrenTable();
    // Creating the view does not run its query, so this returns at once. Reading a complete result
    // from it would never finish.
    exec("CREATE VIEW node" + endless);
    std::string why;
    EXPECT_FALSE(read(why));
    // The refusal names a missing table, which shows that a view does not count as one even when
    // its name and columns fit.
    EXPECT_NE(why.find("no table \"node\""), std::string::npos) << why;

    // With real node and children tables, a view named grid is left alone: the notes come in.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Tables and views share one set of names in SQLite, so the view has to go before the table
    // can be made.
    exec("DROP VIEW node");
    nodeTable();
    exec("CREATE VIEW grid" + endless);
    chain(2, "kid");
    auto r = read(why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->notes.size(), 2u);

    // A generated column that makes up megabytes for each row of a small file.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec("DROP TABLE node");
    // A virtual column is computed when it is read and takes no room in the file. The 37 rows
    // inserted below would yield 148,000,000 bytes of text from a file of a few pages.
    exec(
        "CREATE TABLE node (node_id INTEGER UNIQUE,name TEXT,syntax TEXT,tags TEXT,ts_creation INTEGER,"
        "ts_lastsave INTEGER, txt TEXT GENERATED ALWAYS AS (zeroblob(4000000)) VIRTUAL)");
    exec("BEGIN");
    for (int i = 3; i < 40; ++i)
        exec("INSERT INTO node (node_id, name, syntax) VALUES (" + std::to_string(i) +
             ", 'n', 'plain-text')");
    exec("COMMIT");
    EXPECT_FALSE(read(why));
    // The reader compares what it receives with the size of the file, so it can refuse without
    // knowing how the values were made up.
    EXPECT_NE(why.find("more data than the file holds"), std::string::npos) << why;
}

}  // namespace
}  // namespace quillet
