/*
 * Runs quillet-cli's document commands as separate processes on files in each test's own folder,
 * and judges them by exit status, by what they print and by the files they leave. Healthy input
 * comes from sampleDocument(), which saves through the core; old, damaged and too-new documents
 * are built by hand from Records and encoded with encodeKeyedArchive(), which lets a test pick any
 * version number or a wrong count. Results written by the tool are mostly read back through its
 * own dump command, so a fault in dump can show up in the tests of other commands.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/format/KeyedArchive.h"
#include "tests/core/CliTestSupport.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
using quillet::testing::CliRun;
using quillet::testing::readTextFile;
namespace fs = std::filesystem;

namespace {

class DocumentCommands : public quillet::testing::CliFixture {
  protected:
    using CliFixture::write;
    // Binary counterpart of the base's write(). The using-declaration above is needed because this
    // overload would otherwise hide the one taking a string.
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// 2024-03-07T10:00:00Z, in seconds since 2001.
constexpr double kMarch7 = 731498400.0;

// One note with its fields filled in and one with none, so that dump shows both a value and its
// absence; likewise one category in use and one empty. It has to give the same bytes on each call:
// the backup test compares a fresh call with a file written earlier.
Bytes sampleDocument() {
    quillet::testing::DocumentServices services;
    DocumentSession doc(services.context());
    auto work = doc.categoryList.addWithName("Work");
    doc.categoryList.addWithName("Empty");
    auto note = Record::make();
    note->set(key::name, Value::string("First"));
    note->set(key::creationDate, Value::date(kMarch7));
    // A quarter of a second is exact in binary, so the dump can be held to .250 without rounding
    // trouble.
    note->set(key::modificationDate, Value::date(kMarch7 + 1.25));
    note->set(key::isEditable, Value::boolean(false));
    note->set(key::dataBody, Value::data(Bytes(12, 'x')));
    // The id is copied from the category rather than written as a number, which keeps the two
    // records in step.
    note->set(key::cat_uniqueID, work->get(key::cat_uniqueID));
    auto untitled = Record::make();
    doc.document().notes = {note, untitled};
    doc.document().restoreFromSaveOperationContentCategoryArray(doc.document().notes,
                                                                doc.document().categories);
    doc.document().latestOrderedColumn = "name";
    return doc.document().dataOfType();
}

TEST_F(DocumentCommands, DumpShowsTheDocument) {
    write("doc.quilx", sampleDocument());
    CliRun run = cli("dump " + path("doc.quilx"));
    // An ASSERT, since parsing the output of a failed run would throw and hide the tool's own
    // message.
    ASSERT_EQ(run.status, 0) << run.err;
    // ordered_json keeps the order of the output, so the comparison below checks the order of the
    // keys as well as their names; plain json would sort them.
    auto j = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"appversion", "notes", "categories", "layout", "legacyLayout"}));
    EXPECT_EQ(j["appversion"], 40000);
    ASSERT_EQ(j["notes"].size(), 2u);
    const auto& first = j["notes"][0];
    EXPECT_EQ(first["index"], 0);
    EXPECT_EQ(first["id"], "2024-03-07T10:00:00.000Z");
    EXPECT_EQ(first["name"], "First");
    EXPECT_EQ(first["creationDate"], "2024-03-07T10:00:00.000Z");
    EXPECT_EQ(first["modificationDate"], "2024-03-07T10:00:01.250Z");
    EXPECT_EQ(first["isEditable"], false);
    EXPECT_EQ(first["category"], "Work");
    EXPECT_EQ(first["categoryID"], 1);
    EXPECT_EQ(first["bodyBytes"], 12);
    const auto& second = j["notes"][1];
    EXPECT_EQ(second["index"], 1);
    // A note's id is its creation date, and this one has none. Its other missing fields come out
    // as null rather than being left out.
    EXPECT_EQ(second["id"], "undated");
    EXPECT_TRUE(second["name"].is_null());
    EXPECT_TRUE(second["creationDate"].is_null());
    EXPECT_TRUE(second["category"].is_null());
    EXPECT_TRUE(second["categoryID"].is_null());
    EXPECT_EQ(second["bodyBytes"], 0);
    ASSERT_EQ(j["categories"].size(), 2u);
    EXPECT_EQ(j["categories"][0]["count"], 1);
    EXPECT_EQ(j["categories"][1]["count"], 0);
    EXPECT_EQ(j["categories"][1]["id"], 2);
    // The sample sets no colour, so this is the grey a category gets when it is added by name.
    EXPECT_EQ(j["categories"][0]["backColor"],
              (nlohmann::ordered_json{{"r", 0.75}, {"g", 0.75}, {"b", 0.75}, {"a", 1.0}}));
    EXPECT_EQ(j["layout"]["windowFrame"], (nlohmann::json::array({0.0, 0.0, 0.0, 0.0})));
    EXPECT_EQ(j["layout"]["columnSizes"], nlohmann::json::array());
    EXPECT_EQ(j["layout"]["latestOrderedColumn"], "name");
    EXPECT_EQ(j["layout"]["latestOrderedColumnAscending"], false);
    EXPECT_TRUE(j["legacyLayout"]["window"].is_null());
}

// The statuses scripts can rely on: 2 for a command line that makes no sense, 1 for a file that is
// missing or cannot be read as a document, 3 for a document from a newer version.
TEST_F(DocumentCommands, ExitStatuses) {
    EXPECT_EQ(cli("").status, 2);
    const CliRun version = cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quillet-cli 4.0\n");
    EXPECT_EQ(cli("dump").status, 2);

    CliRun missing = cli("dump " + path("missing.quilx"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.quilx"), std::string::npos) << missing.err;

    write("text.quilx", Bytes{'h', 'i'});
    CliRun text = cli("dump " + path("text.quilx"));
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("not a keyed archive"), std::string::npos) << text.err;
    EXPECT_EQ(cli("check " + path("text.quilx")).status, 1);
    EXPECT_EQ(cli("upgrade " + path("text.quilx")).status, 1);

    auto root = Record::make();
    // Above the 40000 that documents are saved with here. The archive holds nothing else, so the
    // refusal has to come from the version and not from the contents.
    root->set("appversion", Value::integer(50000));
    write("future.quilx", encodeKeyedArchive(Value::map(root)));
    for (const char* command : {"dump ", "check ", "upgrade "}) {
        CliRun future = cli(command + path("future.quilx"));
        EXPECT_EQ(future.status, 3) << command;
        EXPECT_NE(future.err.find("created with a more recent version of this application"),
                  std::string::npos)
            << future.err;
    }
}

TEST_F(DocumentCommands, NewRefusesToOverwrite) {
    CliRun made = cli("new " + path("fresh.quilx"));
    ASSERT_EQ(made.status, 0) << made.err;
    CliRun dump = cli("dump " + path("fresh.quilx"));
    ASSERT_EQ(dump.status, 0);
    auto j = nlohmann::json::parse(dump.out);
    ASSERT_EQ(j["categories"].size(), 1u);
    EXPECT_EQ(j["categories"][0]["name"], "Generic");
    EXPECT_EQ(j["categories"][0]["id"], 1);
    EXPECT_TRUE(j["notes"].empty());

    std::ofstream(dir / "taken.quilx") << "precious";
    CliRun refused = cli("new " + path("taken.quilx"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already exists"), std::string::npos);
    // Checked besides the status, since a tool that opened the file for writing before refusing
    // would have emptied it.
    EXPECT_EQ(readTextFile(dir / "taken.quilx"), "precious");
}

TEST_F(DocumentCommands, CheckReportsProblems) {
    write("good.quilx", sampleDocument());
    CliRun good = cli("check " + path("good.quilx"));
    EXPECT_EQ(good.status, 0) << good.out << good.err;

    auto note = Record::make();
    note->set(key::name, Value::string("lost"));
    // No category 9 is defined below. As this is the sole real note, category 1 ends up with no
    // notes while its record claims 7, so one small document gives three separate complaints.
    note->set(key::cat_uniqueID, Value::integer(9));
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Work"));
    cat->set(key::cat_uniqueID, Value::integer(1));
    cat->set(key::cat_howManyUsingThis, Value::integer(7));
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    root->set("contentArray", Value::list(ValueList::make({Value::map(note), Value::string("stray")})));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));
    write("bad.quilx", encodeKeyedArchive(Value::map(root)));
    CliRun bad = cli("check " + path("bad.quilx"));
    EXPECT_EQ(bad.status, 1);
    // The stray string is the second element: check counts notes from 1, whereas the index in dump
    // starts at 0. The findings are looked for on standard output, not on standard error.
    EXPECT_NE(bad.out.find("note 2 is a string, not a dictionary"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("refers to category 9, which does not exist"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("claims 7 notes but 0 refer to it"), std::string::npos) << bad.out;
}

TEST_F(DocumentCommands, UpgradeWritesTheCurrentFormat) {
    auto note = Record::make();
    note->set(key::name, Value::string("old"));
    // In this old form the note names its category and neither record has an id. The upgrade has
    // to match them by name and give out the id, expected below as 1.
    note->set(key::cat_category, Value::string("Home"));
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Home"));
    auto root = Record::make();
    root->set("appversion", Value::integer(1300));
    root->set("contentArray", Value::list(ValueList::make({Value::map(note)})));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));
    write("old.quilx", encodeKeyedArchive(Value::map(root)));

    CliRun copy = cli("upgrade " + path("old.quilx") + " " + path("new.quilx"));
    ASSERT_EQ(copy.status, 0) << copy.err;
    // With a second path the source is left as it was; with one path, as further down, the file
    // itself is upgraded.
    EXPECT_EQ(nlohmann::json::parse(cli("dump " + path("old.quilx")).out)["appversion"], 1300);
    auto j = nlohmann::json::parse(cli("dump " + path("new.quilx")).out);
    EXPECT_EQ(j["appversion"], 40000);
    EXPECT_EQ(j["notes"][0]["category"], "Home");
    EXPECT_EQ(j["notes"][0]["categoryID"], 1);

    ASSERT_EQ(cli("upgrade " + path("old.quilx")).status, 0);
    EXPECT_EQ(nlohmann::json::parse(cli("dump " + path("old.quilx")).out)["appversion"], 40000);
    // The folder "no" does not exist, so the source can be read but the result cannot be written.
    EXPECT_EQ(cli("upgrade " + path("old.quilx") + " '" + (dir / "no" / "such.quilx").string() + "'").status,
              1);
}

// The tool saves as the window does: what it replaces is kept among the backups, and what a
// killed save left behind goes.
TEST_F(DocumentCommands, WritersKeepBackupsAndCleanUp) {
    write("doc.quilx", sampleDocument());
    write(".doc.quilx.quillet-save-x1Y2z3", "left by a killed save");
    write("note.txt", std::string("typed"));
    CliRun run = cli("import " + path("doc.quilx") + " " + path("note.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / ".doc.quilx.quillet-save-x1Y2z3"));

    std::vector<fs::path> kept;
    // SetUp points XDG_DATA_HOME at the test folder's "data", and the tool inherits it. If no
    // backup folder was made, the iterator throws and the test fails there.
    for (const auto& e : fs::recursive_directory_iterator(dir / "data" / "quillet" / "backups"))
        if (e.path().extension() == ".quilx") kept.push_back(e.path());
    // One import replaces the document once, hence one backup, holding the bytes from before the
    // note was added.
    ASSERT_EQ(kept.size(), 1u);
    Bytes original = sampleDocument();
    EXPECT_EQ(readTextFile(kept[0]), std::string(original.begin(), original.end()));
}

}  // namespace
